#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "StoreTestSupport.h"
#include "platform/store/PlayerPrefs.h"

namespace {

namespace fs = std::filesystem;
using engine::PlayerPrefs;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A real store with enough values to span many pages.
void FillStore(const fs::path& dir) {
  ASSERT_TRUE(PlayerPrefs::Open(dir));
  for (int i = 0; i < 300; ++i) PlayerPrefs::SetString("key" + std::to_string(i), std::string(200, 'v'));
  PlayerPrefs::Close();
}

struct DamageCase {
  const char* name;
  std::function<std::string(const std::string& good)> damage;
  bool nothingReads = true;
};

class PlayerPrefsDamageTest : public ::testing::TestWithParam<DamageCase> {
 protected:
  void TearDown() override { PlayerPrefs::Close(); }
  storetest::TempFolder folder_;
};

TEST_P(PlayerPrefsDamageTest, DamagedFileIsMovedAsideAndFreshStoreWorks) {
  const fs::path dir = folder_.Path();
  const fs::path file = dir / PlayerPrefs::kFileName;
  for (int n = 1; n <= 2; ++n) {
    FillStore(dir);
    const std::string damaged = GetParam().damage(ReadAll(file));
    WriteAll(file, damaged);

    storetest::LogCapture log;
    EXPECT_TRUE(PlayerPrefs::Open(dir));
    EXPECT_TRUE(PlayerPrefs::IsPersistent());
    EXPECT_TRUE(log.Contains("damaged")) << "round " << n;
    const fs::path aside = dir / ("prefs.db.damaged-" + std::to_string(n));
    ASSERT_TRUE(fs::exists(aside)) << aside;
    EXPECT_EQ(ReadAll(aside), damaged);

    // Whatever still read was copied into the fresh store; a file that is not a store
    // at all gives nothing back.
    if (GetParam().nothingReads) {
      EXPECT_FALSE(PlayerPrefs::HasKey("key1"));
    }
    PlayerPrefs::SetInt("fresh", n);
    PlayerPrefs::Close();
    log.Clear();
    ASSERT_TRUE(PlayerPrefs::Open(dir));
    EXPECT_FALSE(log.Contains("damaged"));
    EXPECT_EQ(PlayerPrefs::GetInt("fresh"), n);
    PlayerPrefs::Close();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Damage, PlayerPrefsDamageTest,
    ::testing::Values(
        DamageCase{"Garbage", [](const std::string&) { return std::string(5000, '#') + "not a store"; }},
        DamageCase{"Zeroed", [](const std::string& good) { return std::string(good.size(), '\0'); }},
        DamageCase{"TruncatedToHalf",
                   [](const std::string& good) { return good.substr(0, good.size() / 2); }, false},
        DamageCase{"TruncatedInHeader", [](const std::string& good) { return good.substr(0, 60); }},
        DamageCase{"ScrambledPages",
                   [](const std::string& good) {
                     std::string bad = good;
                     for (size_t i = 4096; i < bad.size(); i += 7) bad[i] = static_cast<char>(0xA5);
                     return bad;
                   },
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnusableCase {
  const char* name;
  std::function<fs::path(const fs::path& tmp)> prepare;  // returns the folder to open
};

class PlayerPrefsUnusableFolderTest : public ::testing::TestWithParam<UnusableCase> {
 protected:
  void TearDown() override { PlayerPrefs::Close(); }
  storetest::TempFolder folder_;
};

TEST_P(PlayerPrefsUnusableFolderTest, FallsBackToMemoryWithLogLine) {
  const fs::path dir = GetParam().prepare(folder_.Path());
  storetest::LogCapture log;
  EXPECT_FALSE(PlayerPrefs::Open(dir));
  EXPECT_FALSE(PlayerPrefs::IsPersistent());
  EXPECT_TRUE(log.Contains("in memory only"));

  PlayerPrefs::SetInt("sound", 0);
  PlayerPrefs::Save();
  EXPECT_EQ(PlayerPrefs::GetInt("sound", 1), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Unusable, PlayerPrefsUnusableFolderTest,
    ::testing::Values(
        // Tests may run as root, where permission bits stop nothing; a folder below a
        // plain file cannot be created by anyone.
        UnusableCase{"FolderBelowAFile",
                     [](const fs::path& tmp) {
                       WriteAll(tmp / "afile", "x");
                       return tmp / "afile" / "sub";
                     }},
        UnusableCase{"StoreNameTakenByAFolder",
                     [](const fs::path& tmp) {
                       fs::create_directories(tmp / PlayerPrefs::kFileName);
                       return tmp;
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// Another writer (a second copy of the game, say) makes our cached pages stale, so
// the next Save() reads the broken pages from the file itself.
void DamagePagesBehindTheStore(const fs::path& file) {
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other,
                         "INSERT INTO prefs VALUES ('other', 0, 1);"
                         "PRAGMA wal_checkpoint(TRUNCATE);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(other);
  std::string bytes = ReadAll(file);
  ASSERT_GT(bytes.size(), 8192u);
  std::fill(bytes.begin() + 4096, bytes.end(), '\x5a');  // the header page stays intact
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(PlayerPrefsDamageWhileOpenTest, SaveReplacesAFileFoundDamagedWithAllValues) {
  storetest::TempFolder folder;
  const fs::path file = folder.Path() / PlayerPrefs::kFileName;
  ASSERT_TRUE(PlayerPrefs::Open(folder.Path()));
  for (int i = 0; i < 50; ++i) PlayerPrefs::SetString("key" + std::to_string(i), std::string(200, 'v'));
  PlayerPrefs::Save();
  DamagePagesBehindTheStore(file);

  storetest::LogCapture log;
  PlayerPrefs::SetInt("late", 1);
  PlayerPrefs::Save();
  EXPECT_TRUE(log.Contains("damaged"));
  EXPECT_TRUE(fs::exists(folder.Path() / "prefs.db.damaged-1"));
  EXPECT_TRUE(PlayerPrefs::IsPersistent());
  PlayerPrefs::Close();

  log.Clear();
  ASSERT_TRUE(PlayerPrefs::Open(folder.Path()));
  EXPECT_FALSE(log.Contains("damaged"));
  EXPECT_EQ(PlayerPrefs::GetInt("late"), 1);
  EXPECT_EQ(PlayerPrefs::GetString("key49"), std::string(200, 'v'));
  PlayerPrefs::Close();
}

}  // namespace

namespace {

// One page in the middle of the file goes bad: every entry on the other pages comes back,
// with its value, in the fresh store that replaces the damaged one.
TEST(PlayerPrefsSalvageTest, EntriesOffTheBadPageAreCopiedIntoTheFreshStore) {
  storetest::TempFolder folder;
  const fs::path dir = folder.Path();
  const fs::path file = dir / PlayerPrefs::kFileName;
  FillStore(dir);
  std::string bytes = ReadAll(file);
  const size_t page = 4096;
  const size_t pages = bytes.size() / page;
  ASSERT_GT(pages, 8u);
  const size_t bad = pages / 2;
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(bad * page),
            bytes.begin() + static_cast<std::ptrdiff_t>((bad + 1) * page), '\xa5');
  WriteAll(file, bytes);

  storetest::LogCapture log;
  ASSERT_TRUE(PlayerPrefs::Open(dir));
  EXPECT_TRUE(log.Contains("damaged"));
  EXPECT_TRUE(log.Contains("recovered"));
  EXPECT_TRUE(fs::exists(dir / "prefs.db.damaged-1"));
  int kept = 0;
  for (int i = 0; i < 300; ++i) {
    const std::string key = "key" + std::to_string(i);
    if (!PlayerPrefs::HasKey(key)) continue;
    ++kept;
    EXPECT_EQ(PlayerPrefs::GetString(key), std::string(200, 'v')) << key;
  }
  // 300 entries of about 210 bytes fill some 16 pages: one lost page holds a few dozen.
  EXPECT_GE(kept, 250);
  EXPECT_LT(kept, 300);
  PlayerPrefs::Close();

  // They were written to the fresh store, not only held in memory.
  log.Clear();
  ASSERT_TRUE(PlayerPrefs::Open(dir));
  EXPECT_FALSE(log.Contains("damaged"));
  int again = 0;
  for (int i = 0; i < 300; ++i) again += PlayerPrefs::HasKey("key" + std::to_string(i)) ? 1 : 0;
  EXPECT_EQ(again, kept);
  PlayerPrefs::Close();
}

}  // namespace
