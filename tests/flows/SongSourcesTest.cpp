// Where a song's audio comes from: the cache on a later play (offline too) or after a
// preview, the player's own file, an advert that unlocks it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "FlowContent.h"
#include "GameHarness.h"
#include "data/BundledContent.h"
#include "data/DemoSongs.h"
#include "gameplay/GameCore.h"
#include "platform/ads/ScriptedAdProvider.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/sound/SoundPlayer.h"
#include "platform/store/PlayerPrefs.h"
#include "ui/UIManager.h"
#include "ui/UISongView.h"

namespace flows {
namespace {

using tovo::UIManager;
using tovo::UIState;

GameHarness::Options Unsteered() {
  GameHarness::Options o;
  o.autoplay = false;
  return o;
}

int Count(const std::vector<std::string>& log, std::string_view prefix) {
  int n = 0;
  for (const auto& line : log) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

TEST(SongSourcesTest, CachedSongOpensOfflineWithoutDownloadOrNewTempo) {
  GameHarness h(Unsteered());
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
  h.ClaimDailyReward();
  ASSERT_TRUE(h.PlaySong(FlowContent::kFirst)) << h.Describe();
  const int tempo = engine::PlayerPrefs::GetInt(std::string("BPM_") + FlowContent::kFirst);
  ASSERT_GE(tempo, 1);
  ASSERT_EQ(Count(h.log(), "Matched BPM"), 1);
  ASSERT_TRUE(h.StartRun());
  ASSERT_TRUE(h.RunUntilState(UIState::GAMEOVER, 10.0));
  ASSERT_TRUE(h.TapGameOver("MenuButton"));
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));

  // Offline now: the cached copy opens, and the stored tempo is used as it is.
  h.SetOffline(true);
  const size_t textsBefore = h.loadingTexts().size();
  ASSERT_TRUE(h.PlaySong(FlowContent::kFirst)) << h.Describe();
  EXPECT_EQ(Count(h.log(), "Matched BPM"), 1) << "a song with a stored tempo is not analysed again";
  EXPECT_EQ(Count(h.log(), "Try again!!!"), 1) << "only the first play needed a second attempt";
  EXPECT_EQ(engine::PlayerPrefs::GetInt(std::string("BPM_") + FlowContent::kFirst), tempo);
  bool sawDownloadBelow45 = false, sawOpening = false;
  for (size_t i = textsBefore; i < h.loadingTexts().size(); ++i) {
    const auto& t = h.loadingTexts()[i];
    if (t.content == "Downloading...") sawDownloadBelow45 |= t.sub != "45%";
    if (t.content == "Opening...") sawOpening = true;
  }
  EXPECT_FALSE(sawDownloadBelow45) << "a cached song goes straight to 45 %";
  EXPECT_TRUE(sawOpening);
  EXPECT_GT(tovo::GameCore::AllBeats().size(), 2u);
}

TEST(SongSourcesTest, PreviewPlaysInTheMenuAndLeavesTheSongCached) {
  GameHarness h(Unsteered());
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
  h.ClaimDailyReward();
  engine::AudioSource* menuMusic = engine::SoundPlayer::instance->musicChannel();
  ASSERT_TRUE(menuMusic);
  ASSERT_EQ(menuMusic->clip(), engine::SoundPlayer::instance->defaultMusic.clip);

  tovo::UISongView* cell = h.SongCell(FlowContent::kFirst);
  ASSERT_TRUE(cell);
  ASSERT_TRUE(h.Tap(GameHarness::FindButton(cell->gameObject(), "MusicButton")));
  EXPECT_TRUE(h.Song(FlowContent::kFirst)->isMusicBackground);
  ASSERT_TRUE(h.RunUntil([&] { return menuMusic->clip() != engine::SoundPlayer::instance->defaultMusic.clip; }, 4.0))
      << h.Describe();
  EXPECT_TRUE(menuMusic->isPlaying());
  EXPECT_TRUE(std::filesystem::exists(h.folder() / (std::string(FlowContent::kFirst) + ".mp3")));

  const size_t textsBefore = h.loadingTexts().size();
  ASSERT_TRUE(h.PlaySong(FlowContent::kFirst)) << h.Describe();
  for (size_t i = textsBefore; i < h.loadingTexts().size(); ++i) {
    const auto& t = h.loadingTexts()[i];
    if (t.content == "Downloading...") {
      EXPECT_EQ(t.sub, "45%") << "the previewed song is already cached";
    }
  }
  EXPECT_FALSE(menuMusic->isPlaying()) << "the menu's music stops when the game begins";
}

// A song the player added from a music file: saved in the profile, listed after "Play My
// Song", opened from its path with only "Opening" on the panel.
class LocalSongTest : public ::testing::Test {
 protected:
  void AddLocalSong(const std::filesystem::path& path) {
    h.Launch();
    ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
    auto song = std::make_shared<tovo::SongData>();
    song->id = 100;
    song->code = "my-song";
    song->name = "My Song";
    song->detail = "From Local";
    song->urlAudio = path.string();
    song->isLocal = true;
    UIManager::GetUserData().songList.push_back(song);
    UIManager::GetUserData().Save();
    h.Relaunch();
    ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
    ASSERT_EQ(h.ListCodes().at(1), "my-song") << "local songs sit between \"Play My Song\" and the catalog";
    h.ClaimDailyReward();
  }
  GameHarness h{Unsteered()};
};

TEST_F(LocalSongTest, OpensFromItsFileAndFailsWhenItIsGone) {
  const std::filesystem::path dir = h.folder() / "Music";
  std::filesystem::create_directories(dir);
  const std::filesystem::path file = dir / "my-song.wav";
  std::ofstream(file, std::ios::binary) << FlowContent::Audio();
  AddLocalSong(file);
  if (HasFatalFailure()) return;

  ASSERT_TRUE(h.PlaySong("my-song")) << h.Describe();
  bool sawDownload = false, sawOpening = false;
  for (const auto& t : h.loadingTexts()) {
    sawDownload |= t.content == "Downloading...";
    sawOpening |= t.content == "Opening...";
  }
  EXPECT_FALSE(sawDownload);
  EXPECT_TRUE(sawOpening);
  EXPECT_GE(engine::PlayerPrefs::GetInt("BPM_my-song"), 1) << "a tempo is stored for it, as for every song";
  EXPECT_GT(tovo::GameCore::AllBeats().size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(file)) << "the player's file stays where it is";

  // The player deletes the file; the next try says so and the menu returns.
  ASSERT_TRUE(h.StartRun());
  ASSERT_TRUE(h.RunUntilState(UIState::GAMEOVER, 10.0));
  ASSERT_TRUE(h.TapGameOver("MenuButton"));
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
  std::filesystem::remove(file);
  ASSERT_TRUE(h.TapPlay("my-song"));
  ASSERT_EQ(h.State(), UIState::LOADINGGAME);
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 3.0)) << h.Describe();
  EXPECT_TRUE(h.Logged("Loading Game error: FileNotFound")) << h.Describe();
  EXPECT_EQ(h.Toast(), "An error occurred. Please try again!");
  EXPECT_EQ(h.LoadingContent(), "Failed...");
}

TEST(SongSourcesTest, AdvertLockedSongIsUnlockedByAnAdvertAndStarts) {
  GameHarness h(Unsteered());
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
  h.ClaimDailyReward();
  h.ads()->autoOutcome = engine::RewardedOutcome::Completed;
  ASSERT_TRUE(h.TapPlay(FlowContent::kThird));
  EXPECT_EQ(h.ads()->rewardedShows, 1);
  // The advert's outcome is handed out at the advert service's next look.
  ASSERT_TRUE(h.RunUntilState(UIState::LOADINGGAME, 3.0)) << h.Describe();
  EXPECT_EQ(h.Song(FlowContent::kThird)->unlockType, tovo::UnlockType::NONE);
  EXPECT_EQ(h.Stored().songList.at(3)->unlockType, tovo::UnlockType::NONE) << "starting a song saves the profile";
  ASSERT_TRUE(h.RunUntilState(UIState::PREPLAY, 10.0)) << h.Describe();
}

}  // namespace
}  // namespace flows

namespace flows {
namespace {

// An own song saved at id 11 by an older game, then a catalog that adds a song at id 11:
// after the merge each row has an id of its own, and each play button starts its own song.
TEST(SongRowsTest, AnOwnSongAndACatalogSongOnceSharingAnIdBothPlay) {
  GameHarness h;
  tovo::GameData catalog = FlowContent::Catalog(h.BaseUrl());
  h.ServeCatalog(catalog);
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
  const std::filesystem::path file = h.folder() / "Music" / "mine.wav";
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << FlowContent::Audio();
  auto own = std::make_shared<tovo::SongData>();
  own->id = 11;
  own->code = "mine";
  own->name = "Mine";
  own->detail = "From Local";
  own->urlAudio = file.string();
  own->isLocal = true;
  UIManager::GetUserData().songList.push_back(own);
  UIManager::GetUserData().Save();

  catalog.tracks.push_back(
      std::make_shared<tovo::SongData>(FlowContent::Song(11, "eleven", "Eleven", h.BaseUrl())));
  h.ServeCatalog(catalog);
  h.Relaunch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0)) << h.Describe();
  h.ClaimDailyReward();
  ASSERT_TRUE(h.Song("mine") && h.Song("eleven")) << ::testing::PrintToString(h.ListCodes()) << h.Describe();
  EXPECT_NE(h.Song("mine")->id, h.Song("eleven")->id);
  EXPECT_EQ(h.Song("eleven")->id, 11) << "the catalog song keeps its catalog id";

  for (const char* code : {"mine", "eleven"}) {
    SCOPED_TRACE(code);
    // A free song in either case: the catalog's fourth place is free.
    h.Song(code)->unlockType = tovo::UnlockType::NONE;
    ASSERT_TRUE(h.PlaySong(code)) << h.Describe();
    EXPECT_EQ(UIManager::CurrentSong(), h.Song(code));
    ASSERT_TRUE(h.StartRun() && h.Fall()) << h.Describe();
    ASSERT_TRUE(h.TapGameOver("MenuButton"));
    ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 3.0));
  }

  // Rows that still share an id (as if an older list were shown): each cell's button acts
  // on its own row, never on the first row with that id.
  // The own song comes first in the list, so a lookup by id would find it.
  h.Song("mine")->id = h.Song("eleven")->id;
  ASSERT_TRUE(h.PlaySong("eleven")) << h.Describe();
  EXPECT_EQ(UIManager::CurrentSong(), h.Song("eleven"));
}

}  // namespace
}  // namespace flows

namespace flows {
namespace {

// The demo songs installed with the game play from their installed copy, even where the
// catalog's address for them answers nothing: no download, no copy in the cache.
TEST(SongSourcesTest, ADemoSongPlaysFromTheInstalledCopyWithoutADownload) {
  GameHarness h(Unsteered());
  const std::filesystem::path share = h.folder() / "share";
  std::filesystem::create_directories(share / "audio");
  std::ofstream(share / "audio" / "neon-drive.ogg", std::ios::binary) << FlowContent::Audio();
  tovo::GameData catalog = FlowContent::Catalog(h.BaseUrl());
  tovo::SongData demo = FlowContent::Song(1, "neon-drive", "Neon Drive", h.BaseUrl(), tovo::DemoSongs::kUpdateTime);
  demo.urlAudio = GameHarness::RefusedUrl("/audio/neon-drive.ogg");
  catalog.tracks.push_back(std::make_shared<tovo::SongData>(demo));
  h.ServeCatalog(catalog);
  tovo::BundledContent::SetFolder(share);
  struct Reset {
    ~Reset() { tovo::BundledContent::SetFolder({}); }
  } reset;

  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
  h.ClaimDailyReward();
  ASSERT_TRUE(h.PlaySong("neon-drive")) << h.Describe();
  EXPECT_EQ(h.LogCount("Load file '" + (share / "audio" / "neon-drive.ogg").string() + "'"), 1);
  EXPECT_FALSE(std::filesystem::exists(h.folder() / "neon-drive.mp3")) << "nothing is downloaded or cached";
  EXPECT_TRUE(std::filesystem::exists(share / "audio" / "neon-drive.ogg"));
}

}  // namespace
}  // namespace flows
