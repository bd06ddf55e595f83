/*
 * Brings an audio file into the music folder without replacing anything there. Copy checks the
 * kind and size, makes the folder, then tries one name after another: a name holding the same
 * bytes is returned as it is, a name taken by something else leads to the next number, and a free
 * one receives the copy. The bytes are written once to a temporary file, which Publish then gives
 * its final name in a single step.
 */
#include "platform/plugin/MusicImport.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/plugin/PickedFile.h"
#include "platform/plugin/SafeFileName.h"
#include "platform/store/DataFolder.h"

namespace engine {
namespace {

// Short reads are continued, so `got` stays below `len` only at the end of the file, and callers
// take true with 0 bytes as that end. pread leaves the descriptor's position alone, so comparing
// the source does not disturb a later copy.
bool ReadAll(int fd, int64_t offset, char* buf, size_t len, size_t& got) {
  got = 0;
  while (got < len) {
    ssize_t n = pread(fd, buf + got, len - got, offset + static_cast<int64_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const char* buf, size_t len) {
  while (len > 0) {
    ssize_t n = write(fd, buf, len);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as a failure; otherwise the loop could go round without progress.
    if (n <= 0) return false;
    buf += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

// A file that cannot be opened or read counts as different, so the caller moves on to another
// name.
bool SameBytes(const PickedFile& source, const std::filesystem::path& other) {
  std::string error;
  auto file = PickedFile::Open(other.string(), error);
  if (!file || file->size() != source.size()) return false;
  std::vector<char> a(64 * 1024), b(64 * 1024);
  for (int64_t off = 0; off < source.size();) {
    size_t ga = 0, gb = 0;
    if (!ReadAll(source.fd(), off, a.data(), a.size(), ga) || !ReadAll(file->fd(), off, b.data(), b.size(), gb)) return false;
    if (ga != gb || std::memcmp(a.data(), b.data(), ga) != 0) return false;
    // Both files ended before the expected size; without this the offset would stop growing and
    // the loop would never end.
    if (ga == 0) break;
    off += static_cast<int64_t>(ga);
  }
  return true;
}

// Writes the source into a hidden temporary file in `dir`, under one of the game's own
// temporary names (which the start-up sweep removes if a copy is cut short); empty path
// on failure.
std::filesystem::path CopyToTemporary(const PickedFile& source, const std::filesystem::path& dir, std::string& error) {
  static std::atomic<unsigned> serial{0};
  std::filesystem::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = DataFolder::TempNameFor(dir / "import", serial.fetch_add(1, std::memory_order_relaxed));
    // O_EXCL refuses a name that already exists, so no other file is written over. Such a clash
    // takes the next serial number, while any other error ends the attempts.
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = std::string("cannot create a file in the music folder: ") + std::strerror(errno);
    return {};
  }
  std::vector<char> buf(256 * 1024);
  bool ok = true;
  for (int64_t off = 0; ok;) {
    size_t got = 0;
    ok = ReadAll(source.fd(), off, buf.data(), buf.size(), got);
    if (!ok || got == 0) break;
    ok = WriteAll(fd, buf.data(), got);
    off += static_cast<int64_t>(got);
  }
  // The data is flushed before the file gets its final name, so that name should not point at a
  // half-written song after a crash.
  if (ok) ok = fsync(fd) == 0;
  // errno is read here because close and unlink below may change it.
  if (!ok) error = std::string("copy failed: ") + std::strerror(errno);
  close(fd);
  if (!ok) {
    unlink(temp.c_str());
    return {};
  }
  return temp;
}

// Gives the finished copy its name unless that name exists (checked atomically).
// Returns 0, EEXIST, or another errno.
int Publish(const std::filesystem::path& temp, const std::filesystem::path& target) {
  // link fails when the target exists, where a plain rename would replace it. Afterwards both
  // names mean the same file, so removing the temporary one leaves the song in place.
  if (link(temp.c_str(), target.c_str()) == 0) {
    unlink(temp.c_str());
    return 0;
  }
  int err = errno;
  if (err == EEXIST) return EEXIST;
  // Some file systems have no hard links; ask the rename not to replace instead.
  if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return 0;
  return errno;
}

}  // namespace

MusicImport::Result MusicImport::Copy(const PickedFile& source, const std::filesystem::path& musicDir,
                                      const std::string& wantedName) {
  Result r;
  const std::string ext = source.AudioExtension();
  if (ext.empty()) {
    r.error = "not an audio file";
    return r;
  }
  if (source.size() > kMaxBytes) {
    r.error = "the file is too large";
    return r;
  }
  std::error_code ec;
  std::filesystem::create_directories(musicDir, ec);
  if (ec) {
    r.error = "cannot make the music folder: " + ec.message();
    return r;
  }
  std::string raw = wantedName;
  if (raw.empty()) {
    const std::string& p = source.path();
    size_t slash = p.rfind('/');
    raw = slash == std::string::npos ? p : p.substr(slash + 1);
  }
  const std::string safe = SafeFileName::Make(raw, ext);

  std::filesystem::path temp;
  // If "song.mp3" holds other bytes and "song_2.mp3" holds these, the second round returns
  // "song_2.mp3" and nothing is written.
  for (int number = 1; number <= kMaxNumber; ++number) {
    const std::string name = number == 1 ? safe : SafeFileName::WithNumber(safe, number);
    const std::filesystem::path target = musicDir / name;
    struct stat st {};
    // lstat looks at a symbolic link itself, so even a dangling link counts as a taken name, and
    // one is never accepted as the same file.
    if (lstat(target.c_str(), &st) == 0) {
      if (S_ISREG(st.st_mode) && SameBytes(source, target)) {
        if (!temp.empty()) unlink(temp.c_str());
        r.ok = true;
        r.path = target.string();
        return r;
      }
      continue;
    }
    // The copy waits until a free name turns up, and is kept for later rounds if that name is
    // lost.
    if (temp.empty()) {
      temp = CopyToTemporary(source, musicDir, r.error);
      if (temp.empty()) return r;
    }
    int err = Publish(temp, target);
    if (err == 0) {
      r.ok = true;
      r.path = target.string();
      return r;
    }
    // EEXIST means the name was taken between the lstat above and Publish; the loop goes on with
    // the same temporary file and the next number.
    if (err != EEXIST) {
      unlink(temp.c_str());
      r.error = std::string("cannot name the copy: ") + std::strerror(err);
      return r;
    }
  }
  if (!temp.empty()) unlink(temp.c_str());
  r.error = "too many files of that name in the music folder";
  return r;
}

}  // namespace engine
