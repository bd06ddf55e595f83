#pragma once

#include <filesystem>
#include <string>

namespace engine {

// The persistent key-value preference store: int and text values, one SQLite
// database in the data folder. A value set is readable at once; Save() makes every
// change since the last Save() durable in one transaction before it returns.
// All members are static and act on the store opened last. Until a store is opened
// it behaves as an empty in-memory store. Meant for the main thread; calls from
// elsewhere are serialised rather than unsafe.
class PlayerPrefs {
 public:
  // Opens (creating when needed) the store in `dataDir`. A damaged database is moved
  // aside and a fresh one started; an unusable folder falls back to memory. Both
  // cases write a log line. Returns false only when it fell back to memory.
  static bool Open(const std::filesystem::path& dataDir);
  static bool Open();  // in DataFolder::Get()
  static void OpenInMemory();
  static void Close();  // flushes first

  static int GetInt(const std::string& key, int defaultValue = 0);
  static void SetInt(const std::string& key, int value);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static void SetString(const std::string& key, const std::string& value);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  static void Save();

  // False while the values live in memory only (never opened, opened in memory, the
  // folder was unusable) or the store could only be opened read-only.
  static bool IsPersistent();
  // The store was opened from a file that cannot be written: the saved values read,
  // changes stay in memory.
  static bool IsReadOnly();
  // A data folder was asked for but nothing will reach it (read-only, or kept in
  // memory because the folder was unusable): the player should be told.
  static bool CannotSave();
  // The folder of the store file, where files kept beside it belong; empty while the
  // values live in memory only.
  static std::filesystem::path Folder();
  // The last Save() found no room on the disk: its changes are kept in memory and go
  // with the next Save() that finds room. Lock-free, for a look every frame.
  static bool OutOfRoom();
  static constexpr const char* kFileName = "prefs.db";
};

}  // namespace engine
