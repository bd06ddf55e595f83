#include <memory>
#include <vector>

#include "GameplayFixture.h"
#include "gameplay/PlaneScript.h"
#include "gameplay/SpriteHelper.h"
#include "platform/render/SpriteRenderer.h"

namespace gameplaytest {
namespace {

using tovo::PlayerManager;
using tovo::PlayerState;

class GameCoreTest : public GameplayFixture {};

TEST_F(GameCoreTest, InitGameBuildsFiveLoopsAndReportsReadyAfterItsTwoWaits) {
  LogLines log;
  auto song = TickSong("ticks", 20, 0.5);
  UIManager::SetCurrentSong(song);
  SetClip(11);
  int result = -1;
  const double start = engine.time().time;
  runner->StartCoroutine(GameCore::InitGame(true, song, [&result](bool ok) { result = ok; }));
  EXPECT_EQ(core->gameState, GameState::Init);
  EXPECT_EQ(core->allBeats.size(), 1u + 5 * 19);  // the start tile, then 19 tiles a loop
  RunUntil([&] { return result >= 0; });
  EXPECT_EQ(result, 1);
  EXPECT_NEAR(engine.time().time - start, 1.0, 1.5 / 60);
  EXPECT_TRUE(log.Contains("startTime: 50"));
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(spectrum->audioSource[i]->isPlaying());
}

TEST_F(GameCoreTest, ASongWithoutItsClipIsRefusedAfterASecond) {
  auto song = TickSong("ticks", 20, 0.5);
  int result = -1;
  const double start = engine.time().time;
  runner->StartCoroutine(GameCore::InitGame(true, song, [&result](bool ok) { result = ok; }));
  RunUntil([&] { return result >= 0; });
  EXPECT_EQ(result, 0);
  EXPECT_NEAR(engine.time().time - start, 1.0, 1.5 / 60);
}

// No tick 0.2 s after the start, no ticks at all, a tempo over a clip of no length:
// nothing to hop on, so the song is refused rather than armed with a lone start tile.
TEST_F(GameCoreTest, ASongWhoseTimelineComesOutEmptyIsRefused) {
  auto tooEarly = TickSong("early", 1, 0.1);
  auto noTicks = TickSong("none", 0, 0.5);
  auto tempo = std::make_shared<tovo::SongData>();
  tempo->code = "tempo";
  engine::PlayerPrefs::SetInt("BPM_tempo", 120);
  for (auto song : {tooEarly, noTicks, tempo}) {
    SetClip(song == tempo ? 0.0005 : 10);
    LogLines log;
    EXPECT_FALSE(Init(true, song)) << song->code;
    EXPECT_EQ(core->allBeats.size(), 1u) << song->code;
  }
}

TEST_F(GameCoreTest, ASongWithoutBeatDataIsLaidOutFromItsStoredTempo) {
  auto song = std::make_shared<tovo::SongData>();
  song->code = "mine";
  engine::PlayerPrefs::SetInt("BPM_mine", 120);
  SetClip(10);
  ASSERT_TRUE(Init(true, song));
  // The tempo's timeline of a 10 s clip has 13 times: 12 tiles a loop, too few to skip a beat.
  EXPECT_EQ(core->allBeats.size(), 1u + 5 * 12);
  EXPECT_FLOAT_EQ(core->allBeats[1]->atTime, 0.9583333f);
}

struct TouchCase {
  GameState state;
  bool starts;
};

class TouchTable : public GameCoreTest, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(TouchTable, OnlyARunWaitingForItsFirstTouchTakesIt) {
  SetClip(5);
  HandLevel({2, 2, 2});
  ArmHandLevel();
  Step(10);
  core->gameState = GetParam().state;
  Press();
  Step();
  EXPECT_EQ(UIManager::State() == UIState::PLAY, GetParam().starts);
  EXPECT_EQ(player->currentIndex, GetParam().starts ? 1 : 0);
  EXPECT_EQ(spectrum->Current().isPlaying(), GetParam().starts);
}

INSTANTIATE_TEST_SUITE_P(States, TouchTable,
                         ::testing::Values(TouchCase{GameState::Init, false}, TouchCase{GameState::Prepare, true},
                                           TouchCase{GameState::WaitingMusic, false},
                                           TouchCase{GameState::Playing, false}, TouchCase{GameState::Paused, false},
                                           TouchCase{GameState::GameOver, false}));

TEST_F(GameCoreTest, TheControllerReactsToTheScreenStateItCaresAbout) {
  HandLevel({2, 2, 2});
  GameCore::rebornIndex = 2;
  UIManager::SetState(UIState::RESTART);
  EXPECT_EQ(GameCore::rebornIndex, 0);

  UIManager::SetState(UIState::PREPLAY);
  EXPECT_EQ(core->gameState, GameState::Prepare);
  EXPECT_TRUE(core->gameCamera->activeSelf());

  for (UIState quiet : {UIState::NONE, UIState::INIT, UIState::LOADINGGAME, UIState::PREGAMEOVER,
                        UIState::COMPLETE, UIState::REBORN}) {
    UIManager::SetState(quiet);
    EXPECT_EQ(core->gameState, GameState::Prepare) << tovo::ToString(quiet);
    EXPECT_EQ(core->allBeats.size(), 3u) << tovo::ToString(quiet);
  }

  UIManager::SetState(UIState::PLAY);
  EXPECT_EQ(core->gameState, GameState::Playing);
  EXPECT_EQ(player->currentIndex, 1);

  // A pause holds the run; coming back from it goes on mid-hop instead of taking off again.
  UIManager::SetState(UIState::PAUSE);
  EXPECT_EQ(core->gameState, GameState::Paused);
  UIManager::SetState(UIState::PLAY);
  EXPECT_EQ(core->gameState, GameState::Playing);
  EXPECT_EQ(player->currentIndex, 1);

  UIManager::SetState(UIState::GAMEOVER);
  EXPECT_EQ(core->gameState, GameState::GameOver);

  GameCore::rebornIndex = 2;
  UIManager::SetState(UIState::IDLE);
  EXPECT_EQ(GameCore::rebornIndex, 0);
  EXPECT_EQ(core->allBeats.size(), 1u);  // a lone start tile
  EXPECT_FALSE(core->gameCamera->activeSelf());
}

struct DeathCase {
  bool completed;
  int loop, checkpoint;
  int starBefore, bestBefore, score;
  int runStar, star, bestAfter;
};

class DeathTable : public GameCoreTest, public ::testing::WithParamInterface<DeathCase> {};

// The run's own stars go to the game-over screen; the song keeps the best of all runs.
TEST_P(DeathTable, ADeathKeepsTheRunsStarsAndTheSongsBest) {
  const DeathCase c = GetParam();
  auto song = std::make_shared<tovo::SongData>();
  song->star = c.starBefore;
  song->bestScore = c.bestBefore;
  UIManager::SetCurrentSong(song);
  for (int i = 0; i < c.score; ++i) hud->SetScore(false);
  player->currentLoop = c.loop;
  player->currentCheckpoint = c.checkpoint;
  PlayerManager::OnPlayerDead.Raise(c.completed);
  EXPECT_EQ(GameCore::runStar, c.runStar);
  EXPECT_EQ(song->star, c.star);
  EXPECT_EQ(song->bestScore, c.bestAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DeathTable,
    ::testing::Values(DeathCase{false, 0, 1, 2, 10, 25, 1, 2, 25},    // one star after two: the two stay
                      DeathCase{false, 0, 1, 0, 40, 25, 1, 1, 40},    // a worse score leaves the best
                      DeathCase{false, 0, 0, 0, 0, 3, 0, 0, 3},       // died before the first star
                      DeathCase{false, 0, 3, 2, 10, 90, 3, 3, 90},
                      DeathCase{false, 1, 1, 2, 10, 200, 3, 3, 200},  // a star of the second loop; its score counts
                      DeathCase{true, 0, 3, 3, 10, 500, 3, 3, 500},   // the level completed: its score counts
                      DeathCase{true, 4, 3, 3, 600, 500, 3, 3, 600},
                      DeathCase{false, 2, 0, 3, 900, 12, 3, 3, 900}));  // a short run after a finished one

TEST_F(GameCoreTest, RestartAndContinueReplayTheSameLevelAndANewSongRebuildsIt) {
  auto song = TickSong("ticks", 20, 0.5);
  ASSERT_TRUE(Arm(song, 11));
  std::vector<const MapState*> level;
  for (auto& t : core->allBeats) level.push_back(t.get());
  const float lane7 = static_cast<float>(core->allBeats[7]->lane);

  GameCore::TouchHandle({});
  RunFor(2.0);
  player->Die(false);
  ASSERT_TRUE(Replay(false));
  EXPECT_EQ(GameCore::rebornIndex, 0);
  ASSERT_EQ(core->allBeats.size(), level.size());
  for (size_t i = 0; i < level.size(); ++i) ASSERT_EQ(core->allBeats[i].get(), level[i]) << i;
  EXPECT_EQ(static_cast<float>(core->allBeats[7]->lane), lane7);

  GameCore::TouchHandle({});
  GameCore::IsDebug = true;
  RunFor(3.1);
  GameCore::IsDebug = false;
  player->Die(false);
  const int from = GameCore::rebornIndex;
  EXPECT_GE(from, 4);
  ASSERT_TRUE(Replay(true));
  EXPECT_EQ(GameCore::rebornIndex, from);
  for (size_t i = 0; i < level.size(); ++i) ASSERT_EQ(core->allBeats[i].get(), level[i]) << i;
  EXPECT_EQ(core->allBeats[from]->lane, 2);  // the restart tile is re-centred and still
  EXPECT_EQ(core->allBeats[from]->pointX, 0.0f);
  EXPECT_FLOAT_EQ(player->transform()->localPosition().z, core->allBeats[from]->pointZ);

  // Back to the menu and another song: built from scratch.
  UIManager::SetState(UIState::INIT);
  UIManager::SetState(UIState::IDLE);
  ASSERT_TRUE(Arm(TickSong("other", 30, 0.4), 13));
  EXPECT_EQ(core->allBeats.size(), 5u * 29 + 1 - 0);
}

// A continue resumes on the tile last landed on, which scored when it was landed on
// before the fall; and it re-centres that tile only for itself: a restart plays the
// level as it was built.
TEST_F(GameCoreTest, AContinueDoesNotScoreItsFirstTileAgainAndARestartPlaysTheLevelAsBuilt) {
  auto song = TickSong("ticks", 20, 0.5);
  ASSERT_TRUE(Arm(song, 11));
  struct Laid {
    int lane;
    float pointX, speedMove;
  };
  std::vector<Laid> built;
  for (auto& t : core->allBeats) built.push_back({t->lane, t->pointX, t->speedMove});

  Step(20);  // the tiles ahead are out, the start tile too
  GameCore::TouchHandle({});
  GameCore::IsDebug = true;
  RunFor(3.1);
  GameCore::IsDebug = false;
  player->Die(false);
  const int from = GameCore::rebornIndex;
  ASSERT_GE(from, 4);
  const int score = UIManager::GetScore();
  EXPECT_EQ(score, from + 1);  // the start tile and every one up to `from`

  ASSERT_TRUE(Replay(true));
  GameCore::TouchHandle({});  // lands on tile `from` again
  RunFor(0.3);
  EXPECT_EQ(UIManager::GetScore(), score);
  GameCore::IsDebug = true;
  RunUntil([&] { return player->currentIndex > from + 1; }, 2);
  GameCore::IsDebug = false;
  EXPECT_EQ(UIManager::GetScore(), score + 1);
  player->Die(false);

  ASSERT_TRUE(Replay(false));
  ASSERT_EQ(core->allBeats.size(), built.size());
  for (size_t i = 0; i < built.size(); ++i) {
    EXPECT_EQ(core->allBeats[i]->lane, built[i].lane) << i;
    EXPECT_EQ(core->allBeats[i]->pointX, built[i].pointX) << i;
    EXPECT_EQ(core->allBeats[i]->speedMove, built[i].speedMove) << i;
  }
}

// A continue in a later loop: the song restarts at every loop's end, so the music starts
// at the tile's time within its own loop, at that loop's speed, and the ball hops at it.
TEST_F(GameCoreTest, AContinueInALaterLoopPlaysThatLoopsPartOfTheSongAtItsSpeed) {
  auto song = TickSong("ticks", 20, 0.5);
  ASSERT_TRUE(Arm(song, 11));
  struct Case {
    int loop, position;
  };
  for (Case c : {Case{0, 6}, Case{1, 3}, Case{2, 10}, Case{4, 15}}) {
    int index = -1;
    for (auto& t : core->allBeats) {
      if (t->loop == c.loop && !t->isEnd && t->index > 0 &&
          std::fabs(t->atTime - c.loop * 10.0f - 0.5f * (c.position + 1)) < 1e-3f)
        index = t->index;
    }
    ASSERT_GE(index, 1) << c.loop;
    player->Die(false);
    GameCore::rebornIndex = index;
    ASSERT_TRUE(Replay(true));
    GameCore::TouchHandle({});
    const float speed = 1.0f + 0.1f * static_cast<float>(c.loop);
    EXPECT_NEAR(spectrum->Current().time(), 0.5 * (c.position + 1), 1e-3) << c.loop;
    EXPECT_FLOAT_EQ(spectrum->Current().pitch(), speed) << c.loop;
    EXPECT_FLOAT_EQ(player->offsetSpeed, speed) << c.loop;
    EXPECT_LE(spectrum->Current().time(), spectrum->audioClip->length());
  }
}

TEST_F(GameCoreTest, AContinueFromTheStartTilePlaysTheSongFromTheTop) {
  ASSERT_TRUE(Arm(TickSong("ticks", 20, 0.5), 11));
  GameCore::TouchHandle({});
  RunFor(0.3);
  player->Die(false);
  GameCore::rebornIndex = 0;
  ASSERT_TRUE(Replay(true));
  GameCore::TouchHandle({});
  EXPECT_EQ(spectrum->Current().time(), 0.0);
  EXPECT_FLOAT_EQ(spectrum->Current().pitch(), 1.0f);
}

TEST_F(GameCoreTest, TheThemeSwitchReachesTheTilesNearTheBallButNeverTheStartTile) {
  HandLevel(std::vector<int>(20, 2));
  ArmHandLevel();
  std::vector<int> calls;
  for (auto& t : core->allBeats) {
    const int i = t->index;
    t->onBGChangeSprite = [&calls, i] { calls.push_back(i); };
  }
  const int before = sprites->catalogyIndex;
  player->currentIndex = 2;
  core->ChangeSprite();
  EXPECT_EQ(sprites->catalogyIndex, before + 1);
  std::vector<int> expected;
  for (int i = 1; i <= 11; ++i) expected.push_back(i);
  EXPECT_EQ(calls, expected);
  calls.clear();
  player->currentIndex = 15;
  core->ChangeSprite();
  expected.clear();
  for (int i = 10; i <= 19; ++i) expected.push_back(i);
  EXPECT_EQ(calls, expected);
  // The background cross-faded to the theme now current.
  EXPECT_EQ(core->background->CurrentLayer()->sprite->name, "background" + std::to_string((before + 2) % 3));
}

}  // namespace
}  // namespace gameplaytest
