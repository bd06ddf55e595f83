/*
 * Decides where the program keeps its data, cache and state, creates those folders and remembers
 * them in one process-wide record. Set fills the record; Get, Cache and State read it and make a
 * default choice if nothing was set before. The rest looks after files in those folders: a naming
 * scheme for half-written files, the move of cached songs from the data folder to the cache
 * folder, and the removal of files that scheme left behind.
 */
#include "platform/store/DataFolder.h"

#include <fcntl.h>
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
  std::filesystem::path dir, cache, state;
  bool chosen = false;
};

FolderState& Current() {
  // Built on first call, so it is ready however early it is needed. Get, Cache and State return
  // references into it, and a later Set changes what those references show.
  static FolderState state;
  return state;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  // Unset and empty variables both come back as an empty string, and callers treat them alike.
  return value ? std::string(value) : std::string();
}

// Absolute so that a later change of the working directory cannot move the folder.
std::filesystem::path Absolute(const std::filesystem::path& p) {
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(p, ec);
  // Normalising works on the text alone ("/a/../b" becomes "/b") and does not resolve links. If no
  // absolute path can be formed, the path is returned as given.
  return ec ? p : abs.lexically_normal();
}

std::string HomeDir() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  // No HOME (a service or a stripped environment): ask the account database.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // The call returns 0 with `found` null when the user has no entry, so both are checked. The
  // result points into `buffer` and is copied out before that goes.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir) {
    home = found->pw_dir;
  }
  return home.empty() ? std::filesystem::temp_directory_path().string() : home;
}

}  // namespace

// First match wins: command line, TOVO_DATA_DIR, XDG_DATA_HOME, then the home folder. The first
// two are used exactly as given; the others get "tovo" appended, so XDG_DATA_HOME=/srv/data gives
// /srv/data/tovo.
std::filesystem::path DataFolder::Resolve(const std::string& commandLineDir) {
  if (!commandLineDir.empty()) return Absolute(commandLineDir);
  const std::string own = Env("TOVO_DATA_DIR");
  if (!own.empty()) return Absolute(own);
  // A relative XDG_DATA_HOME is invalid and must be ignored.
  const std::filesystem::path xdg = Env("XDG_DATA_HOME");
  if (xdg.is_absolute()) return (xdg / "tovo").lexically_normal();
  return (std::filesystem::path(HomeDir()) / ".local" / "share" / "tovo").lexically_normal();
}

namespace {

void Create(const std::filesystem::path& dir, const char* what) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // A failure is only logged and the path stays chosen; a folder that already exists is no error.
  if (ec) Log::Format("Cannot create the {} folder {}: {}", what, dir.string(), ec.message());
}

// $NAME/tovo for an absolute XDG value (a relative one is invalid and ignored), else
// ~/FALLBACK/tovo.
std::filesystem::path XdgFolder(const char* name, const char* fallback) {
  const std::filesystem::path xdg = Env(name);
  if (xdg.is_absolute()) return (xdg / "tovo").lexically_normal();
  return (std::filesystem::path(HomeDir()) / fallback / "tovo").lexically_normal();
}

}  // namespace

DataFolder::Folders DataFolder::ResolveAll(const std::string& commandLineDir) {
  const std::filesystem::path data = Resolve(commandLineDir);
  // A folder named explicitly holds all three kinds. This test has to list the same explicit
  // sources as Resolve, or cache and state would part from the data.
  if (!commandLineDir.empty() || !Env("TOVO_DATA_DIR").empty()) return {data, data, data};
  return {data, XdgFolder("XDG_CACHE_HOME", ".cache"), XdgFolder("XDG_STATE_HOME", ".local/state")};
}

void DataFolder::Set(const std::filesystem::path& dir) {
  const std::filesystem::path abs = Absolute(dir);
  Set(Folders{abs, abs, abs});
}

void DataFolder::Set(const Folders& folders) {
  FolderState& s = Current();
  // Made absolute and normal before the comparisons below, so two spellings of one folder count as
  // the same and it is created once.
  s.dir = Absolute(folders.data);
  s.cache = Absolute(folders.cache);
  s.state = Absolute(folders.state);
  s.chosen = true;
  Create(s.dir, "data");
  if (s.cache != s.dir) Create(s.cache, "cache");
  if (s.state != s.dir && s.state != s.cache) Create(s.state, "state");
}

const std::filesystem::path& DataFolder::Get() {
  FolderState& s = Current();
  // This default puts cache and state into the data folder too. Separate folders need Set with the
  // result of ResolveAll before the first Get.
  if (!s.chosen) Set(Resolve());
  return s.dir;
}

const std::filesystem::path& DataFolder::Cache() {
  // Called for its effect: it makes the default choice if none was made, so the cache path is
  // filled in.
  Get();
  return Current().cache;
}

const std::filesystem::path& DataFolder::State() {
  Get();
  return Current().state;
}

std::string DataFolder::PersistentDataPath() { return Get().string(); }

std::filesystem::path DataFolder::DownloadFolder() { return Cache(); }

namespace {

constexpr std::string_view kTempMark = ".tovo-part";

}  // namespace

// For /m/a.mp3 and serial 3 this gives /m/.a.mp3.tovo-part3. Staying in the target's folder keeps
// the final rename within one file system. IsOwnTempName must accept whatever is built here.
std::filesystem::path DataFolder::TempNameFor(const std::filesystem::path& target, unsigned serial) {
  std::string name = ".";
  name += target.filename().string();
  name += kTempMark;
  name += std::to_string(serial);
  return target.parent_path() / name;
}

bool DataFolder::IsOwnTempName(const std::string& name) {
  // In ".a.tovo-part12" the mark starts at 2, which passes; in ".tovo-part1" it starts at 0, so
  // there is no real name and it is refused.
  const size_t at = name.rfind(kTempMark);
  // A leading dot, at least one character of the real name, the mark, then only digits.
  if (name.size() < 2 || name[0] != '.' || at == std::string::npos || at < 2) return false;
  for (size_t i = at + kTempMark.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return true;
}

namespace {

// Earlier versions downloaded each catalog song as "<code>.mp3" directly into the data
// folder; the player's own songs live in its music folder.
bool IsCachedSong(const std::string& name) {
  // The suffix is matched case-sensitively, and hidden names are left out, which also excludes
  // temporary copies.
  return name.size() > 4 && name[0] != '.' && name.compare(name.size() - 4, 4, ".mp3") == 0;
}

bool SyncFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // fsync flushes the file itself, whichever descriptor wrote it, so opening it again read-only is
  // enough.
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Across file systems a rename cannot move the file: it is copied under a temporary name,
// put in place once on disk, and only then removed from where it was.
bool CopyAcross(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path temp = DataFolder::TempNameFor(to, 0);
  std::error_code ec;
  // A copy cut short earlier may have left this name behind, and copy_file refuses an existing
  // target.
  fs::remove(temp, ec);
  if (!fs::copy_file(from, temp, ec) || !SyncFile(temp)) {
    // `ec` is set if the copy failed and clear if only the sync did. The message is taken before
    // the removal below overwrites `ec`.
    error = ec ? ec.message() : "the copy did not reach the disk";
    fs::remove(temp, ec);
    return false;
  }
  fs::rename(temp, to, ec);
  if (ec) {
    error = ec.message();
    fs::remove(temp, ec);
    return false;
  }
  fs::remove(from, ec);
  if (ec) Log::Format("Cached song {} was copied to the cache folder but not removed: {}", from.string(), ec.message());
  // Still a success when the original could not be removed: the cache has a complete copy, and a
  // later run finds that name taken and skips it.
  return true;
}

}  // namespace

int DataFolder::MoveCachedSongs() {
  namespace fs = std::filesystem;
  Get();
  const FolderState& s = Current();
  if (s.cache == s.dir) return 0;
  // Listed first and moved afterwards, because changing a folder while iterating over it may or
  // may not show up in the iteration.
  std::vector<fs::path> songs;
  std::error_code ec;
  for (fs::directory_iterator it(s.dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fileEc;
    // symlink_status does not follow links, so a link to a song stays where it is.
    if (it->symlink_status(fileEc).type() == fs::file_type::regular && IsCachedSong(it->path().filename().string())) {
      songs.push_back(it->path());
    }
  }
  if (ec) Log::Format("Cannot look for cached songs in {}: {}", s.dir.string(), ec.message());
  int moved = 0;
  for (const fs::path& from : songs) {
    const fs::path to = s.cache / from.filename();
    std::error_code fileEc;
    // A rename would silently replace a file of the same name, hence the check first.
    if (fs::exists(to, fileEc)) {
      Log::Format("Cached song {} stays in the data folder: the cache folder has one of that name", from.string());
      continue;
    }
    fs::rename(from, to, fileEc);
    std::string error;
    bool ok = !fileEc;
    // Only a move between file systems falls back to copying; other errors leave the song in place
    // and are logged.
    if (fileEc == std::errc::cross_device_link) {
      ok = CopyAcross(from, to, error);
    } else if (fileEc) {
      error = fileEc.message();
    }
    if (ok) {
      ++moved;
      continue;
    }
    Log::Format("Cached song {} could not be moved to the cache folder (it stays where it is): {}", from.string(), error);
  }
  if (moved > 0) Log::Format("Moved {} cached song{} from {} to {}", moved, moved == 1 ? "" : "s", s.dir.string(), s.cache.string());
  return moved;
}

// Goes by name and file type, not by age or use, so it must run while nothing is writing under
// such a name. A folder that cannot be opened is skipped.
int DataFolder::RemoveLeftovers(std::initializer_list<std::filesystem::path> folders) {
  namespace fs = std::filesystem;
  int removed = 0;
  for (const fs::path& folder : folders) {
    std::error_code ec;
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::error_code fileEc;
      if (!IsOwnTempName(it->path().filename().string())) continue;
      // is_regular_file follows links, so links are ruled out first.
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
