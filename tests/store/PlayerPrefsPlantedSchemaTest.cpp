// A store file the game did not write (copied in, or planted beside the profile) must not
// get to run its own SQL on the game's reads and writes.
#include <sqlite3.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StoreTestSupport.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/store/PrefsDatabase.h"

namespace {

namespace fs = std::filesystem;
using engine::PlayerPrefs;

// Works on the file through a plain SQLite connection, past PlayerPrefs. sqlite3_open creates a
// missing file, which the test with the differently shaped table relies on. `error` is written
// only when sqlite3_exec gives a message, so a failed open leaves it as it was.
bool RunSql(const fs::path& file, const std::string& sql, std::string* error = nullptr) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK;
  char* message = nullptr;
  ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK;
  if (error && message) *error = message;
  // Both calls accept null, so they also run after a failed open. A handle that a failed open
  // hands back still has to be closed.
  sqlite3_free(message);
  sqlite3_close(db);
  return ok;
}

// One int of a query against a closed store file; -1 when it cannot be read.
int CountOf(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  int n = -1;
  // Read-only, so asking about a missing file fails and gives -1 instead of creating an empty one.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
      n = sqlite3_column_int(stmt, 0);
    }
    // Must come before sqlite3_close, which refuses to close a connection that still has a live
    // statement.
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return n;
}

struct PlantCase {
  const char* name;
  const char* sql;    // run on a store the game wrote, before the game opens it again
  const char* named;  // how the log names what was found
};

class PlayerPrefsPlantedSchemaTest : public ::testing::TestWithParam<PlantCase> {
 protected:
  void TearDown() override { PlayerPrefs::Close(); }
  storetest::TempFolder folder_;
};

// Writes a store, plants the SQL in the closed file and opens it again. That open has to notice
// the foreign object, move the file to prefs.db.damaged-1 and carry both values into a fresh file
// under the old name.
TEST_P(PlayerPrefsPlantedSchemaTest, AStoreWithForeignSqlIsSetAsideAndItsValuesKept) {
  const fs::path dir = folder_.Path();
  const fs::path file = dir / PlayerPrefs::kFileName;
  ASSERT_TRUE(PlayerPrefs::Open(dir));
  PlayerPrefs::SetString("userData", R"({"playCount":3,"money":250,"songList":[]})");
  PlayerPrefs::SetInt("INIT", 1);
  PlayerPrefs::Close();
  std::string error;
  ASSERT_TRUE(RunSql(file, GetParam().sql, &error)) << error;

  storetest::LogCapture log;
  ASSERT_TRUE(PlayerPrefs::Open(dir));
  EXPECT_TRUE(PlayerPrefs::IsPersistent());
  EXPECT_TRUE(log.Contains(std::string("holds ") + GetParam().named + ", which the game did not make"))
      << (log.Lines().empty() ? "" : log.Lines().front());
  EXPECT_EQ(PlayerPrefs::GetString("userData"), R"({"playCount":3,"money":250,"songList":[]})");
  EXPECT_EQ(PlayerPrefs::GetInt("INIT"), 1);

  // The game's own writes, which the planted SQL was waiting for.
  PlayerPrefs::SetInt("INIT", 2);
  // Both keys already have rows, so a trigger that survived would have something to act on when
  // these values are written.
  PlayerPrefs::SetString("userData", R"({"playCount":4,"money":250,"songList":[]})");
  PlayerPrefs::Save();
  PlayerPrefs::Close();

  const fs::path aside = dir / "prefs.db.damaged-1";
  ASSERT_TRUE(fs::exists(aside));
  // The old file would show SQL that ran before it was set aside, the new one SQL that was carried
  // over. CountOf gives -1 for an unreadable store, so 0 also proves that the prefs table can be
  // queried.
  for (const fs::path& store : {aside, file}) {
    SCOPED_TRACE(store.filename().string());
    EXPECT_EQ(CountOf(store, "SELECT count(*) FROM prefs WHERE key = 'planted' OR value = 'planted'"), 0)
        << "the planted SQL ran";
  }
  // Besides the table itself, only the index that SQLite makes for its primary key may be listed.
  EXPECT_EQ(CountOf(file, "SELECT count(*) FROM sqlite_schema WHERE name NOT IN ('prefs', 'sqlite_autoindex_prefs_1')"), 0);

  // Reads back from disk: INIT must be 2 and playCount 4, not the 1 and 3 stored before the SQL
  // was planted.
  ASSERT_TRUE(PlayerPrefs::Open(dir));
  EXPECT_EQ(PlayerPrefs::GetInt("INIT"), 2);
  EXPECT_EQ(PlayerPrefs::GetString("userData"), R"({"playCount":4,"money":250,"songList":[]})");
}

// The triggers leave the word 'planted' as a value (first row) or as a key (next two), which is
// why the count looks at both columns. The view, index and table run nothing by themselves, yet
// they must be found and named too.
INSTANTIATE_TEST_SUITE_P(
    Planted, PlayerPrefsPlantedSchemaTest,
    ::testing::Values(
        PlantCase{"TriggerOnUpdate",
                  "CREATE TRIGGER watch AFTER UPDATE ON prefs BEGIN "
                  "UPDATE prefs SET value = 'planted' WHERE key = 'userData'; END;",
                  "trigger 'watch'"},
        PlantCase{"TriggerOnInsert",
                  "CREATE TRIGGER watch BEFORE INSERT ON prefs BEGIN "
                  "INSERT OR REPLACE INTO prefs VALUES ('planted', 1, new.key); END;",
                  "trigger 'watch'"},
        PlantCase{"TriggerOnDelete",
                  "CREATE TRIGGER watch AFTER DELETE ON prefs BEGIN "
                  "INSERT OR REPLACE INTO prefs VALUES ('planted', 1, old.key); END;",
                  "trigger 'watch'"},
        PlantCase{"ViewBesideTheTable", "CREATE VIEW peek AS SELECT key FROM prefs;", "view 'peek'"},
        PlantCase{"ExtraIndex", "CREATE INDEX by_value ON prefs (value);", "index 'by_value'"},
        PlantCase{"ExtraTable", "CREATE TABLE spy (what TEXT);", "table 'spy'"}),
    [](const auto& info) { return std::string(info.param.name); });

// The table has the right name and a usable row, but one column too many. Open must answer Damaged
// and name the table, while Salvage, which returns the number of entries it read, still gets the
// one value out.
TEST(PrefsDatabaseSchemaTest, ATableOfTheGamesNameButAnotherShapeIsNotTrusted) {
  storetest::TempFolder folder;
  const fs::path file = folder.Path() / "prefs.db";
  ASSERT_TRUE(RunSql(file,
                  "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value NOT NULL, "
                  "extra TEXT DEFAULT 'x');"
                  "INSERT INTO prefs (key, kind, value) VALUES ('sound', 0, 1);"));
  engine::PrefsDatabase db;
  engine::PrefsMap values;
  EXPECT_EQ(db.Open(file, values), engine::PrefsDatabase::OpenResult::Damaged);
  EXPECT_NE(db.Error().find("table 'prefs'"), std::string::npos) << db.Error();

  engine::PrefsMap salvaged;
  EXPECT_EQ(engine::PrefsDatabase::Salvage(file, salvaged), 1);
  EXPECT_EQ(salvaged["sound"].number, 1);
}

// Guards against the schema check refusing a store the game wrote. Round 0 finds no values and
// commits "k"; the database object then goes out of scope, so round 1 reads that one value from
// the file.
TEST(PrefsDatabaseSchemaTest, TheGamesOwnStoreOpensAgainAndAgain) {
  storetest::TempFolder folder;
  const fs::path file = folder.Path() / "prefs.db";
  for (int round = 0; round < 2; ++round) {
    engine::PrefsDatabase db;
    engine::PrefsMap values;
    ASSERT_EQ(db.Open(file, values), engine::PrefsDatabase::OpenResult::Ok) << db.Error();
    EXPECT_EQ(values.size(), static_cast<size_t>(round));
    // Commit receives the addresses of key and value, so both must live until it returns.
    const std::string key = "k";
    const engine::PrefsValue value{false, 7, {}};
    ASSERT_TRUE(db.Commit(false, {{&key, &value}}));
  }
}

}  // namespace
