/*
 * Exercises the static preference store through its public calls: ints and strings by key,
 * readable from memory at once and written to a SQLite file by Save or Close. Since that store is
 * shared by the whole process, a test that persists opens it on its own temporary folder, and the
 * fixture closes it afterwards. Persistence is checked in two ways: Reopen reads the values back
 * through the same API, while RowsOnDisk opens the file on a second connection and so sees just
 * what was committed.
 */
#include "platform/store/PlayerPrefs.h"

#include <sqlite3.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "StoreTestSupport.h"

namespace {

using engine::PlayerPrefs;

class PlayerPrefsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.Path().empty()); }
  // Runs before folder_ is destroyed, so changes flushed by Close still find their folder, and the
  // next test starts without this one's values.
  void TearDown() override { PlayerPrefs::Close(); }

  // Reads after this come from the file, not from values left in memory. A failed ASSERT returns
  // from this helper alone; the calling test goes on.
  void Reopen() {
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(folder_.Path()));
  }

  // Rows in the database file as another reader sees them.
  int RowsOnDisk() {
    sqlite3* db = nullptr;
    // Stays -1 when the file can't be opened or the query fails, so a failure can't pass for an
    // empty table, which gives 0.
    int rows = -1;
    const std::string file = (folder_.Path() / PlayerPrefs::kFileName).string();
    // Without the create flag a missing file is an error, so looking at the disk can't make the
    // file the test is asking about.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &stmt, nullptr) == SQLITE_OK &&
          sqlite3_step(stmt) == SQLITE_ROW) {
        rows = sqlite3_column_int(stmt, 0);
      }
      // Does nothing when prepare failed and left stmt null. The connection is closed after this
      // on both paths, as SQLite usually hands out a handle even when opening fails.
      sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return rows;
  }

  storetest::TempFolder folder_;
};

TEST_F(PlayerPrefsTest, BehavesAsMemoryStoreBeforeOpen) {
  // Puts the store in the same unopened state whatever ran earlier in the process.
  PlayerPrefs::Close();
  EXPECT_FALSE(PlayerPrefs::IsPersistent());
  EXPECT_EQ(PlayerPrefs::GetInt("sound", 1), 1);
  PlayerPrefs::SetInt("sound", 0);
  PlayerPrefs::SetString("language", "en");
  PlayerPrefs::Save();
  EXPECT_EQ(PlayerPrefs::GetInt("sound", 1), 0);
  EXPECT_EQ(PlayerPrefs::GetString("language"), "en");
  PlayerPrefs::DeleteKey("sound");
  EXPECT_FALSE(PlayerPrefs::HasKey("sound"));
  PlayerPrefs::DeleteAll();
  EXPECT_FALSE(PlayerPrefs::HasKey("language"));
}

TEST_F(PlayerPrefsTest, ValuesAreReadableAtOnceAndReachTheFileOnSave) {
  ASSERT_TRUE(PlayerPrefs::Open(folder_.Path()));
  EXPECT_TRUE(PlayerPrefs::IsPersistent());
  PlayerPrefs::SetInt("music", 0);
  PlayerPrefs::SetString("userData", "{\"coins\":5}");
  EXPECT_EQ(PlayerPrefs::GetInt("music", 1), 0);
  EXPECT_EQ(PlayerPrefs::GetString("userData"), "{\"coins\":5}");
  // Zero, not -1, shows that Open has already created the table while both values are still held
  // in memory.
  EXPECT_EQ(RowsOnDisk(), 0);

  PlayerPrefs::Save();
  EXPECT_EQ(RowsOnDisk(), 2);

  Reopen();
  EXPECT_EQ(PlayerPrefs::GetInt("music", 1), 0);
  EXPECT_EQ(PlayerPrefs::GetString("userData"), "{\"coins\":5}");
}

TEST_F(PlayerPrefsTest, CloseFlushesPendingChanges) {
  ASSERT_TRUE(PlayerPrefs::Open(folder_.Path()));
  PlayerPrefs::SetInt("INIT", 1);
  Reopen();
  EXPECT_EQ(PlayerPrefs::GetInt("INIT"), 1);
}

TEST_F(PlayerPrefsTest, KeyOfOtherKindReadsAsDefaultAndKindSurvivesReopen) {
  ASSERT_TRUE(PlayerPrefs::Open(folder_.Path()));
  PlayerPrefs::SetString("rewardIndex", "3");
  PlayerPrefs::SetInt("VOTED", 1);
  PlayerPrefs::Save();
  Reopen();
  // The stored text is "3", so a result of -7 proves the default was used: neither a converted 3
  // nor a plain 0 would match.
  EXPECT_EQ(PlayerPrefs::GetInt("rewardIndex", -7), -7);
  EXPECT_EQ(PlayerPrefs::GetString("rewardIndex"), "3");
  EXPECT_EQ(PlayerPrefs::GetString("VOTED", "none"), "none");
  EXPECT_EQ(PlayerPrefs::GetInt("VOTED"), 1);
  EXPECT_TRUE(PlayerPrefs::HasKey("VOTED"));

  // Setting the other kind replaces the value.
  PlayerPrefs::SetInt("rewardIndex", 4);
  PlayerPrefs::Save();
  Reopen();
  EXPECT_EQ(PlayerPrefs::GetInt("rewardIndex"), 4);
  EXPECT_EQ(PlayerPrefs::GetString("rewardIndex", "gone"), "gone");
}

TEST_F(PlayerPrefsTest, DeletionsAreSavedLikeOtherChanges) {
  ASSERT_TRUE(PlayerPrefs::Open(folder_.Path()));
  PlayerPrefs::SetInt("a", 1);
  PlayerPrefs::SetInt("b", 2);
  PlayerPrefs::SetInt("c", 3);
  PlayerPrefs::Save();

  PlayerPrefs::DeleteKey("a");
  PlayerPrefs::Save();
  Reopen();
  EXPECT_FALSE(PlayerPrefs::HasKey("a"));
  EXPECT_EQ(PlayerPrefs::GetInt("b"), 2);

  // A key set again after DeleteAll in the same round is the only one left.
  PlayerPrefs::DeleteAll();
  PlayerPrefs::SetInt("c", 30);
  PlayerPrefs::Save();
  Reopen();
  EXPECT_FALSE(PlayerPrefs::HasKey("b"));
  EXPECT_EQ(PlayerPrefs::GetInt("c"), 30);
  // The row for "a" went in the earlier save, and "b" and the old "c" went with DeleteAll, which
  // leaves the single new row for "c".
  EXPECT_EQ(RowsOnDisk(), 1);
}

TEST_F(PlayerPrefsTest, AwkwardKeysAndValuesRoundTrip) {
  // Keys and values that would break or change a statement if pasted into its text, act as
  // wildcards in a pattern match, or be altered by a text conversion.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"it's", "don't"},
      {"\"quoted\"", "\"\""},
      {"'; DROP TABLE prefs; --", "x'); DELETE FROM prefs; --"},
      {"%_*?[]", "LIKE '%'"},
      {"back\\slash", "C:\\songs\\"},
      {"line\nbreak\ttab", "\r\n"},
      {"\x01\x02\x7f\xff\xfe", "\xc3\x28\xa0\xa1"},  // control bytes, invalid UTF-8
      {"ключ", "значение"},
      {"", "the empty key"},
      {"empty value", ""},
      {"long", std::string(100'000, 'z')},
  };
  ASSERT_TRUE(PlayerPrefs::Open(folder_.Path()));
  for (const auto& [key, value] : cases) PlayerPrefs::SetString(key, value);
  PlayerPrefs::SetInt("min", INT_MIN);
  PlayerPrefs::SetInt("max", INT_MAX);
  PlayerPrefs::Save();
  Reopen();
  // 11 string cases plus the two ints make 13 rows; fewer would mean that two keys were merged or
  // one was dropped.
  EXPECT_EQ(RowsOnDisk(), static_cast<int>(cases.size()) + 2);
  for (const auto& [key, value] : cases) {
    EXPECT_TRUE(PlayerPrefs::HasKey(key)) << key;
    // The default differs from each stored value, so a lost key can't look like a successful read.
    EXPECT_EQ(PlayerPrefs::GetString(key, "<missing>"), value) << key;
  }
  EXPECT_EQ(PlayerPrefs::GetInt("min"), INT_MIN);
  EXPECT_EQ(PlayerPrefs::GetInt("max"), INT_MAX);
}

TEST_F(PlayerPrefsTest, OpenInMemoryStartsEmptyAndLeavesTheFileAlone) {
  ASSERT_TRUE(PlayerPrefs::Open(folder_.Path()));
  PlayerPrefs::SetInt("kept", 1);
  PlayerPrefs::OpenInMemory();  // flushes the file store it replaces
  EXPECT_FALSE(PlayerPrefs::IsPersistent());
  EXPECT_FALSE(PlayerPrefs::HasKey("kept"));
  PlayerPrefs::SetInt("memory only", 2);
  PlayerPrefs::Save();
  // Replaces the memory store with the file again, which shows that the Save above did not write
  // to it.
  Reopen();
  EXPECT_EQ(PlayerPrefs::GetInt("kept"), 1);
  EXPECT_FALSE(PlayerPrefs::HasKey("memory only"));
}

}  // namespace
