#include "ContentPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace contentserver {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// ELOOP is a link met with O_NOFOLLOW; ENOTDIR a file, or a link, where a folder should
// be. A link is refused (403) wherever it lies; a missing name is not found (404).
int StatusFor(int dir, const std::string& name, int error) {
  if (error == ENOTDIR) {
    struct stat info {};
    if (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) return 403;
    return 404;
  }
  return error == ENOENT ? 404 : 403;
}

}  // namespace

bool ContentPath::Decode(std::string_view target, std::string& path) {
  path.clear();
  if (target.empty() || target.front() != '/') return false;
  const size_t query = target.find_first_of("?#");
  if (query != std::string_view::npos) target = target.substr(0, query);
  path.reserve(target.size());
  for (size_t i = 0; i < target.size(); ++i) {
    char c = target[i];
    if (c == '%') {
      if (i + 2 >= target.size()) return false;
      const int high = HexValue(target[i + 1]);
      const int low = HexValue(target[i + 2]);
      if (high < 0 || low < 0) return false;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (c == '\0') return false;
    path += c;
  }
  return true;
}

bool ContentPath::Parts(std::string_view path, std::vector<std::string>& parts) {
  parts.clear();
  if (path.empty() || path.front() != '/' || path.find('\\') != std::string_view::npos ||
      path.find('\0') != std::string_view::npos) {
    return false;
  }
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part.front() == '.') return false;  // "..", and every hidden file or folder
    parts.emplace_back(part);
  }
  return true;
}

int ContentPath::Open(int folder, const std::vector<std::string>& parts, int& status) {
  if (parts.empty()) {
    status = 404;  // the folder itself: there is no listing
    return -1;
  }
  int dir = folder;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const int next = ::openat(dir, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) {
      status = StatusFor(dir, parts[i], errno);
      if (dir != folder) ::close(dir);
      return -1;
    }
    if (dir != folder) ::close(dir);
    dir = next;
  }
  // Non-blocking, so a pipe planted under a song's name cannot hold the server.
  const int fd = ::openat(dir, parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    status = StatusFor(dir, parts.back(), errno);
    if (dir != folder) ::close(dir);
    return -1;
  }
  if (dir != folder) ::close(dir);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    status = S_ISDIR(info.st_mode) ? 404 : 403;
    return -1;
  }
  status = 200;
  return fd;
}

}  // namespace contentserver
