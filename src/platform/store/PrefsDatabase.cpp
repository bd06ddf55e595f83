#include "platform/store/PrefsDatabase.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <fmt/format.h>
#include <sqlite3.h>

namespace engine {
namespace {

constexpr int kKindInt = 0;
constexpr int kKindText = 1;

// While opening, a file that is not ours (a plain error on our own schema) is as
// untrustworthy as a broken one; later only real corruption counts.
bool IsDamage(int rc, bool opening) {
  const int primary = rc & 0xff;
  if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) return true;
  return opening && (primary == SQLITE_ERROR || primary == SQLITE_SCHEMA ||
                     primary == SQLITE_FORMAT || primary == SQLITE_MISMATCH);
}

bool BindText(sqlite3_stmt* stmt, int index, const std::string& text) {
  if (text.size() > static_cast<size_t>(INT_MAX)) return false;
  return sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC) ==
         SQLITE_OK;
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
  const int size = sqlite3_column_bytes(stmt, column);
  return bytes && size > 0 ? std::string(bytes, static_cast<size_t>(size)) : std::string();
}

// One row of (key, kind, value) as a stored value; false for a row that is not a valid
// int or text entry.
bool ReadRow(sqlite3_stmt* stmt, std::string& key, PrefsValue& value) {
  const int kind = sqlite3_column_int(stmt, 1);
  const int type = sqlite3_column_type(stmt, 2);
  if (kind == kKindInt && type == SQLITE_INTEGER) {
    const sqlite3_int64 n = sqlite3_column_int64(stmt, 2);
    if (n < INT_MIN || n > INT_MAX) return false;
    value.number = static_cast<int>(n);
  } else if (kind == kKindText && type == SQLITE_TEXT) {
    value.isText = true;
    value.text = ColumnText(stmt, 2);
  } else {
    return false;
  }
  key = ColumnText(stmt, 0);
  return true;
}

// A file path as the path part of an SQLite URI: '%', '?' and '#' are escaped.
std::string UriPath(const std::filesystem::path& file) {
  std::string out;
  for (const char c : file.string()) {
    if (c == '%' || c == '?' || c == '#') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
      out += kHex[static_cast<unsigned char>(c) & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs ("
    "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value NOT NULL)";

// A store file may come from anywhere (a copied profile, a planted file): nothing its
// schema holds may run as part of the game's own reads and writes. No triggers, no views,
// no functions with side effects called from the schema, no writes to the schema itself.
void Distrust(sqlite3* db) {
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  sqlite3_exec(db, "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr);
}

// The schema text SQLite keeps for our table, as this SQLite writes it.
const std::string& OwnTableSql() {
  static const std::string sql = [] {
    std::string text;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(db, kCreateTable, nullptr, nullptr, nullptr) == SQLITE_OK) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT sql FROM sqlite_schema WHERE name = 'prefs'", -1, &stmt, nullptr) ==
              SQLITE_OK &&
          sqlite3_step(stmt) == SQLITE_ROW) {
        text = ColumnText(stmt, 0);
      }
      sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return text;
  }();
  return sql;
}

// Rows probed when a damaged file cannot say how many it has.
constexpr sqlite3_int64 kSalvageProbeLimit = 20000;
constexpr sqlite3_int64 kSalvageRowLimit = 1000000;

}  // namespace

PrefsDatabase::~PrefsDatabase() { Close(); }

PrefsDatabase::OpenResult PrefsDatabase::Open(const std::filesystem::path& file, PrefsMap& out) {
  Close();
  error_.clear();
  lastDamage_ = false;
  skipped_ = 0;
  opening_ = true;

  readOnly_ = false;

  const int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  bool ok = rc == SQLITE_OK || Fail(rc, "open");
  // A file we may not write opens read-only by itself; the rest of the set-up would fail on it.
  if (ok && sqlite3_db_readonly(db_, "main") == 1) {
    opening_ = false;
    Close();
    return OpenReadOnly(file, out);
  }
  if (ok) {
    Distrust(db_);
    sqlite3_extended_result_codes(db_, 1);
    // A second copy of the game holding the lock briefly should not cost us the store.
    sqlite3_busy_timeout(db_, 250);
    // WAL with FULL sync makes a commit durable through power loss, not only a crash.
    // The integrity check and the reading of every value pass over the same pages: a
    // cache that holds them all while opening reads a store of megabytes once, not twice.
    // It goes back to SQLite's own size afterwards.
    ok = CheckSchema() && Exec("PRAGMA journal_mode=WAL") && Exec("PRAGMA synchronous=FULL") &&
         Exec("PRAGMA cache_size=-131072") && CheckIntegrity() &&
         Exec(kCreateTable) &&
         Prepare("INSERT INTO prefs (key, kind, value) VALUES (?1, ?2, ?3) "
                 "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                 &upsert_) &&
         Prepare("DELETE FROM prefs WHERE key = ?1", &remove_) && LoadAll(out) && Exec("PRAGMA cache_size=-2000");
  }
  opening_ = false;
  if (ok) return OpenResult::Ok;
  const bool damaged = lastDamage_;
  Close();
  out.clear();
  if (damaged) return OpenResult::Damaged;
  // A store that exists but cannot be written to where it lies (a read-only folder has no
  // room for the write-ahead log's files) still holds the player's values.
  std::error_code ec;
  if (std::filesystem::is_regular_file(file, ec) && std::filesystem::file_size(file, ec) > 0) {
    const std::string firstError = error_;
    if (OpenReadOnly(file, out) == OpenResult::Ok) return OpenResult::Ok;
    error_ = firstError;
  }
  return OpenResult::Unavailable;
}

PrefsDatabase::OpenResult PrefsDatabase::OpenReadOnly(const std::filesystem::path& file, PrefsMap& out) {
  opening_ = true;
  bool ok = false;
  // A write-ahead-log store needs its shared-memory file even to read; in a folder where
  // that cannot be made, the file is read as it lies (a log a killed game left beside it
  // cannot be read there either).
  for (const bool asItLies : {false, true}) {
    Close();
    const std::string uri = "file:" + UriPath(file) + (asItLies ? "?mode=ro&immutable=1" : "?mode=ro");
    const int rc = sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    ok = rc == SQLITE_OK || Fail(rc, "open read-only");
    if (ok) {
      Distrust(db_);
      sqlite3_extended_result_codes(db_, 1);
      sqlite3_busy_timeout(db_, 250);
      ok = CheckSchema() && CheckIntegrity() && LoadAll(out);
    }
    if (ok || lastDamage_) break;
  }
  opening_ = false;
  if (ok) {
    readOnly_ = true;
    return OpenResult::Ok;
  }
  const bool damaged = lastDamage_;
  Close();
  out.clear();
  return damaged ? OpenResult::Damaged : OpenResult::Unavailable;
}

int PrefsDatabase::Salvage(const std::filesystem::path& file, PrefsMap& out) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return 0;
  }
  Distrust(db);
  sqlite3_int64 last = 0;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT max(rowid) FROM prefs", -1, &stmt, nullptr) == SQLITE_OK &&
      sqlite3_step(stmt) == SQLITE_ROW) {
    last = sqlite3_column_int64(stmt, 0);
  } else {
    last = kSalvageProbeLimit;
  }
  sqlite3_finalize(stmt);
  stmt = nullptr;
  if (last <= 0) last = kSalvageProbeLimit;
  last = std::min(last, kSalvageRowLimit);
  int found = 0;
  // Each row is looked up on its own: a bad page spoils the rows on it, not the scan.
  if (sqlite3_prepare_v2(db, "SELECT key, kind, value FROM prefs WHERE rowid = ?1", -1, &stmt, nullptr) == SQLITE_OK) {
    for (sqlite3_int64 row = 1; row <= last; ++row) {
      sqlite3_bind_int64(stmt, 1, row);
      if (sqlite3_step(stmt) == SQLITE_ROW) {
        std::string key;
        PrefsValue value;
        if (ReadRow(stmt, key, value)) {
          out.insert_or_assign(std::move(key), std::move(value));
          ++found;
        }
      }
      sqlite3_reset(stmt);
    }
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return found;
}

void PrefsDatabase::Close() {
  sqlite3_finalize(upsert_);
  sqlite3_finalize(remove_);
  upsert_ = nullptr;
  remove_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

bool PrefsDatabase::Commit(bool clearFirst, const std::vector<PrefsChange>& changes) {
  lastDamage_ = false;
  lastFull_ = false;
  if (!db_) {
    error_ = "store is not open";
    return false;
  }
  if (readOnly_) {
    error_ = "the store is read-only";
    return false;
  }
  if (!Exec("BEGIN IMMEDIATE")) return false;
  if (WriteChanges(clearFirst, changes) && Exec("COMMIT")) return true;
  // A failed COMMIT may already have rolled back; only undo what is still open.
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

bool PrefsDatabase::WriteChanges(bool clearFirst, const std::vector<PrefsChange>& changes) {
  if (clearFirst && !Exec("DELETE FROM prefs")) return false;
  for (const PrefsChange& change : changes) {
    sqlite3_stmt* stmt = change.value ? upsert_ : remove_;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    bool bound = BindText(stmt, 1, *change.key);
    if (bound && change.value) {
      const PrefsValue& v = *change.value;
      bound = sqlite3_bind_int(stmt, 2, v.isText ? kKindText : kKindInt) == SQLITE_OK &&
              (v.isText ? BindText(stmt, 3, v.text) : sqlite3_bind_int(stmt, 3, v.number) == SQLITE_OK);
    }
    if (!bound) {
      error_ = "a key or value is too large to store";
      return false;
    }
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE) return Fail(rc, "write");
  }
  return true;
}

bool PrefsDatabase::Exec(const char* sql) {
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  return rc == SQLITE_OK || Fail(rc, sql);
}

bool PrefsDatabase::Prepare(const char* sql, sqlite3_stmt** stmt) {
  const int rc = sqlite3_prepare_v2(db_, sql, -1, stmt, nullptr);
  return rc == SQLITE_OK || Fail(rc, "prepare");
}

bool PrefsDatabase::Fail(int rc, const char* what) {
  const char* detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  error_ = fmt::format("{} failed: {}", what, detail ? detail : sqlite3_errstr(rc));
  lastDamage_ = IsDamage(rc, opening_);
  lastFull_ = (rc & 0xff) == SQLITE_FULL;
  return false;
}

bool PrefsDatabase::CheckIntegrity() {
  sqlite3_stmt* stmt = nullptr;
  if (!Prepare("PRAGMA quick_check", &stmt)) return false;
  const int rc = sqlite3_step(stmt);
  bool ok = false;
  if (rc == SQLITE_ROW) {
    const std::string verdict = ColumnText(stmt, 0);
    ok = verdict == "ok";
    if (!ok) {
      // The report lists every fault on its own line; the first few say enough.
      std::string summary = verdict.substr(0, 160);
      for (char& c : summary) {
        if (c == '\n') c = ' ';
      }
      error_ = fmt::format("integrity check failed: {}", summary);
      lastDamage_ = true;
    }
  } else {
    Fail(rc, "integrity check");
  }
  sqlite3_finalize(stmt);
  return ok;
}

bool PrefsDatabase::CheckSchema() {
  sqlite3_stmt* stmt = nullptr;
  if (!Prepare("SELECT type, name, tbl_name, sql FROM sqlite_schema", &stmt)) return false;
  int rc = SQLITE_OK;
  std::string stranger;
  while (stranger.empty() && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    const std::string type = ColumnText(stmt, 0);
    const std::string name = ColumnText(stmt, 1);
    const std::string table = ColumnText(stmt, 2);
    const bool hasSql = sqlite3_column_type(stmt, 3) != SQLITE_NULL;
    const bool ownTable = type == "table" && name == "prefs" && table == "prefs" && hasSql &&
                          ColumnText(stmt, 3) == OwnTableSql();
    // The primary key's own index, which SQLite makes and names itself.
    const bool ownIndex = type == "index" && name == "sqlite_autoindex_prefs_1" && table == "prefs" && !hasSql;
    if (!ownTable && !ownIndex) {
      std::string shown = name.substr(0, 60);
      for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
      }
      stranger = fmt::format("{} '{}'", type.substr(0, 10), shown);
    }
  }
  sqlite3_finalize(stmt);
  if (!stranger.empty()) {
    error_ = fmt::format("the store holds {}, which the game did not make", stranger);
    lastDamage_ = true;
    return false;
  }
  return rc == SQLITE_DONE || Fail(rc, "schema check");
}

bool PrefsDatabase::LoadAll(PrefsMap& out) {
  out.clear();
  sqlite3_stmt* stmt = nullptr;
  if (!Prepare("SELECT key, kind, value FROM prefs", &stmt)) return false;
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::string key;
    PrefsValue value;
    if (!ReadRow(stmt, key, value)) {
      ++skipped_;
      continue;
    }
    out.insert_or_assign(std::move(key), std::move(value));
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE || Fail(rc, "read");
}

}  // namespace engine
