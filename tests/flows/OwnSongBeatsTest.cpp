// The player's own songs play on their beats: a song added from a file is analysed on a
// worker while the list says "analysing…", its beats are kept under the file's content
// hash and read back at the next launch, and its level is built from them; the steady
// tempo stays for songs without a pulse and for players who choose it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "FlowContent.h"
#include "GameHarness.h"
#include "data/BeatsFile.h"
#include "data/ContentHash.h"
#include "data/DataHelper.h"
#include "data/GameSetting.h"
#include "data/OwnSongBeats.h"
#include "gameplay/GameCore.h"
#include "gameplay/PlayerManager.h"
#include "gameplay/SpectrumHelper.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/UIBase.h"
#include "ui/UILoading.h"
#include "ui/UIManager.h"
#include "ui/UIMainMenu.h"
#include "ui/UISettingManager.h"
#include "ui/UISongView.h"

namespace flows {
namespace {

namespace fs = std::filesystem;
using tovo::OwnSongBeats;
using tovo::UIState;

constexpr double kBpm = 120.0;
constexpr int kBeats = 24;
// Off the 10 ms grid of a typical onset envelope, so rounding shows.
constexpr double kLead = 0.3537;

double TrueBeatError(double songTime) {
  const double period = 60.0 / kBpm;
  const double k = std::clamp(std::round((songTime - kLead) / period), 0.0, static_cast<double>(kBeats));
  return std::fabs(songTime - (kLead + k * period));
}

class OwnSongBeatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    h.Launch();
    ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
    h.ClaimDailyReward();
  }
  void TearDown() override {
    if (h.running()) OwnSongBeats::Hold(false);
  }

  // A file handed over as the file picker hands one: the menu adds it to the list.
  std::string Add(const std::string& fileName, const std::string& bytes) {
    const fs::path dir = h.folder() / "Picked";
    fs::create_directories(dir);
    const fs::path path = dir / fileName;
    std::ofstream(path, std::ios::binary) << bytes;
    h.scene().mainMenu->PickerHelper_OnPickCompleted(path.string());
    return path.string();
  }
  bool AnalysisDone(const std::string& path, double seconds = 30.0) {
    return h.RunUntil([&] { return OwnSongBeats::StatusOf(path) != OwnSongBeats::Status::Analysing; }, seconds);
  }
  size_t LogCount(std::string_view text) const {
    return static_cast<size_t>(std::count_if(h.log().begin(), h.log().end(),
                                             [&](const std::string& l) { return l.find(text) != std::string::npos; }));
  }
  fs::path BeatsFileOf(const std::string& bytes) const {
    return tovo::BeatsFile::PathFor(h.folder() / "music", tovo::ContentHash::Of(
        {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
  }

  GameHarness h;
};

TEST_F(OwnSongBeatsTest, AddedSongIsAnalysedOnceAndEveryHopLandsOnATrueBeat) {
  const std::string song = FlowContent::Groove(kBpm, kBeats, kLead);
  OwnSongBeats::Hold(true);
  const std::string path = Add("groove_120.wav", song);
  tovo::UISongView* cell = h.SongCell("groove_120");
  ASSERT_TRUE(cell);
  ASSERT_TRUE(cell->statusTxt);
  EXPECT_TRUE(cell->statusTxt->gameObject()->activeSelf()) << "the list says the song is being analysed";
  EXPECT_EQ(cell->statusTxt->text(), "analysing\u2026");
  EXPECT_FALSE(cell->scorePanel->activeSelf());
  OwnSongBeats::Hold(false);
  ASSERT_TRUE(AnalysisDone(path)) << h.Describe();
  ASSERT_EQ(OwnSongBeats::StatusOf(path), OwnSongBeats::Status::Ready);
  h.Tick();
  EXPECT_FALSE(cell->statusTxt->gameObject()->activeSelf());
  EXPECT_TRUE(cell->scorePanel->activeSelf());
  EXPECT_TRUE(fs::exists(BeatsFileOf(song))) << "kept under the hash of the file's bytes";
  EXPECT_EQ(LogCount("Beats of 'groove_120.wav': "), 1u);

  ASSERT_TRUE(h.PlaySong("groove_120")) << h.Describe();
  EXPECT_EQ(LogCount("Loading game: 'groove_120' plays on its"), 1u) << h.Describe();
  const auto& level = tovo::GameCore::AllBeats();
  ASSERT_GT(level.size(), static_cast<size_t>(kBeats));

  // Where each loop starts in song time: the song starts again at each loop's end tile.
  std::vector<float> loopStart = {0.0f};
  for (const auto& tile : level) {
    if (tile->isEnd) loopStart.push_back(tile->atTime);
  }
  // At each landing: how far the tile's time in the song is from a true beat, and how far
  // the music's play position is from where the ball is in the song.
  int lastIndex = -1, hops = 0;
  double worstBeat = 0, worstSync = 0;
  h.SetFrameHook([&] {
    tovo::PlayerManager* ball = h.player();
    tovo::SpectrumHelper* music = tovo::SpectrumHelper::instance;
    if (h.State() != UIState::PLAY || !ball || !music) return;
    const int index = ball->currentIndex;
    if (index == lastIndex) return;
    lastIndex = index;
    if (index < 2 || index > static_cast<int>(level.size())) return;
    const tovo::MapState& tile = *level[static_cast<size_t>(index - 1)];
    const size_t loop = static_cast<size_t>(tile.loop);
    const double inSong = tile.atTime - loopStart[std::min(loop, loopStart.size() - 1)];
    worstBeat = std::max(worstBeat, TrueBeatError(inSong));
    const size_t playing = tile.isEnd ? loop + 1 : loop;
    // After the frame: the music has been mixed for it, and the ball has flown its share.
    const double inSongNow = tile.atTime - loopStart[std::min(playing, loopStart.size() - 1)] + ball->jumpElapsed;
    worstSync = std::max(worstSync, std::fabs(music->Current().time() - inSongNow));
    ++hops;
  });
  ASSERT_TRUE(h.RunUntilState(UIState::PLAY, 3.0)) << h.Describe();
  ASSERT_TRUE(h.RunUntilState(UIState::GAMEOVER, 120.0)) << h.Describe();
  h.SetFrameHook(nullptr);
  std::printf("own song at %.0f bpm: %d hops, tile vs true beat max %.2f ms, music vs ball max %.2f ms\n", kBpm, hops,
              worstBeat * 1000, worstSync * 1000);
  EXPECT_GE(hops, static_cast<int>(level.size()) - 2) << "the autoplay finished the level";
  EXPECT_LT(worstBeat + worstSync, 0.020) << "every hop lands within 20 ms of a true beat";

  // The next launch reads the beats back instead of analysing the song again.
  h.Relaunch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
  ASSERT_TRUE(AnalysisDone(path));
  EXPECT_EQ(OwnSongBeats::StatusOf(path), OwnSongBeats::Status::Ready);
  EXPECT_EQ(LogCount("Beats of 'groove_120.wav': "), 1u) << h.Describe();

  // A damaged beats file is analysed again, with a line in the log, and written anew.
  std::ofstream(BeatsFileOf(song), std::ios::trunc) << R"({"version":1,"bpm":120,"confidence":0.9,"beats":[1,0.5]})";
  h.Relaunch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
  ASSERT_TRUE(AnalysisDone(path));
  EXPECT_TRUE(h.Logged("Beats of 'groove_120.wav' are damaged (its beat times are damaged); analysing the song again"))
      << h.Describe();
  EXPECT_EQ(OwnSongBeats::StatusOf(path), OwnSongBeats::Status::Ready);
  std::string error;
  EXPECT_TRUE(tovo::BeatsFile::Read(BeatsFileOf(song), error)) << error;
}

TEST_F(OwnSongBeatsTest, EveryTileOfALevelStandsOnATrueBeatWhateverTheFilesRateAndChannels) {
  struct Case {
    const char* code;
    int channels, rate;
    double lead;
  } cases[] = {
      {"mono_48k", 1, 48000, 1.0137},
      {"stereo_22k", 2, 22050, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const std::string path =
        Add(std::string(c.code) + ".wav", FlowContent::Groove(kBpm, kBeats, c.lead, c.channels, c.rate));
    ASSERT_TRUE(AnalysisDone(path));
    ASSERT_TRUE(h.PlaySong(c.code)) << h.Describe();
    ASSERT_TRUE(tovo::GameCore::instance->foundBeats) << h.Describe();
    float loopStart = 0;
    double worst = 0;
    const double period = 60.0 / kBpm;
    for (const auto& tile : tovo::GameCore::AllBeats()) {
      if (tile->index == 0) continue;
      const double inSong = tile->atTime - loopStart;
      const double k = std::clamp(std::round((inSong - c.lead) / period), 0.0, static_cast<double>(kBeats));
      worst = std::max(worst, std::fabs(inSong - (c.lead + k * period)));
      if (tile->isEnd) loopStart = tile->atTime;
    }
    EXPECT_LT(worst, 0.020);
    std::printf("%s: every tile within %.2f ms of a true beat\n", c.code, worst * 1000);
    ASSERT_TRUE(h.RunUntilState(UIState::PLAY, 3.0));
    ASSERT_TRUE(h.Fall());
    ASSERT_TRUE(h.TapGameOver("MenuButton")) << h.Describe();
    ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 3.0));
    h.SetSteering(true);
  }
}

TEST_F(OwnSongBeatsTest, SongPlayedBeforeItsAnalysisEndsWaitsForItWithTheDiscTurning) {
  OwnSongBeats::Hold(true);
  const std::string path = Add("early.wav", FlowContent::Groove(kBpm, kBeats, kLead));
  ASSERT_TRUE(h.TapPlay("early")) << h.Describe();
  ASSERT_TRUE(h.RunUntil([&] { return h.LoadingContent() == "Analysing..."; }, 5.0)) << h.Describe();
  engine::Transform* disc = tovo::UIManager::instance->uiLoading->discRect->transform();
  const float before = disc->localEulerAngles().z;
  h.RunFor(3.0);
  EXPECT_EQ(h.State(), UIState::LOADINGGAME) << "the level waits for the beats";
  EXPECT_EQ(h.LoadingContent(), "Analysing...");
  EXPECT_NE(disc->localEulerAngles().z, before) << "the loading panel keeps moving meanwhile";
  OwnSongBeats::Hold(false);
  ASSERT_TRUE(h.RunUntilState(UIState::PREPLAY, 30.0)) << h.Describe();
  EXPECT_EQ(LogCount("Loading game: 'early' plays on its"), 1u) << h.Describe();
  ASSERT_TRUE(tovo::GameCore::instance->foundBeats);
}

TEST_F(OwnSongBeatsTest, SteadyTempoChoiceAndSongsWithoutAPulsePlayOnTheirTempo) {
  struct Case {
    const char* name;
    bool steadyTempo;
    std::string bytes;
    const char* log;
  } cases[] = {
      {"chosen", true, FlowContent::Groove(kBpm, kBeats, kLead), nullptr},
      {"silent", false, FlowContent::Silence(8.0), "has no steady pulse"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    h.SetSteering(true);
    if (c.steadyTempo != !tovo::GameSetting::IsOwnSongsOnBeats()) {
      // The player opens the settings and taps the "Own songs" row.
      tovo::UIManager::instance->BtnSetting_OnClick();
      h.Tick();
      auto* settings = tovo::UIManager::instance->uiSetting->gameObject()->GetComponent<tovo::UISettingManager>();
      ASSERT_TRUE(settings);
      settings->CellButtonReceiveClicked(6);
      settings->CloseBtn_OnClick();
      h.Tick();
    }
    EXPECT_EQ(tovo::GameSetting::GetOwnSongsString(), c.steadyTempo ? "Steady tempo" : "Beats");
    EXPECT_EQ(engine::PlayerPrefs::GetInt("ownSongs", 1), c.steadyTempo ? 0 : 1) << "kept in the settings store";
    const std::string path = Add(std::string(c.name) + ".wav", c.bytes);
    ASSERT_TRUE(AnalysisDone(path));
    ASSERT_TRUE(h.PlaySong(c.name)) << h.Describe();
    EXPECT_FALSE(tovo::GameCore::instance->foundBeats);
    if (c.log) {
      EXPECT_GT(LogCount(c.log), 0u) << h.Describe();
    }
    // The level is the tempo timeline, exactly as before beats were found.
    float minNote = 0;
    const std::vector<float> timeline =
        tovo::DataHelper::BpmToList(engine::PlayerPrefs::GetInt(std::string("BPM_") + c.name), minNote);
    const auto& level = tovo::GameCore::AllBeats();
    ASSERT_GE(level.size(), 3u);
    EXPECT_FLOAT_EQ(level[1]->atTime, timeline[1]);
    EXPECT_FLOAT_EQ(level[2]->atTime, timeline[2]);
    ASSERT_TRUE(h.RunUntilState(UIState::PLAY, 3.0)) << h.Describe();
    ASSERT_TRUE(h.Fall());
    ASSERT_TRUE(h.TapGameOver("MenuButton")) << h.Describe();
    ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 3.0));
  }
}

}  // namespace
}  // namespace flows
