// A save in play writes only what changed: the coins and the songs whose progress moved,
// beside the profile document, which is written whole only when the list itself
// changes. Whatever was written, the next launch reads the same profile.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "RecordsFixture.h"
#include "data/CatalogMerge.h"
#include "data/GameData.h"
#include "data/UserData.h"
#include "platform/store/PlayerPrefs.h"

namespace tovo {
namespace {

using engine::PlayerPrefs;

class UserDataProgressTest : public RecordsFixture {
 protected:
  // A profile of a few songs, written whole once, as the menu does.
  UserData Written() {
    UserData profile;
    profile.money = 40;
    for (int i = 0; i < 4; ++i) {
      auto song = std::make_shared<SongData>();
      song->id = i;
      song->code = "song" + std::to_string(i);
      song->beat = BeatData{0, {1000, 2000, 3000}};
      song->unlockType = i == 2 ? UnlockType::MONEY : UnlockType::NONE;
      song->unlockValue = i == 2 ? 20 : 0;
      profile.songList.push_back(song);
    }
    profile.Save();
    return profile;
  }
};

TEST_F(UserDataProgressTest, WhatChangedIsWrittenAndReadBack) {
  const struct {
    const char* name;
    std::function<void(UserData&)> change;
    bool whole;  // the document itself is rewritten
  } cases[] = {
      {"a run's stars, best score and coins",
       [](UserData& p) {
         p.songList[1]->star = 3;
         p.songList[1]->bestScore = 88;
         p.money += 7;
       },
       false},
      {"a song bought", [](UserData& p) {
         p.songList[2]->unlockType = UnlockType::NONE;
         p.money -= 20;
       },
       false},
      {"the menu music moved", [](UserData& p) { p.songList[3]->isMusicBackground = true; }, false},
      {"a song added", [](UserData& p) {
         auto mine = std::make_shared<SongData>();
         mine->code = "mine.mp3";
         mine->isLocal = true;
         p.songList.insert(p.songList.begin(), mine);
       },
       true},
      {"a song replaced", [](UserData& p) {
         auto other = std::make_shared<SongData>(*p.songList[0]);
         other->name = "Renamed";
         p.songList[0] = other;
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerPrefs::DeleteAll();
    UserData profile = Written();
    const std::string document = PlayerPrefs::GetString(UserData::kPrefsKey);
    ASSERT_FALSE(PlayerPrefs::HasKey(UserData::kProgressKey));
    // Twice: progress saved on top of progress is still read back whole.
    for (int save = 0; save < 2; ++save) {
      c.change(profile);
      profile.Save();
      EXPECT_EQ(PlayerPrefs::GetString(UserData::kPrefsKey) != document, c.whole);
      EXPECT_EQ(PlayerPrefs::HasKey(UserData::kProgressKey), !c.whole);
      std::string error;
      const auto stored = UserData::Stored(error);
      ASSERT_TRUE(stored) << error;
      EXPECT_EQ(stored->ToJson(), profile.ToJson());
      UserData loaded = UserData::Load();
      loaded.playCount = profile.playCount;  // the load counts a launch
      EXPECT_EQ(loaded.ToJson(), profile.ToJson());
    }
  }
}

// A progress record whose document was since written by other means is not laid over
// it, and the next save of the profile writes it whole.
TEST_F(UserDataProgressTest, ProgressOfAnotherDocumentIsLeftOut) {
  UserData profile = Written();
  profile.songList[0]->star = 2;
  profile.Save();
  ASSERT_TRUE(PlayerPrefs::HasKey(UserData::kProgressKey));

  UserData other;
  other.money = 5;
  PlayerPrefs::SetString(UserData::kPrefsKey, other.ToJson());
  const UserData loaded = UserData::Load();
  EXPECT_EQ(loaded.money, 5);
  EXPECT_TRUE(LoggedStartingWith("UserData Load: the progress saved since the last whole save is not used"));
}

// A document gone from the store (a fresh store after a damaged one) is written whole
// again: progress alone would have nothing to lie on.
TEST_F(UserDataProgressTest, ADocumentGoneFromTheStoreIsWrittenWhole) {
  UserData profile = Written();
  PlayerPrefs::DeleteKey(UserData::kPrefsKey);
  profile.songList[0]->star = 3;
  profile.Save();
  EXPECT_FALSE(PlayerPrefs::HasKey(UserData::kProgressKey));
  EXPECT_EQ(UserData::Load().songList[0]->star, 3);
}

// A copy of the profile has not written anything: its first save is whole.
TEST_F(UserDataProgressTest, ACopysFirstSaveIsWhole) {
  UserData profile = Written();
  UserData copy = profile;
  copy.songList[0]->star = 1;
  PlayerPrefs::SetString(UserData::kPrefsKey, "{}");
  copy.Save();
  EXPECT_FALSE(PlayerPrefs::HasKey(UserData::kProgressKey));
  EXPECT_EQ(PlayerPrefs::GetString(UserData::kPrefsKey), copy.ToJson());
}

// A start merges the catalog into the profile the last start saved. When the catalog
// brought nothing new the document is not written again, only the launch; a catalog that
// changed a song writes it whole. Either way the next launch reads what this one had.
TEST_F(UserDataProgressTest, AStartWritesTheDocumentOnlyWhenTheCatalogChangedIt) {
  const auto catalogOf = [](const UserData& p) {
    GameData catalog;
    for (const auto& song : p.songList) {
      if (song->code != CatalogMerge::kPickerCode) catalog.tracks.push_back(std::make_shared<SongData>(*song));
    }
    return catalog;
  };
  const struct {
    const char* name;
    std::function<void(GameData&)> change;
    bool whole;
    CatalogSource source = CatalogSource::Server;
  } cases[] = {
      {"the same catalog", [](GameData&) {}, false},
      {"an older shipped copy without the last song", [](GameData& c) { c.tracks.pop_back(); }, false,
       CatalogSource::Shipped},
      {"a song renamed with a newer time", [](GameData& c) {
         c.tracks[1]->name = "Renamed";
         c.tracks[1]->updateTime = "2030-01-01T00:00:00Z";
       },
       true},
      {"new beats", [](GameData& c) { c.tracks[2]->beat = BeatData{1000, {1000, 1500}}; }, true},
      {"a song more", [](GameData& c) {
         auto song = std::make_shared<SongData>(*c.tracks[0]);
         song->id = 50;
         song->code = "new";
         c.tracks.push_back(song);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlayerPrefs::DeleteAll();
    {
      // The first start: the list as the merge makes it, written whole, then a run.
      UserData first = Written();
      for (auto& song : first.songList) song->updateTime = "2026-01-01T00:00:00Z";
      GameData catalog = catalogOf(first);
      CatalogMerge::Merge(first, catalog);
      first.Save();
      first.songList[1]->star = 2;
      first.money = 55;
      first.Save();
    }
    UserData profile = UserData::Load();
    const int launches = profile.playCount;
    const std::string document = PlayerPrefs::GetString(UserData::kPrefsKey);
    GameData catalog = catalogOf(profile);
    c.change(catalog);
    ASSERT_TRUE(CatalogMerge::Merge(profile, catalog, c.source));
    profile.Save();
    EXPECT_EQ(PlayerPrefs::GetString(UserData::kPrefsKey) != document, c.whole);
    const UserData next = UserData::Load();
    EXPECT_EQ(next.playCount, launches + 1);
    UserData expected = profile;
    expected.playCount = next.playCount;
    EXPECT_EQ(next.ToJson(), expected.ToJson());
    EXPECT_EQ(next.money, 55);
    EXPECT_EQ(next.songList[1]->star, 2) << "behind the picker entry";
  }
}

// A profile saved by an earlier version, its progress named by the byte-by-byte hash of
// the document, reads with that progress.
TEST_F(UserDataProgressTest, ProgressSavedByAnEarlierVersionIsRead) {
  const UserData profile = Written();
  const std::string document = PlayerPrefs::GetString(UserData::kPrefsKey);
  uint64_t hash = 1469598103934665603ULL;
  for (const unsigned char ch : document) {
    hash ^= ch;
    hash *= 1099511628211ULL;
  }
  PlayerPrefs::SetString(UserData::kProgressKey,
                         fmt::format(R"({{"base":"{}:{:016x}","playCount":4,"money":77,"songs":[)"
                                     R"({{"i":1,"code":"song1","star":3,"bestScore":90}}]}})",
                                     document.size(), hash));
  UserData loaded = UserData::Load();
  EXPECT_EQ(loaded.money, 77);
  EXPECT_EQ(loaded.playCount, 5);
  EXPECT_EQ(loaded.songList[1]->star, 3);
  EXPECT_EQ(loaded.songList[1]->bestScore, 90);
  // Saved again (this version's way) and read back: nothing of it lost.
  loaded.songList[0]->star = 1;
  loaded.Save();
  const UserData again = UserData::Load();
  EXPECT_EQ(again.money, 77);
  EXPECT_EQ(again.songList[1]->star, 3);
  EXPECT_EQ(again.songList[0]->star, 1);
}

}  // namespace
}  // namespace tovo
