#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// One stored preference: an int or a text, never both.
struct PrefsValue {
  bool isText = false;
  int number = 0;
  std::string text;
};

using PrefsMap = std::unordered_map<std::string, PrefsValue>;

// One change to write: a key with its new value, or a key to remove.
struct PrefsChange {
  const std::string* key = nullptr;
  const PrefsValue* value = nullptr;  // null removes the key
};

// The SQLite side of the preference store: one table, one transaction per commit.
class PrefsDatabase {
 public:
  enum class OpenResult { Ok, Damaged, Unavailable };

  PrefsDatabase() = default;
  PrefsDatabase(const PrefsDatabase&) = delete;
  PrefsDatabase& operator=(const PrefsDatabase&) = delete;
  ~PrefsDatabase();

  // Opens the file and reads every stored value into `out`. On failure the database
  // is closed again and Error() says why.
  // A file that cannot be written (its folder or itself read-only) opens read-only:
  // every value reads, and Commit() refuses.
  OpenResult Open(const std::filesystem::path& file, PrefsMap& out);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }
  bool IsReadOnly() const { return readOnly_; }

  // Copies out of a damaged file every entry that still reads, one row at a time, so a
  // bad page costs only the entries on it. Returns how many were read.
  static int Salvage(const std::filesystem::path& file, PrefsMap& out);

  // Writes the changes in one transaction; all of them or none are stored.
  // `clearFirst` removes every stored key before the changes apply.
  bool Commit(bool clearFirst, const std::vector<PrefsChange>& changes);
  // True when the last failure came from a damaged file rather than, say, a full disk.
  bool LastFailureWasDamage() const { return lastDamage_; }
  // True when the last failure was a full disk (or a store at its size limit).
  bool LastFailureWasFull() const { return lastFull_; }
  const std::string& Error() const { return error_; }
  // Rows of the last Open that were not a valid int or text entry and were left out.
  int SkippedRows() const { return skipped_; }

 private:
  bool Exec(const char* sql);
  bool Prepare(const char* sql, sqlite3_stmt** stmt);
  bool Fail(int rc, const char* what);
  bool CheckIntegrity();
  // Anything in the schema but the game's own table and its key index makes the file
  // untrustworthy: it counts as damaged.
  bool CheckSchema();
  bool LoadAll(PrefsMap& out);
  OpenResult OpenReadOnly(const std::filesystem::path& file, PrefsMap& out);
  bool WriteChanges(bool clearFirst, const std::vector<PrefsChange>& changes);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* remove_ = nullptr;
  std::string error_;
  bool lastDamage_ = false;
  bool lastFull_ = false;
  int skipped_ = 0;
  bool opening_ = false;
  bool readOnly_ = false;
};

}  // namespace engine
