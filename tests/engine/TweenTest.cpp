/*
 * Drives tweens on a virtual clock that steps 0.1 s a frame, so frame counts stand for times: five
 * frames are half a second. The tests start tweens through the static Tweens calls, run the
 * fixture's engine, then check values, completion flags or kill counts. Values change as the
 * engine updates, not as a tween is started.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Tween.h"

using namespace engine;

namespace {

class TweenTest : public ::testing::Test {
 protected:
  Engine engine{std::make_unique<VirtualClock>(0.1)};
  void SetUp() override { engine.Tick(); }  // first frame: time 0
};

TEST_F(TweenTest, MovesOverItsDurationAndCompletesOnce) {
  GameObject* go = engine.scene().Create("t");
  int completions = 0;
  Tweens::DOLocalMove(go->transform(), {10, 0, 0}, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
  // Five frames are 0.5 s, half of the linear move, so x is 5. The next ten run past its end,
  // where a second completion would show.
  engine.RunFrames(5);
  EXPECT_NEAR(go->transform()->localPosition().x, 5, 1e-4);
  engine.RunFrames(10);
  EXPECT_FLOAT_EQ(go->transform()->localPosition().x, 10);
  EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, KillNeverRunsTheCompletion) {
  GameObject* go = engine.scene().Create("t");
  bool done = false;
  Tweens::DOScale(go->transform(), 2.0f, 1.0f).OnComplete([&] { done = true; });
  engine.RunFrames(3);
  // Returns how many tweens it killed. The 20 frames that follow are 2 s, longer than the whole
  // tween, so a survivor would change the scale and set done.
  EXPECT_EQ(Tweens::Kill(go->transform()), 1);
  float x = go->transform()->localScale().x;
  engine.RunFrames(20);
  EXPECT_FALSE(done);
  EXPECT_EQ(go->transform()->localScale().x, x) << "a killed tween stops where it was";

  bool doneById = false;
  float v = 0;
  // With no transform to name as target, the id is the handle for killing it. The two numbers are
  // the end value and the duration.
  Tweens::To([&] { return v; }, [&](float nv) { v = nv; }, 1, 1).SetId("TweenMoneyId").OnComplete([&] {
    doneById = true;
  });
  EXPECT_EQ(Tweens::KillById("TweenMoneyId"), 1);
  engine.RunFrames(20);
  EXPECT_FALSE(doneById);
  EXPECT_EQ(Tweens::KillById("TweenMoneyId"), 0);
}

TEST_F(TweenTest, ZeroLengthTweenLandsOnTheNextUpdateNotInsideTheCall) {
  float y = 0;
  bool done = false;
  Tweens::To([&] { return y; }, [&](float v) { y = v; }, 300, 0).OnComplete([&] { done = true; });
  EXPECT_EQ(y, 0);
  EXPECT_FALSE(done);
  engine.Tick();
  EXPECT_EQ(y, 300);
  EXPECT_TRUE(done);
}

TEST_F(TweenTest, DelaysAndDelayedCallsAgainstTheTimeScale) {
  float v = 0;
  bool scaledCall = false, realCall = false;
  Tweens::To([&] { return v; }, [&](float nv) { v = nv; }, 1, 0.5f).SetDelay(0.5f).SetEase(Ease::Linear);
  // The last argument chooses the clock: false follows the time scale, true runs on real time.
  Tweens::DelayedCall(1.0f, [&] { scaledCall = true; }, false);
  Tweens::DelayedCall(1.0f, [&] { realCall = true; }, true);
  Time::SetTimeScale(0.5f);
  engine.RunFrames(10);  // 1 s real, 0.5 s scaled
  EXPECT_TRUE(realCall);
  EXPECT_FALSE(scaledCall);
  EXPECT_NEAR(v, 0, 1e-5) << "still inside its scaled delay";
  // All 22 frames make 1.1 s scaled, past both the call at 1.0 and the tween's 0.5 delay plus 0.5
  // duration.
  engine.RunFrames(12);
  EXPECT_TRUE(scaledCall);
  EXPECT_NEAR(v, 1, 1e-5);
}

TEST_F(TweenTest, IncrementalLoopsKeepTurning) {
  GameObject* go = engine.scene().Create("disc");
  Tweens::DOLocalRotate(go->transform(), {0, 0, -360}, 1.0f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Incremental);
  engine.RunFrames(25);  // 2.5 s
  // 2.5 turns of -360 make -900: each loop adds to the last, and the angle is not wrapped into one
  // turn.
  EXPECT_NEAR(go->transform()->localEulerAngles().z, -900, 1e-2);
}

TEST_F(TweenTest, ShakeReturnsToItsStartAndTargetsCanBeKilled) {
  GameObject* go = engine.scene().Create("gift");
  go->transform()->SetLocalPosition({1, 2, 0});
  bool done = false;
  Tweens::DOShakePosition(go->transform(), 0.5f, 1, 10, 90, true).OnComplete([&] { done = true; });
  engine.RunFrames(2);
  Vector3 mid = go->transform()->localPosition();
  EXPECT_TRUE(mid.x != 1 || mid.y != 2) << "it moves while shaking";
  // Eight frames in all make 0.8 s, past the 0.5 s shake.
  engine.RunFrames(6);
  EXPECT_TRUE(done);
  EXPECT_EQ(go->transform()->localPosition(), (Vector3{1, 2, 0}));
}

// What tells a frame loop that the screen is changing: a tween on its way to an end, not
// an endless loop, an ambient animation, a delayed call or one still in its delay.
TEST_F(TweenTest, OnlyTweensOnTheirWayToAnEndCountAsMovement) {
  struct Case {
    const char* name;
    std::function<void(Transform*)> start;
    bool moved;
  };
  const Case cases[] = {
      {"a move", [](Transform* t) { Tweens::DOLocalMove(t, {1, 0, 0}, 1.0f); }, true},
      {"an endless spin", [](Transform* t) { Tweens::DOLocalRotate(t, {0, 0, -360}, 1.0f).SetLoops(-1); }, false},
      {"an ambient shake", [](Transform* t) { Tweens::DOShakePosition(t, 1.0f).SetAmbient(); }, false},
      {"a delayed call", [](Transform*) { Tweens::DelayedCall(1.0f, [] {}); }, false},
      {"a move not yet begun", [](Transform* t) { Tweens::DOLocalMove(t, {1, 0, 0}, 1.0f).SetDelay(5); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameObject* go = engine.scene().Create("t");
    c.start(go->transform());
    engine.RunFrames(2);
    EXPECT_EQ(engine.tweens().MovedLastUpdate(), c.moved);
    // Clears endless and delayed tweens before the next case. The flag describes the last update,
    // so a frame must run before it is checked again.
    engine.tweens().KillAll();
    engine.RunFrames(1);
    EXPECT_FALSE(engine.tweens().MovedLastUpdate()) << "nothing moves once they are gone";
  }
}

TEST_F(TweenTest, ACompletionMayStartAnotherTweenThatRunsFromTheNextUpdate) {
  float a = 0, b = 0;
  // One frame finishes this tween. The zero-length one its completion starts waits for the
  // following update, so b is still 0 after the first tick.
  Tweens::To([&] { return a; }, [&](float v) { a = v; }, 1, 0.1f).OnComplete([&] {
    Tweens::To([&] { return b; }, [&](float v) { b = v; }, 1, 0.0f);
  });
  engine.Tick();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  engine.Tick();
  EXPECT_EQ(b, 1);
}

}  // namespace
