// The profile as the real store in a data folder keeps it: a stored text that no longer
// reads is kept beside the store before the empty profile replaces it, and values out of
// their range never come back from a load.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "RecordsFixture.h"
#include "data/DateTime.h"
#include "data/UserData.h"

namespace tovo {
namespace {

namespace fs = std::filesystem;
using engine::PlayerPrefs;

// A file that does not open reads as an empty string, so check that it exists where the difference
// matters.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test its own store in a new folder and a stopped clock, so the names of kept copies
// are known beforehand.
class StoredProfileTest : public RecordsFixture {
 protected:
  void SetUp() override {
    RecordsFixture::SetUp();
    std::string pattern = (fs::temp_directory_path() / "tovo-profile-XXXXXX").string();
    // mkdtemp writes the folder's real name over the six X's, so it needs a writable buffer, and
    // folder_ is taken from it only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    ASSERT_TRUE(PlayerPrefs::Open(folder_));
    // Kept copies are named by this time: 4 January 2027, 02:15:03 gives 20270104-021503.
    DateTime::SetNowOverride(DateTime::FromDate(2027, 1, 4, 2, 15, 3, 0, DateTimeKind::Local));
  }
  void TearDown() override {
    DateTime::SetNowOverride(std::nullopt);
    RecordsFixture::TearDown();
    std::error_code ec;
    // With an error code, a removal that fails does not throw out of the teardown.
    fs::remove_all(folder_, ec);
  }

  // Stores `text` as the profile, durably, as an earlier launch would have left it.
  void StoreProfile(const std::string& text) {
    PlayerPrefs::SetString(UserData::kPrefsKey, text);
    PlayerPrefs::Save();
  }

  std::vector<fs::path> KeptCopies() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      // rfind from position 0 can match only at the start, so this tests the prefix.
      if (entry.path().filename().string().rfind("userData.bad-", 0) == 0) found.push_back(entry.path());
    }
    return found;
  }

  fs::path folder_;
};

// Compared character for character, so the order of members counts. playCount is 0 because this
// text is stored before the launch is counted.
constexpr const char* kEmptyProfile = R"({"playCount":0,"money":0,"songList":[]})";

TEST_F(StoredProfileTest, AProfileThatDoesNotParseIsKeptBesideTheStoreBeforeItIsCleared) {
  const struct {
    const char* name;
    const char* text;
  } cases[] = {
      {"number overflow", R"({"playCount":12,"money":1e400,"songList":[{"code":"a","star":3}]})"},
      {"NaN", R"({"playCount":12,"money":NaN,"songList":[]})"},
      {"cut short", R"({"playCount":12,"money":4500,"songList":[{"code":"a","st)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The clock stands still, so a copy left by the case before would push this one to a name
    // ending in -2.
    for (const fs::path& old : KeptCopies()) fs::remove(old);
    StoreProfile(c.text);
    // The message is the same in every case, so an old line could pass for this case's own.
    lines.clear();

    std::string kept;
    const UserData profile = UserData::Load(&kept);
    // Nothing is rescued from a broken text: the cut one still shows money 4500, yet the profile
    // starts at 0.
    EXPECT_EQ(profile.money, 0);
    const fs::path expected = folder_ / "userData.bad-20270104-021503.json";
    EXPECT_EQ(kept, expected.string());
    ASSERT_TRUE(fs::exists(expected));
    EXPECT_EQ(ReadAll(expected), c.text);
    EXPECT_TRUE(Logged("UserData Load: kept the unreadable profile in " + expected.string()));

    // The empty profile is stored at once; the store itself is opened again from disk.
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(folder_));
    EXPECT_EQ(PlayerPrefs::GetString(UserData::kPrefsKey), kEmptyProfile);
    // Starting from a value that is not empty shows that Load itself clears the string when it
    // keeps nothing.
    std::string keptAgain = "unset";
    EXPECT_EQ(UserData::Load(&keptAgain).playCount, 1);
    EXPECT_EQ(keptAgain, "") << "the player is told once, on the launch that found it";
  }
}

// Both loads fall in the same stopped second and want the same file name; the second copy gets -2
// before its extension.
TEST_F(StoredProfileTest, ACopyKeptEarlierIsNeverOverwritten) {
  StoreProfile(R"({"money":1e400,"first":1})");
  std::string first;
  UserData::Load(&first);
  StoreProfile(R"({"money":1e400,"second":2})");
  std::string second;
  UserData::Load(&second);
  ASSERT_NE(first, second);
  EXPECT_EQ(ReadAll(first), R"({"money":1e400,"first":1})");
  EXPECT_EQ(ReadAll(second), R"({"money":1e400,"second":2})");
  EXPECT_EQ(fs::path(second).filename(), "userData.bad-20270104-021503-2.json");
}

TEST_F(StoredProfileTest, AnEmptyTextHasNothingToKeep) {
  StoreProfile("");
  std::string kept = "unset";
  UserData::Load(&kept);
  EXPECT_EQ(kept, "");
  EXPECT_TRUE(KeptCopies().empty());
}

TEST_F(StoredProfileTest, ValuesOutOfRangeReadAsTheNearestValidOneAndAreSavedSo) {
  StoreProfile(R"({"playCount":-5,"money":-1000000,"songList":[)"
               R"({"id":-1,"code":"select_file","bestScore":-10,"unlockValue":-50,"star":-2},)"
               R"({"id":3,"code":"a","bestScore":40,"unlockValue":200,"star":7}]})");
  const UserData profile = UserData::Load();
  // -5 is raised to 0, and the load then counts this launch.
  EXPECT_EQ(profile.playCount, 1);
  EXPECT_EQ(profile.money, 0);
  ASSERT_EQ(profile.songList.size(), 2u);
  // In the order of the stored list. Stars are held to 0 to 3, so -2 gives 0 and 7 gives 3; 40 and
  // 200 are in range and stay.
  const struct {
    int id, bestScore, unlockValue, star;
  } expected[] = {{-1, 0, 0, 0}, {3, 40, 200, 3}};
  for (size_t i = 0; i < profile.songList.size(); ++i) {
    SCOPED_TRACE(profile.songList[i]->code);
    EXPECT_EQ(profile.songList[i]->id, expected[i].id) << "the list entry's own id stays";
    EXPECT_EQ(profile.songList[i]->bestScore, expected[i].bestScore);
    EXPECT_EQ(profile.songList[i]->unlockValue, expected[i].unlockValue);
    EXPECT_EQ(profile.songList[i]->star, expected[i].star);
  }
  profile.Save();
  const std::string stored = PlayerPrefs::GetString(UserData::kPrefsKey);
  // The id -1 is the one negative number allowed to remain. The search for ":-" starts 7
  // characters on, just past "id":-1, and so covers the rest of the songs; the next check covers
  // the two numbers before the list.
  EXPECT_EQ(stored.find(":-", stored.find(R"("id":-1)") + 7), std::string::npos) << stored;
  EXPECT_NE(stored.find(R"("playCount":1,"money":0)"), std::string::npos) << stored;
}

}  // namespace
}  // namespace tovo
