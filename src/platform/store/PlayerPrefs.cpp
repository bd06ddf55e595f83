/*
 * Serves preference reads from a map in memory and writes to an SQLite file only when a save runs.
 * The public calls share one state, behind a mutex except in OutOfRoom(): setters change the map
 * and mark the key, and a save turns the marked keys into one transaction. Opening or closing a
 * store first tries to save what is pending, then empties the state. A damaged file is moved aside
 * and replaced, with the rows still readable when found at opening, or the values in memory when
 * found while saving. With no usable file, the same calls work on the map alone.
 */
#include "platform/store/PlayerPrefs.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/store/DataFolder.h"
#include "platform/store/PrefsDatabase.h"

namespace engine {
namespace {

// The mutex guards every field but outOfRoom, which is atomic so it can be read while a save holds
// the lock.
struct PrefsState {
  std::mutex mutex;
  PrefsDatabase db;
  std::filesystem::path file;  // empty while the store lives in memory only
  // What every read answers from; it runs ahead of the file until a save.
  PrefsMap values;
  // Keys only: the save looks up each value, so several changes to one key become one write.
  std::unordered_set<std::string> dirty;
  // Set by DeleteAll(): the next commit empties the table before it writes the dirty keys.
  bool clearPending = false;
  bool folderWanted = false;  // Open(dir) was asked for, so values are meant to last
  std::atomic<bool> outOfRoom{false};
  std::vector<std::string> logLines;
};

// Built on first use, so a call made while other statics are being initialised still finds it
// ready.
PrefsState& State() {
  static PrefsState state;
  return state;
}

// Holds the lock for one public call; log lines gathered meanwhile are written after
// the lock is released, so a log sink may itself use the store.
class Session {
 public:
  Session() : state_(State()), lock_(state_.mutex) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    // Taken over while the lock is still held, since another thread may add to the shared list
    // once it is free.
    std::vector<std::string> lines = std::move(state_.logLines);
    state_.logLines.clear();
    lock_.unlock();
    for (const std::string& line : lines) Log::Write(line);
  }
  PrefsState& operator*() { return state_; }
  PrefsState* operator->() { return &state_; }

 private:
  // Must stay declared before lock_, whose initialiser reaches the mutex through it.
  PrefsState& state_;
  std::unique_lock<std::mutex> lock_;
};

void Note(PrefsState& s, std::string line) { s.logLines.push_back(std::move(line)); }

// Drops unsaved changes without writing them, so callers run SaveLocked first. folderWanted is
// left for the caller to set.
void ForgetAll(PrefsState& s) {
  s.db.Close();
  s.file.clear();
  s.values.clear();
  s.dirty.clear();
  s.clearPending = false;
}

// Keeps a damaged file (with its write-ahead log) for inspection under the first free
// name prefs.db.damaged-<n>.
bool MoveAside(PrefsState& s, const std::filesystem::path& file, const std::string& why) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target;
  for (int n = 1;; ++n) {
    target = file;
    target += fmt::format(".damaged-{}", n);
    // A name is free only when its -wal is free too: if just prefs.db.damaged-1-wal exists, n
    // moves on to 2, so no log kept earlier is overwritten.
    if (!fs::exists(target, ec) && !fs::exists(fs::path(target) += "-wal", ec)) break;
  }
  fs::rename(file, target, ec);
  // A failed rename matters only while the file is still there; once it is gone, the path is free
  // for a fresh store.
  if (ec && fs::exists(file)) {
    Note(s, fmt::format("Preference store {} is damaged ({}) and could not be moved aside: {}",
                        file.string(), why, ec.message()));
    return false;
  }
  fs::path wal = file;
  wal += "-wal";
  // SQLite finds a log by the database's name plus -wal, so the log has to follow the file. Left
  // behind, it would lie beside the fresh store.
  if (fs::exists(wal, ec)) fs::rename(wal, fs::path(target) += "-wal", ec);
  fs::path shm = file;
  shm += "-shm";
  // The shared-memory file is only an index into the log, which SQLite can rebuild, so it is not
  // kept.
  fs::remove(shm, ec);
  Note(s, fmt::format("Preference store {} was damaged ({}); moved it aside to {} and started a "
                      "fresh one",
                      file.string(), why, target.filename().string()));
  return true;
}

void SaveLocked(PrefsState& s);
void MarkChanged(PrefsState& s, const std::string& key);

// Expects the lock held and the state already emptied. A read-only store also returns true, since
// its values were read.
bool OpenLocked(PrefsState& s, const std::filesystem::path& dataDir) {
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  if (ec) {
    Note(s, fmt::format("Preferences kept in memory only: cannot use folder {}: {}",
                        dataDir.string(), ec.message()));
    return false;
  }
  const std::filesystem::path file = dataDir / PlayerPrefs::kFileName;
  // SQLite takes an empty file for a new store; one the game wrote never is (its header
  // goes in at once), so a store cut to nothing outside the game is worth a line.
  std::filesystem::path wal = file;
  wal += "-wal";
  // Asked before the open, which fills an empty file. With a log beside it, a zero-length file may
  // still have its content there, so it does not count as empty.
  const bool wasEmpty = std::filesystem::exists(file, ec) && std::filesystem::file_size(file, ec) == 0 &&
                        !std::filesystem::exists(wal, ec);
  for (int attempt = 0; attempt < 2; ++attempt) {
    const PrefsDatabase::OpenResult result = s.db.Open(file, s.values);
    if (result == PrefsDatabase::OpenResult::Ok) {
      s.file = file;
      if (s.db.IsReadOnly()) {
        Note(s, fmt::format("Preference store {} is read-only: playing with the saved values, nothing will be "
                            "saved",
                            file.string()));
      }
      if (wasEmpty && attempt == 0) {
        Note(s, fmt::format("Preference store {} was an empty file; starting with no saved values", file.string()));
      }
      // A row is skipped when its kind and stored type disagree or its number does not fit an int,
      // such as 3000000000; the other rows still load.
      if (s.db.SkippedRows() > 0) {
        Note(s, fmt::format("Preference store: ignored {} unreadable entries", s.db.SkippedRows()));
      }
      return true;
    }
    // Only damage leads to a replacement; a store that is merely unavailable stays where it is.
    if (result != PrefsDatabase::OpenResult::Damaged) break;
    // Most of a damaged file still reads: what does goes into the fresh store.
    PrefsMap salvaged;
    // Has to come before the move, while `file` still names the damaged store.
    const int found = PrefsDatabase::Salvage(file, salvaged);
    if (!MoveAside(s, file, s.db.Error())) break;
    if (s.db.Open(file, s.values) != PrefsDatabase::OpenResult::Ok) break;
    s.file = file;
    for (auto& [key, value] : salvaged) {
      // The fresh file has none of these entries, so each is marked for the save below.
      MarkChanged(s, key);
      s.values.insert_or_assign(key, std::move(value));
    }
    Note(s, fmt::format("Preference store: recovered {} entries from the damaged file", found));
    SaveLocked(s);
    return true;
  }
  Note(s, fmt::format("Preferences kept in memory only: cannot open {}: {}", file.string(),
                      s.db.Error()));
  return false;
}

// A file found damaged while saving is replaced by a fresh one holding every value.
void RecoverLocked(PrefsState& s) {
  const std::filesystem::path file = s.file;
  const std::string why = s.db.Error();
  s.db.Close();
  // Open() clears the map it is given, so it gets this spare one; s.values holds the copy to be
  // written back.
  PrefsMap stored;
  if (MoveAside(s, file, why) && s.db.Open(file, stored) == PrefsDatabase::OpenResult::Ok) {
    std::vector<PrefsChange> all;
    all.reserve(s.values.size());
    // The changes point into s.values, so the map must not change before Commit() returns.
    for (const auto& [key, value] : s.values) all.push_back({&key, &value});
    if (s.db.Commit(true, all)) {
      s.dirty.clear();
      s.clearPending = false;
      return;
    }
  }
  Note(s, fmt::format("Preferences kept in memory only: cannot replace {}: {}", file.string(),
                      s.db.Error()));
  s.db.Close();
  s.file.clear();
  s.dirty.clear();
  s.clearPending = false;
}

void SaveLocked(PrefsState& s) {
  if (!s.clearPending && s.dirty.empty()) return;
  // Read-only: the changes live on in memory for this run; the open said so once.
  if (s.db.IsOpen() && s.db.IsReadOnly()) return;
  if (!s.db.IsOpen()) {
    s.dirty.clear();
    s.clearPending = false;
    return;
  }
  std::vector<PrefsChange> changes;
  changes.reserve(s.dirty.size());
  for (const std::string& key : s.dirty) {
    const auto it = s.values.find(key);
    // A marked key without a value was deleted, and null makes Commit() remove its row. Setting a
    // key to 5 and deleting it before the save sends one removal and no insert.
    changes.push_back({&key, it == s.values.end() ? nullptr : &it->second});
  }
  if (s.db.Commit(s.clearPending, changes)) {
    s.dirty.clear();
    s.clearPending = false;
    s.outOfRoom.store(false, std::memory_order_relaxed);
    return;
  }
  // Follows this failure alone: one with another cause than a full disk turns the flag off.
  s.outOfRoom.store(s.db.LastFailureWasFull(), std::memory_order_relaxed);
  if (s.db.LastFailureWasDamage()) {
    RecoverLocked(s);
    return;
  }
  // The changes stay pending, so the next Save() tries them again.
  Note(s, fmt::format("Preferences not saved: {}", s.db.Error()));
}

void MarkChanged(PrefsState& s, const std::string& key) {
  if (s.dirty.find(key) == s.dirty.end()) s.dirty.insert(key);
}

}  // namespace

bool PlayerPrefs::Open(const std::filesystem::path& dataDir) {
  Session s;
  SaveLocked(*s);
  ForgetAll(*s);
  // Set before the attempt, so CannotSave() reports a folder that could not be used.
  s->folderWanted = true;
  return OpenLocked(*s, dataDir);
}

bool PlayerPrefs::Open() { return Open(DataFolder::Get()); }

void PlayerPrefs::OpenInMemory() {
  Session s;
  SaveLocked(*s);
  ForgetAll(*s);
  s->folderWanted = false;
}

void PlayerPrefs::Close() {
  Session s;
  SaveLocked(*s);
  ForgetAll(*s);
  s->folderWanted = false;
}

int PlayerPrefs::GetInt(const std::string& key, int defaultValue) {
  Session s;
  const auto it = s->values.find(key);
  // Kinds are not converted: a key holding the text "5" gives the default here.
  return it != s->values.end() && !it->second.isText ? it->second.number : defaultValue;
}

void PlayerPrefs::SetInt(const std::string& key, int value) {
  Session s;
  const auto it = s->values.find(key);
  // Setting the value already held marks nothing and costs no write. A text under this key counts
  // as different and is replaced.
  if (it != s->values.end() && !it->second.isText && it->second.number == value) return;
  PrefsValue& slot = s->values[key];
  slot.isText = false;
  slot.number = value;
  slot.text.clear();
  MarkChanged(*s, key);
}

std::string PlayerPrefs::GetString(const std::string& key, const std::string& defaultValue) {
  Session s;
  const auto it = s->values.find(key);
  return it != s->values.end() && it->second.isText ? it->second.text : defaultValue;
}

void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
  Session s;
  const auto it = s->values.find(key);
  if (it != s->values.end() && it->second.isText && it->second.text == value) return;
  PrefsValue& slot = s->values[key];
  slot.isText = true;
  slot.number = 0;
  slot.text = value;
  MarkChanged(*s, key);
}

bool PlayerPrefs::HasKey(const std::string& key) {
  Session s;
  return s->values.find(key) != s->values.end();
}

void PlayerPrefs::DeleteKey(const std::string& key) {
  Session s;
  if (s->values.erase(key) > 0) MarkChanged(*s, key);
}

void PlayerPrefs::DeleteAll() {
  Session s;
  s->values.clear();
  // Earlier marks are pointless once the whole table goes. DeleteAll() and then SetInt("a", 5)
  // leaves only "a" marked, so the save empties the table and writes that one row.
  s->dirty.clear();
  s->clearPending = true;
}

void PlayerPrefs::Save() {
  Session s;
  SaveLocked(*s);
}

bool PlayerPrefs::IsPersistent() {
  Session s;
  return s->db.IsOpen() && !s->db.IsReadOnly();
}

bool PlayerPrefs::IsReadOnly() {
  Session s;
  return s->db.IsOpen() && s->db.IsReadOnly();
}

std::filesystem::path PlayerPrefs::Folder() {
  Session s;
  return s->db.IsOpen() ? s->file.parent_path() : std::filesystem::path();
}

bool PlayerPrefs::OutOfRoom() { return State().outOfRoom.load(std::memory_order_relaxed); }

bool PlayerPrefs::CannotSave() {
  Session s;
  // folderWanted tells a failed open from a store that was never opened or was meant for memory,
  // where there is nothing to warn about.
  return s->folderWanted && (!s->db.IsOpen() || s->db.IsReadOnly());
}

}  // namespace engine
