#include <string>
#include <vector>

#include "GameplayFixture.h"
#include "gameplay/PlaneScript.h"
#include "gameplay/PlaneTextScript.h"
#include "gameplay/SpriteHelper.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"

namespace gameplaytest {
namespace {

using tovo::PlaneScript;

class TileTest : public GameplayFixture {
 protected:
  engine::ObjectPool& Pool() { return engine.pool(); }

  // The copy showing record `index`, or none.
  PlaneScript* TileFor(int index) {
    for (engine::Transform* child : plane->transform()->children()) {
      auto* tile = child->gameObject()->GetComponent<PlaneScript>();
      const bool out = tile && child->gameObject()->activeInHierarchy();
      if (out && tile->mapState == core->allBeats[index].get()) return tile;
    }
    return nullptr;
  }
  std::string TextOf(int index) {
    PlaneScript* tile = TileFor(index);
    if (!tile || !tile->Text()) return "";
    return tile->Text()->percentTxt->text;
  }
  float BodyX(PlaneScript* tile) { return tile->zoomTransform->transform()->localPosition().x; }
};

TEST_F(TileTest, WithTheDefaultsTheFirstTileComesThreeTenthsAfterResetThenOneEveryHalfSecond) {
  plane->spawnTime = 0.5f;
  plane->numOfPlane = 5;
  HandLevel(std::vector<int>(12, 2));
  ArmHandLevel();
  std::vector<int> frames;
  for (int f = 1; f <= 240; ++f) {
    const int before = plane->currPlaneIndex;
    Step();
    if (plane->currPlaneIndex != before) frames.push_back(f);
  }
  ASSERT_EQ(frames.size(), 6u);  // tiles 0..5: as far as the ball's next tile plus five
  EXPECT_NEAR(frames[0] / 60.0, 0.3, 1.5 / 60);
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_NEAR((frames[i] - frames[i - 1]) / 60.0, 0.5, 1.5 / 60) << i;
  EXPECT_EQ(plane->currPlaneIndex, 6);
}

struct TextCase {
  bool isFirst;
  int loop, percent, checkPoint;
  const char* text;
  int star;  // which star template, 0 = none
};

class TileTextTable : public TileTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TileTextTable, ATileShowsTheTextAndStarItsRecordAsksFor) {
  const TextCase c = GetParam();
  HandLevel({2, 2, 2, 2});
  MapState& t = *core->allBeats[1];
  t.isFirst = c.isFirst;
  t.loop = c.loop;
  t.percent = c.percent;
  t.checkPoint = c.checkPoint;
  ArmHandLevel();
  Step(10);
  ASSERT_NE(TileFor(1), nullptr);
  EXPECT_EQ(TextOf(1), c.text);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(Pool().SpawnedCount(plane->StarTemplate(n)), n == c.star ? 1 : 0) << n;
  if (c.star != 0) {
    engine::GameObject* star = TileFor(1)->starGO.Get();
    ASSERT_NE(star, nullptr);
    EXPECT_FLOAT_EQ(star->transform()->position().z, t.pointZ);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Records, TileTextTable,
    ::testing::Values(TextCase{true, 1, 40, 0, "SPEED UP", 0},  // first of a faster loop wins over its percent
                      TextCase{true, 3, 0, 0, "SPEED UP", 0},
                      TextCase{false, 2, 40, 0, "40%", 0},
                      TextCase{true, 0, 10, 0, "10%", 0},       // the first loop is not a faster one
                      TextCase{false, 0, 80, 0, "80%", 0},
                      TextCase{false, 0, 0, 0, "", 0},
                      TextCase{false, 1, 0, 2, "", 2},          // a checkpoint carries its star, no text
                      TextCase{false, 4, 0, 3, "", 3},
                      TextCase{false, 0, 0, 7, "", 0}));        // no such checkpoint

TEST_F(TileTest, DecoysStandInEveryLaneButTheTilesOwn) {
  HandLevel({2, 1, 2, 3, 2});
  core->allBeats[1]->hasFake = true;
  core->allBeats[2]->hasFake = true;
  ArmHandLevel();
  Step(20);
  auto shown = [&](int index) {
    std::vector<bool> lanes;
    for (auto* fake : TileFor(index)->fakes) lanes.push_back(fake->gameObject()->activeSelf());
    return lanes;
  };
  EXPECT_EQ(shown(1), (std::vector<bool>{false, true, true}));
  EXPECT_EQ(shown(2), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(shown(3), (std::vector<bool>{false, false, false}));
  // Decoys stand in their lanes, the tile in its own.
  EXPECT_FLOAT_EQ(TileFor(1)->fakes[2]->transform()->position().x, 2.75f);
  EXPECT_FLOAT_EQ(TileFor(1)->displayer->transform()->position().x, -2.75f);
}

TEST_F(TileTest, AMovingTileInTheOuterLaneTurnsBackInTheFrameItPassesThree) {
  HandLevel({2, 2, 2, 3, 2});
  MapState& moving = *core->allBeats[3];
  moving.speedMove = 1.0f;
  moving.percent = 40;
  ArmHandLevel();
  Step(20);
  PlaneScript* tile = TileFor(3);
  ASSERT_NE(tile, nullptr);
  tile->speed = 1.0f;  // outward
  Step(10);
  EXPECT_FLOAT_EQ(BodyX(tile), 2.75f);  // tiles stand still until play starts
  GameCore::TouchHandle({});
  float turnedAt = 0;
  for (int f = 0; f < 30 && turnedAt == 0; ++f) {
    Step();
    if (tile->speed < 0) turnedAt = BodyX(tile);
  }
  EXPECT_GT(turnedAt, 3.0f);
  EXPECT_LT(turnedAt, 3.0f + 1.0f / 60 + 1e-4f);
  // The ball's landing test and the text follow the sliding tile.
  EXPECT_FLOAT_EQ(core->allBeats[2]->positionX, BodyX(tile));
  EXPECT_FLOAT_EQ(tile->Text()->transform()->localPosition().x, BodyX(tile));
  Step(6);
  EXPECT_LT(BodyX(tile), turnedAt);
}

TEST_F(TileTest, AtTheGameOverTilesStopSlidingAndNoneIsSpawned) {
  HandLevel(std::vector<int>(30, 2));
  core->allBeats[2]->speedMove = 2.0f;
  ArmHandLevel();
  Step(12);
  GameCore::TouchHandle({});
  Step(5);
  PlaneScript* tile = TileFor(2);
  const int spawned = plane->currPlaneIndex;
  UIManager::SetState(UIState::GAMEOVER);
  const float x = BodyX(tile);
  RunFor(1.0);
  EXPECT_EQ(BodyX(tile), x);
  EXPECT_EQ(plane->currPlaneIndex, spawned);
}

// A landing is the run's point at once (a run ending on it still counts it); the HUD
// shows it as the tile's flash ends, 0.2 s later.
TEST_F(TileTest, TheHudCountsEachLandingTwoTenthsAfterIt) {
  HandLevel({2, 2, 2, 2});
  ArmHandLevel();
  Step(10);
  GameCore::TouchHandle({});  // lands on the start tile
  EXPECT_EQ(UIManager::GetScore(), 1);
  RunFor(0.15);
  EXPECT_EQ(hud->score, 0);
  RunFor(0.1);
  EXPECT_EQ(hud->score, 1);
  RunFor(0.27);  // the landing on tile 1, 0.5 s in
  EXPECT_EQ(player->currentIndex, 2);
  EXPECT_EQ(UIManager::GetScore(), 2);
  EXPECT_EQ(hud->score, 1);
  RunFor(0.15);
  EXPECT_EQ(hud->score, 1);
  RunFor(0.1);
  EXPECT_EQ(hud->score, 2);
  EXPECT_EQ(UIManager::GetScore(), 2);
}

TEST_F(TileTest, ALandedTileLingersThenGoesBackToThePool) {
  HandLevel(std::vector<int>(30, 2));
  ArmHandLevel();
  Step(20);
  GameCore::TouchHandle({});
  PlaneScript* tile = TileFor(0);
  ASSERT_NE(tile, nullptr);
  const engine::PooledRef turn = tile->self;  // this turn of the copy; the copy itself is reused later
  EXPECT_EQ(GameCore::rebornIndex, 0);
  EXPECT_TRUE(tile->overley->activeSelf());
  EXPECT_FALSE(core->allBeats[0]->onBGChangeSprite);
  RunFor(3.4);
  EXPECT_TRUE(turn.Valid());
  RunFor(0.2);
  EXPECT_FALSE(turn.Valid());
}

// A reset takes every text back while the tiles still hold them; when a tile copy comes
// out again it returns what it held, after the same text copy may have gone to another
// tile. The handles' generations make that return a no-op.
TEST_F(TileTest, AResetNeverLetsATileHideATextAnotherTileNowShows) {
  HandLevel({2, 2, 2, 2, 2});
  core->allBeats[1]->percent = 40;
  ArmHandLevel();
  Step(20);
  ASSERT_EQ(TextOf(1), "40%");
  engine::GameObject* text = TileFor(1)->percentTxt.Get();

  core->ResetGame(false);  // a restart: every copy back in the pool, handles still held
  UIManager::SetState(UIState::RESTART);
  UIManager::SetState(UIState::PREPLAY);
  Step(20);
  PlaneScript* again = TileFor(1);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->percentTxt.Get(), text);  // the same copy, handed out anew
  EXPECT_TRUE(text->activeSelf());
  EXPECT_EQ(TextOf(1), "40%");
  EXPECT_EQ(Pool().SpawnedCount(&plane->planeTextTemplate), 1);
}

TEST_F(TileTest, AThemeChangeCrossFadesTheTileToTheNewTheme) {
  HandLevel({2, 2, 2, 2});
  core->allBeats[1]->hasFake = true;
  ArmHandLevel();
  Step(20);
  PlaneScript* tile = TileFor(1);
  EXPECT_EQ(tile->displayer->CurrentLayer()->sprite->name, "blog0");
  core->ChangeSprite();
  EXPECT_EQ(tile->displayer->CurrentLayer()->sprite->name, "blog1");
  EXPECT_EQ(tile->stroker->CurrentLayer()->sprite->name, "stroke1");
  EXPECT_EQ(tile->fakes[0]->CurrentLayer()->sprite->name, "blog1");
  RunFor(1.05);
  EXPECT_FLOAT_EQ(tile->displayer->CurrentLayer()->color.a, 1.0f);
  EXPECT_FLOAT_EQ(tile->displayer->spriteRenderers[0]->color.a, 0.0f);
}

// The densest level the builder makes has beats 0.2 s apart; in the fifth loop the ball
// lands every 0.143 s. Every landing must find its tile out, or the landing test reads a
// stale sideways position.
class DenseLevelTest : public TileTest {
 protected:
  // Landings on a tile the spawner had not put out yet, over a level of `loops` loops.
  int StaleLandings(int loops) {
    std::vector<float> timeline;
    for (int i = 0; i <= 50; ++i) timeline.push_back(0.2f * static_cast<float>(i));
    GameCore::IsDebug = true;  // never misses: only the spawner is under test
    core->loopLevel = loops;
    core->BuildLevel(timeline, false);
    ArmHandLevel();
    Step();
    GameCore::TouchHandle({});
    int stale = 0, landings = 0;
    int seen = player->currentIndex;
    while (player->state == tovo::PlayerState::RUN && landings < 1000) {
      Step();
      if (player->currentIndex != seen) {
        seen = player->currentIndex;
        ++landings;
        if (GameCore::rebornIndex != seen - 1) ++stale;
      }
    }
    EXPECT_EQ(landings, 50 * loops - 1);  // landing on the last tile ends the level instead
    return stale;
  }
};

TEST_F(DenseLevelTest, TheScenesSpawnerKeepsAheadAndItsPoolsNeverGrow) {
  EXPECT_FLOAT_EQ(plane->spawnTime, tovo::GameplayScene::kSpawnTime);
  const int tiles = Pool().TotalCount(&plane->planeTemplate);
  EXPECT_EQ(StaleLandings(5), 0);
  EXPECT_EQ(Pool().TotalCount(&plane->planeTemplate), tiles);
}

TEST_F(DenseLevelTest, TheDefaultSpawnerFallsBehindOnIt) {
  plane->spawnTime = 0.5f;
  plane->numOfPlane = 5;
  EXPECT_GT(StaleLandings(1), 20);
}

}  // namespace
}  // namespace gameplaytest
