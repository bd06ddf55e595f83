// A later catalog on the server: the player's songs take the new name, audio address, time
// and beats, and keep their stars, best scores and unlocks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "FlowContent.h"
#include "GameHarness.h"
#include "platform/store/PlayerPrefs.h"
#include "ui/UIManager.h"

namespace flows {
namespace {

using tovo::UIManager;
using tovo::UIState;
using tovo::UnlockType;

TEST(CatalogUpdateTest, LaterCatalogReplacesNameAudioTimeAndBeatButKeepsProgress) {
  GameHarness h;
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0)) << h.Describe();

  // The player's progress: stars and a best score, and a coin song bought in the menu
  // (buying saves the profile).
  auto first = h.Song(FlowContent::kFirst);
  auto third = h.Song(FlowContent::kThird);
  ASSERT_TRUE(first && third);
  first->star = 2;
  first->bestScore = 17;
  third->star = 1;
  third->bestScore = 4;
  UIManager::GetUserData().money = 100;
  ASSERT_TRUE(h.TapPlay(FlowContent::kSecond));
  EXPECT_EQ(h.State(), UIState::IDLE) << "buying a song does not start it";
  ASSERT_EQ(h.Stored().money, 90) << h.Describe();
  const std::string firstDetail = first->detail;

  // The server's next catalog.
  const std::string base = h.BaseUrl();
  tovo::GameData next;
  auto add = [&next](tovo::SongData s) { next.tracks.push_back(std::make_shared<tovo::SongData>(std::move(s))); };
  tovo::SongData a = FlowContent::Song(10, FlowContent::kFirst, "Alpha Beat (Remix)", base, "2026-06-01T08:00:00Z");
  a.urlAudio = base + FlowContent::AudioPath("alpha-beat-remix");
  a.detail = "A detail the player never sees";
  a.beat = FlowContent::Beats(120, 8);
  add(a);
  tovo::SongData b = FlowContent::Song(20, FlowContent::kSecond, "Beta Renamed", base, "2025-01-01T00:00:00Z");
  b.urlAudio = base + FlowContent::AudioPath("beta-elsewhere");
  b.beat = FlowContent::Beats(100, 6);
  add(b);
  tovo::SongData c = FlowContent::Song(30, FlowContent::kThird, "Gamma Fixed", base, "soon");
  c.urlAudio = base + FlowContent::AudioPath("gamma-fixed");
  add(c);
  add(FlowContent::Song(50, "epsilon-echo", "Epsilon Echo", base));
  h.ServeCatalog(next);
  // Both songs were played before: their audio is cached, a tempo measured.
  for (const char* code : {FlowContent::kFirst, FlowContent::kSecond}) {
    std::ofstream(h.folder() / (std::string(code) + ".mp3"), std::ios::binary) << FlowContent::Audio();
    engine::PlayerPrefs::SetInt(std::string("BPM_") + code, 120);
  }
  engine::PlayerPrefs::Save();

  h.Relaunch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0)) << h.Describe();
  EXPECT_EQ(h.ListCodes(), (std::vector<std::string>{"select_file", FlowContent::kFirst, FlowContent::kSecond,
                                                     FlowContent::kThird, "epsilon-echo"}))
      << "a song withdrawn from the catalog leaves the list";
  ASSERT_EQ(UIManager::GetUserData().keptSongs.size(), 1u) << "but its progress is kept aside";
  EXPECT_EQ(UIManager::GetUserData().keptSongs[0]->code, FlowContent::kFourth);
  // New audio is never played from the old cached copy, nor measured by the old tempo.
  EXPECT_FALSE(std::filesystem::exists(h.folder() / (std::string(FlowContent::kFirst) + ".mp3")));
  EXPECT_FALSE(engine::PlayerPrefs::HasKey(std::string("BPM_") + FlowContent::kFirst));
  EXPECT_TRUE(std::filesystem::exists(h.folder() / (std::string(FlowContent::kSecond) + ".mp3")));
  EXPECT_EQ(engine::PlayerPrefs::GetInt(std::string("BPM_") + FlowContent::kSecond), 120);
  EXPECT_EQ(UIManager::GetUserData().money, 90);

  struct Expect {
    const char* code;
    std::string name, urlAudio, updateTime;
    int64_t lastTick;
    int star, bestScore;
    UnlockType type;
    int price;
  };
  const Expect rows[] = {
      // Later on the server: name, address, time and beats follow it.
      {FlowContent::kFirst, "Alpha Beat (Remix)", a.urlAudio, a.updateTime, a.beat->list.back(), 2, 17,
       UnlockType::NONE, 0},
      // Earlier on the server: the saved name and address stay, and so do the beats that
      // belong to that audio.
      {FlowContent::kSecond, "Beta Bounce", base + FlowContent::AudioPath(FlowContent::kSecond),
       FlowContent::kUpdateTime, FlowContent::Beats().list.back(), 0, 0, UnlockType::NONE, 10},
      // A time that does not read as one: the server's record wins.
      {FlowContent::kThird, "Gamma Fixed", c.urlAudio, "soon", c.beat->list.back(), 1, 4, UnlockType::ADS, 20},
      // New to this player: locked by its place in the list.
      {"epsilon-echo", "Epsilon Echo", base + FlowContent::AudioPath("epsilon-echo"), FlowContent::kUpdateTime,
       FlowContent::Beats().list.back(), 0, 0, UnlockType::NONE, 30},
  };
  for (const Expect& e : rows) {
    SCOPED_TRACE(e.code);
    auto s = h.Song(e.code);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->name, e.name);
    EXPECT_EQ(s->urlAudio, e.urlAudio);
    EXPECT_EQ(s->updateTime, e.updateTime);
    ASSERT_TRUE(s->beat);
    EXPECT_EQ(s->beat->list.back(), e.lastTick);
    EXPECT_EQ(s->star, e.star);
    EXPECT_EQ(s->bestScore, e.bestScore);
    EXPECT_EQ(s->unlockType, e.type);
    EXPECT_EQ(s->unlockValue, e.price);
  }
  EXPECT_EQ(h.Song(FlowContent::kFirst)->detail, firstDetail) << "the detail is the player's copy";

  // And so it is stored.
  const tovo::UserData stored = h.Stored();
  ASSERT_EQ(stored.songList.size(), 5u);
  EXPECT_EQ(stored.songList[1]->name, "Alpha Beat (Remix)");
  EXPECT_EQ(stored.songList[1]->star, 2);
  EXPECT_EQ(stored.songList[2]->unlockType, UnlockType::NONE);
}

}  // namespace
}  // namespace flows
