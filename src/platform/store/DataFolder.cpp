#include "platform/store/DataFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/engine/Log.h"

namespace engine {
namespace {

struct FolderState {
  std::filesystem::path dir;
  bool chosen = false;
};

FolderState& State() {
  static FolderState state;
  return state;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// Absolute so that a later change of the working directory cannot move the folder.
std::filesystem::path Absolute(const std::filesystem::path& p) {
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(p, ec);
  return ec ? p : abs.lexically_normal();
}

std::string HomeDir() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  // No HOME (a service or a stripped environment): ask the account database.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir) {
    home = found->pw_dir;
  }
  return home.empty() ? std::filesystem::temp_directory_path().string() : home;
}

}  // namespace

std::filesystem::path DataFolder::Resolve(const std::string& commandLineDir) {
  if (!commandLineDir.empty()) return Absolute(commandLineDir);
  const std::string own = Env("TOVO_DATA_DIR");
  if (!own.empty()) return Absolute(own);
  // A relative XDG_DATA_HOME is invalid and must be ignored.
  const std::filesystem::path xdg = Env("XDG_DATA_HOME");
  if (xdg.is_absolute()) return (xdg / "tovo").lexically_normal();
  return (std::filesystem::path(HomeDir()) / ".local" / "share" / "tovo").lexically_normal();
}

void DataFolder::Set(const std::filesystem::path& dir) {
  FolderState& s = State();
  s.dir = Absolute(dir);
  s.chosen = true;
  std::error_code ec;
  std::filesystem::create_directories(s.dir, ec);
  if (ec) Log::Format("Cannot create the data folder {}: {}", s.dir.string(), ec.message());
}

const std::filesystem::path& DataFolder::Get() {
  FolderState& s = State();
  if (!s.chosen) Set(Resolve());
  return s.dir;
}

std::string DataFolder::PersistentDataPath() { return Get().string(); }

std::filesystem::path DataFolder::DownloadFolder() { return Get(); }

namespace {

constexpr std::string_view kTempMark = ".tovo-part";

}  // namespace

std::filesystem::path DataFolder::TempNameFor(const std::filesystem::path& target, unsigned serial) {
  std::string name = ".";
  name += target.filename().string();
  name += kTempMark;
  name += std::to_string(serial);
  return target.parent_path() / name;
}

bool DataFolder::IsOwnTempName(const std::string& name) {
  const size_t at = name.rfind(kTempMark);
  // A leading dot, at least one character of the real name, the mark, then only digits.
  if (name.size() < 2 || name[0] != '.' || at == std::string::npos || at < 2) return false;
  for (size_t i = at + kTempMark.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

int DataFolder::RemoveLeftovers(std::initializer_list<std::filesystem::path> folders) {
  namespace fs = std::filesystem;
  int removed = 0;
  for (const fs::path& folder : folders) {
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::error_code fileEc;
      if (!IsOwnTempName(it->path().filename().string())) continue;
      if (it->is_symlink(fileEc) || !it->is_regular_file(fileEc)) continue;
      if (fs::remove(it->path(), fileEc)) {
        ++removed;
        Log::Write("Removed a file left half-written: " + it->path().string());
      }
    }
  }
  return removed;
}

}  // namespace engine
