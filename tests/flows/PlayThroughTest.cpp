// One song from the menu to game over and back: download, level, autoplay, continues by
// advert and by coins, a restart, the menu, and a relaunch that finds the results kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "FlowContent.h"
#include "GameHarness.h"
#include "gameplay/GameCore.h"
#include "gameplay/PlayerManager.h"
#include "gameplay/SpectrumHelper.h"
#include "platform/ads/ScriptedAdProvider.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/GameObject.h"
#include "platform/sound/SoundPlayer.h"
#include "platform/store/PlayerPrefs.h"
#include "ui/UIGameOver.h"
#include "ui/UIMainMenu.h"
#include "ui/UIManager.h"

namespace flows {
namespace {

using tovo::UIManager;
using tovo::UIState;

// The loading panel's progress as the player saw it: "Downloading..." counting up to 45 %,
// then "Opening..." from 45 % to 60 %.
void ExpectDownloadThenOpen(const std::vector<GameHarness::LoadingText>& texts) {
  // regex_match needs the whole text to fit, so "7%" passes while "7 %" and an empty text fail.
  // That also protects std::stoi below, which throws when no digits lead the text and otherwise
  // stops at the percent sign.
  const std::regex percent(R"(\d+%)");
  // The first two are positions in texts, the third is a percentage. In each, -1 means nothing
  // seen yet, and it lies below 0 so that a first "0%" passes the counting-up check.
  int lastDownload = -1, firstOpen = -1, lastPercent = -1;
  for (size_t i = 0; i < texts.size(); ++i) {
    const auto& t = texts[i];
    if (t.content != "Downloading..." && t.content != "Opening...") continue;
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(std::regex_match(t.sub, percent)) << "'" << t.sub << "'";
    const int p = std::stoi(t.sub);
    if (t.content == "Downloading...") {
      EXPECT_LE(p, 45);
      EXPECT_EQ(firstOpen, -1) << "no download after opening began";
      lastDownload = static_cast<int>(i);
    } else {
      EXPECT_GE(p, 45);
      EXPECT_LE(p, 60);
      // The first "Opening..." is kept, whereas lastDownload is overwritten each time, so
      // comparing the two proves the order. Downloading 0%, Downloading 45%, Opening 45%, Opening
      // 60% gives lastDownload 1, firstOpen 2 and lastPercent 60.
      if (firstOpen < 0) firstOpen = static_cast<int>(i);
    }
    EXPECT_GE(p, lastPercent) << "the percentage only counts up";
    lastPercent = p;
  }
  EXPECT_GE(lastDownload, 0) << "a song not cached shows Downloading";
  EXPECT_GT(firstOpen, lastDownload);
  EXPECT_EQ(lastPercent, 60);
}

// Each stage starts from what the stage before it left behind, and locals such as score1,
// songStars and moneyBefore carry the expectations forward. Stages therefore can't be reordered or
// removed without reworking the sums after them.
TEST(PlayThroughTest, SongFromTheMenuToGameOverContinuesRestartAndBackWithResultsKept) {
  GameHarness h;
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0)) << h.Describe();
  // A first launch opens the daily reward over the menu; the player takes its coins.
  const int daily = h.ClaimDailyReward();
  EXPECT_EQ(daily, 20);

  // --- first play: download, open, tempo, level ---
  const char* code = FlowContent::kFirst;
  ASSERT_TRUE(h.TapPlay(code)) << h.Describe();
  EXPECT_EQ(h.State(), UIState::LOADINGGAME);
  ASSERT_EQ(UIManager::CurrentSong(), h.Song(code));
  ASSERT_TRUE(h.RunUntilState(UIState::PREPLAY, 15.0)) << h.Describe();
  ExpectDownloadThenOpen(h.loadingTexts());
  EXPECT_TRUE(std::filesystem::exists(h.folder() / (std::string(code) + ".mp3"))) << "the download is cached";
  EXPECT_GE(engine::PlayerPrefs::GetInt(std::string("BPM_") + code), 1) << "a tempo is stored on the first play";
  EXPECT_EQ(UIManager::Score(), 0);

  // --- run 1: the driver plays past the first star checkpoint, then lets the ball fall ---
  ASSERT_TRUE(h.RunUntilState(UIState::PLAY, 3.0)) << "the driver's first touch starts the run";
  tovo::PlayerManager* ball = h.player();
  ASSERT_TRUE(ball);
  tovo::SpectrumHelper* music = tovo::SpectrumHelper::instance;
  ASSERT_TRUE(music);
  // Passing a checkpoint earns the star that the later coin reward is paid for.
  ASSERT_TRUE(h.RunUntil([ball] { return ball->currentCheckpoint >= 1 && ball->currentIndex >= 5; }, 10.0))
      << h.Describe();
  EXPECT_TRUE(music->Current().isPlaying()) << "the song plays during the run";
  ASSERT_TRUE(h.Fall()) << h.Describe();
  EXPECT_FALSE(music->Current().isPlaying()) << "game over stops the song";
  auto song = h.Song(code);
  const int score1 = UIManager::Score();
  // currentIndex is the tile the ball is heading for. If it is 7 at the fall, tiles 0 to 6 were
  // landed on, the score is 7 and lastLanded is 6.
  const int lastLanded = ball->currentIndex - 1;
  EXPECT_EQ(score1, ball->currentIndex) << "a point for every tile landed on, the start tile too";
  EXPECT_EQ(song->star, ball->currentCheckpoint);
  ASSERT_GE(song->star, 1);
  ASSERT_LE(song->star, 2) << "the continue is offered";
  EXPECT_EQ(song->bestScore, score1);
  EXPECT_EQ(tovo::GameCore::runStar, song->star);
  // Position 1 in the stored list is this song, which the code comparison near the end of the test
  // confirms.
  EXPECT_EQ(h.Stored().songList.at(1)->star, song->star) << "a run's results are stored at its game over";
  EXPECT_EQ(h.Stored().songList.at(1)->bestScore, score1);

  // --- continue by a completed advert: from the last tile landed on, the score kept ---
  h.ads()->autoOutcome = engine::RewardedOutcome::Completed;
  ASSERT_TRUE(h.TapGameOver("AdsButton"));
  EXPECT_EQ(h.ads()->rewardedShows, 1);
  ASSERT_TRUE(h.RunUntilState(UIState::REBORN, 3.0)) << h.Describe();
  ASSERT_TRUE(h.RunUntilState(UIState::PREPLAY, 4.0)) << h.Describe();
  EXPECT_EQ(UIManager::Score(), score1) << "a continue keeps the score";
  EXPECT_EQ(ball->currentIndex, lastLanded);
  ASSERT_TRUE(h.StartRun()) << h.Describe();
  ASSERT_TRUE(h.RunUntilState(UIState::GAMEOVER, 10.0)) << "unsteered, the ball falls again" << h.Describe();
  const int score2 = UIManager::Score();
  // Only a lower bound: the continue put the ball back on a tile already counted while keeping the
  // score, so score and currentIndex need not match in this run.
  EXPECT_GE(score2, score1);
  EXPECT_EQ(song->bestScore, score2);
  ASSERT_GE(song->star, 1);

  // --- the continue offer runs out; coins for the stars by an advert ---
  const int starsNow = tovo::GameCore::runStar;
  const int songStars = song->star;
  EXPECT_EQ(songStars, std::max(starsNow, tovo::GameCore::runStar));
  ASSERT_TRUE(h.TapGameOver("RewardButton"));
  // Ten coins for each star on top of the daily 20: one star makes 30, two make 40. The advert
  // continue cost no coins, so the sum holds. The payment follows the advert's outcome, hence the
  // wait.
  ASSERT_TRUE(h.RunUntil([&] { return UIManager::GetUserData().money == daily + starsNow * 10; }, 3.0))
      << "money " << UIManager::GetUserData().money << " stars " << starsNow << h.Describe();
  EXPECT_EQ(h.Stored().money, daily + starsNow * 10) << "the reward's coins are stored when paid";

  // --- restart: the score starts again at 0 ---
  ASSERT_TRUE(h.TapGameOver("RestartButton"));
  EXPECT_EQ(h.State(), UIState::RESTART);
  EXPECT_EQ(UIManager::Score(), 0) << "a restart resets the score";
  ASSERT_TRUE(h.RunUntilState(UIState::PREPLAY, 4.0)) << h.Describe();
  EXPECT_EQ(ball->currentIndex, 0) << "a restart starts from the first tile";
  ASSERT_TRUE(h.StartRun()) << h.Describe();
  ASSERT_TRUE(h.RunUntilState(UIState::GAMEOVER, 10.0)) << h.Describe();
  const int score3 = UIManager::Score();
  // Equality holds again because this run began at tile 0 with a score of 0.
  EXPECT_EQ(score3, ball->currentIndex);
  EXPECT_EQ(tovo::GameCore::runStar, ball->currentCheckpoint) << "the game-over screen has this run's stars";
  // The run's stars and the song's stars part ways here: with 2 stars kept and a run that earns
  // none, runStar is 0 while song->star stays 2.
  EXPECT_EQ(song->star, std::max(songStars, ball->currentCheckpoint)) << "the song keeps its most stars";
  const int best = std::max(score2, score3);
  EXPECT_EQ(song->bestScore, best) << "the best score only grows";
  // The coin continue below needs an offer on the screen, which goes with fewer than three stars.
  ASSERT_LE(tovo::GameCore::runStar, 2);

  // --- continue by coins ---
  const int moneyBefore = UIManager::GetUserData().money;
  ASSERT_GE(moneyBefore, 10);
  ASSERT_TRUE(h.TapGameOver("CoinButton"));
  // Coins are taken by the tap itself, so REBORN is expected at once, where the advert continue
  // had to be waited for.
  EXPECT_EQ(h.State(), UIState::REBORN);
  EXPECT_EQ(UIManager::GetUserData().money, moneyBefore - 10);
  ASSERT_TRUE(h.RunUntilState(UIState::PREPLAY, 4.0)) << h.Describe();
  EXPECT_EQ(UIManager::Score(), score3);
  ASSERT_TRUE(h.StartRun()) << h.Describe();
  ASSERT_TRUE(h.RunUntilState(UIState::GAMEOVER, 10.0)) << h.Describe();

  // --- back to the menu: stars, best score and coins are stored ---
  ASSERT_TRUE(h.TapGameOver("MenuButton"));
  EXPECT_EQ(h.State(), UIState::INIT);
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0)) << h.Describe();
  h.RunFor(0.1);
  EXPECT_TRUE(h.scene().mainMenu->gameObject()->activeInHierarchy());
  EXPECT_FALSE(h.scene().gameOver->gameObject()->activeInHierarchy());
  EXPECT_TRUE(song->isMusicBackground) << "the menu plays the song just played";
  engine::AudioSource* menuMusic = engine::SoundPlayer::instance->musicChannel();
  ASSERT_TRUE(menuMusic);
  // The menu must hold the very clip the run used, not merely some music that is playing.
  EXPECT_EQ(menuMusic->clip(), music->audioClip);
  EXPECT_TRUE(menuMusic->isPlaying());
  const int finalStars = song->star;
  tovo::UserData stored = h.Stored();
  EXPECT_EQ(stored.money, moneyBefore - 10);
  ASSERT_EQ(stored.songList.at(1)->code, code);
  EXPECT_EQ(stored.songList.at(1)->star, finalStars);
  EXPECT_EQ(stored.songList.at(1)->bestScore, song->bestScore);
  // The coin continue may have raised the score past best, so best is only the floor here.
  EXPECT_GE(song->bestScore, best);

  // --- a relaunch finds them ---
  h.Relaunch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0)) << h.Describe();
  EXPECT_EQ(UIManager::GetUserData().money, moneyBefore - 10);
  // Looked up afresh in the list the relaunch loaded, then compared with the stars and score known
  // before it.
  auto again = h.Song(code);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->star, finalStars);
  EXPECT_EQ(again->bestScore, song->bestScore);
  EXPECT_EQ(again->unlockType, tovo::UnlockType::NONE);
  EXPECT_FALSE(again->isMusicBackground) << "after a merge the menu starts with the default music";
  // The channel is asked for again, since menuMusic was obtained before the relaunch.
  EXPECT_EQ(engine::SoundPlayer::instance->musicChannel()->clip(), engine::SoundPlayer::instance->defaultMusic.clip);
}

}  // namespace
}  // namespace flows
