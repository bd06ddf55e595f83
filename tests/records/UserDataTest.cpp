/*
 * Follows the player profile through its life in PlayerPrefs: Load reads the document under
 * "userData" and counts a launch, Save writes it back, and Clear resets and stores it. The tests
 * plant text under the key or save a built profile, then check the loaded members, the stored text
 * and the log. A document that cannot be used is replaced by an empty profile, whereas a single
 * bad member usually costs only that member.
 */
#include "data/UserData.h"

#include <gtest/gtest.h>

#include <memory>

#include "RecordsFixture.h"
#include "platform/engine/Log.h"
#include "platform/store/PlayerPrefs.h"

namespace tovo {
namespace {

using engine::PlayerPrefs;

// The exact text stored after a reset. Its playCount is 0 because a reset does not count as a
// launch.
constexpr const char* kEmptyProfile = R"({"playCount":0,"money":0,"songList":[]})";

class UserDataTest : public RecordsFixture {};

// A missing key is read as {}, so the count goes from 0 to 1 in memory only; the store stays
// untouched until Save.
TEST_F(UserDataTest, FirstLaunchCountsTheLoadButStoresNothing) {
  const UserData profile = UserData::Load();
  EXPECT_EQ(profile.playCount, 1);
  EXPECT_EQ(profile.money, 0);
  EXPECT_TRUE(profile.songList.empty());
  EXPECT_TRUE(Logged("UserData Load: {}"));
  EXPECT_FALSE(PlayerPrefs::HasKey("userData"));
}

TEST_F(UserDataTest, EachLoadAndSaveCountsOneLaunch) {
  for (int launch = 1; launch <= 3; ++launch) {
    const UserData profile = UserData::Load();
    EXPECT_EQ(profile.playCount, launch);
    // Load raises the count only in memory, so without this Save each round would read 1 again.
    profile.Save();
  }
}

TEST_F(UserDataTest, DamagedProfileIsReplacedByTheEmptyOneAtOnce) {
  PlayerPrefs::SetString("userData", "not json {");
  const UserData profile = UserData::Load();

  // Zero rather than one: the replacement profile is returned without the launch being added.
  EXPECT_EQ(profile.playCount, 0);
  EXPECT_EQ(profile.money, 0);
  EXPECT_TRUE(profile.songList.empty());
  EXPECT_TRUE(Logged("UserData Load: not json {"));
  EXPECT_TRUE(LoggedStartingWith("UserData Load Error: "));
  EXPECT_EQ(PlayerPrefs::GetString("userData"), kEmptyProfile);
}

TEST_F(UserDataTest, TopLevelThatIsNotAnObjectCountsAsDamaged) {
  // An empty string under the key is damage, although a missing key is a normal first launch.
  for (const char* text : {"[]", "42", "\"text\"", "null", ""}) {
    SCOPED_TRACE(text);
    PlayerPrefs::SetString("userData", text);
    // Without this, an error line from an earlier round would satisfy the check below.
    lines.clear();
    EXPECT_EQ(UserData::Load().playCount, 0);
    EXPECT_TRUE(LoggedStartingWith("UserData Load Error: "));
    EXPECT_EQ(PlayerPrefs::GetString("userData"), kEmptyProfile);
  }
}

TEST_F(UserDataTest, NullSongListGivesANewProfile) {
  // A null list discards the whole profile, even the valid 4 and 50. The next test shows that a
  // string in its place loses only the list.
  PlayerPrefs::SetString("userData", R"({"playCount":4,"money":50,"songList":null})");
  const UserData profile = UserData::Load();
  EXPECT_EQ(profile.playCount, 0);
  EXPECT_EQ(profile.money, 0);
  EXPECT_TRUE(profile.songList.empty());
}

TEST_F(UserDataTest, MissingOrWrongTypedMembersKeepTheRest) {
  PlayerPrefs::SetString("userData", R"({"money":120,"songList":"oops","playCount":"x"})");
  const UserData profile = UserData::Load();
  EXPECT_EQ(profile.money, 120);
  // The unreadable count falls back to 0 and this load then adds one.
  EXPECT_EQ(profile.playCount, 1);
  EXPECT_TRUE(profile.songList.empty());
}

TEST_F(UserDataTest, UnknownMembersAreDroppedOnTheNextSave) {
  PlayerPrefs::SetString("userData",
                         R"({"songList":[{"code":"a","unlockType":2,"future":1}],"theme":"dark","money":5,"playCount":2})");
  const UserData profile = UserData::Load();
  ASSERT_EQ(profile.songList.size(), 1u);
  EXPECT_EQ(profile.songList[0]->unlockType, UnlockType::ADS);
  profile.Save();
  const std::string stored = PlayerPrefs::GetString("userData");
  EXPECT_EQ(stored.find("theme"), std::string::npos);
  EXPECT_EQ(stored.find("future"), std::string::npos);
  // The count is 2 + 1 from the load, and members come out in the fixed order whatever order they
  // were read in.
  EXPECT_EQ(stored.rfind(R"({"playCount":3,"money":5,"songList":[{"id":0,"code":"a",)", 0), 0u) << stored;
}

TEST_F(UserDataTest, SaveWritesTheDocumentInMemberOrder) {
  UserData profile;
  // Save writes the count as it stands; only Load adds a launch.
  profile.playCount = 2;
  profile.money = 35;
  auto song = std::make_shared<SongData>();
  song->id = 1;
  song->code = "s1";
  song->unlockType = UnlockType::ADS;
  song->unlockValue = 20;
  profile.songList.push_back(song);
  profile.Save();
  EXPECT_EQ(PlayerPrefs::GetString("userData"),
            R"({"playCount":2,"money":35,"songList":[{"id":1,"code":"s1","name":"","detail":"",)"
            R"("urlAudio":"","updateTime":"","beat":{"start":0,"list":[]},"isLocal":false,"bestScore":0,)"
            R"("isMusicBackground":false,"unlockType":2,"unlockValue":20,"star":0}]})");
}

TEST_F(UserDataTest, SongsAreSharedAndChangesReachTheNextSave) {
  UserData profile;
  auto song = std::make_shared<SongData>();
  song->code = "s";
  profile.songList.push_back(song);
  // Copying the pointer shares the song, so edits through `current` change the one in the list and
  // need no write-back before Save.
  std::shared_ptr<SongData> current = profile.songList[0];
  current->star = 3;
  current->bestScore = 77;
  profile.Save();

  const UserData back = UserData::Load();
  ASSERT_EQ(back.songList.size(), 1u);
  EXPECT_EQ(back.songList[0]->star, 3);
  EXPECT_EQ(back.songList[0]->bestScore, 77);
  ASSERT_TRUE(back.songList[0]->beat.has_value());
  EXPECT_EQ(back.songList[0]->beat->start, 0);
}

TEST_F(UserDataTest, ClearResetsAndStores) {
  UserData profile;
  profile.playCount = 9;
  profile.money = 400;
  profile.songList.push_back(std::make_shared<SongData>());
  // This copy has its own vector but shares the songs, so Clear can empty the profile's list
  // without taking songs from another holder.
  const auto heldElsewhere = profile.songList;
  profile.Clear();
  EXPECT_EQ(profile.playCount, 0);
  EXPECT_EQ(profile.money, 0);
  EXPECT_TRUE(profile.songList.empty());
  EXPECT_EQ(heldElsewhere.size(), 1u);
  EXPECT_EQ(PlayerPrefs::GetString("userData"), kEmptyProfile);
}

TEST_F(UserDataTest, NonUtf8FileNameNeverStopsASave) {
  UserData profile;
  auto song = std::make_shared<SongData>();
  song->code = std::string("my\xFF\xFEtrack.mp3");
  song->isLocal = true;
  profile.songList.push_back(song);
  ASSERT_NO_THROW(profile.Save());

  const UserData back = UserData::Load();
  ASSERT_EQ(back.songList.size(), 1u);
  EXPECT_EQ(back.songList[0]->code, "my\xEF\xBF\xBD\xEF\xBF\xBDtrack.mp3");
  // A count of 1 shows that the saved profile was really loaded, since a reset would give 0.
  EXPECT_EQ(back.playCount, 1);
}

}  // namespace
}  // namespace tovo
