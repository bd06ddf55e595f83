/*
 * Runs coroutines on a virtual clock and checks when they resume and what stops them. A behaviour
 * starts a sequence, which runs at once to its first wait; later steps happen inside engine.Tick.
 * Sequences end by returning, by being stopped through a handle, or when their owner is
 * deactivated or destroyed. Shared logs and counters record how far the bodies got and whether
 * their locals were destroyed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

using namespace engine;

namespace {

class Host : public Behaviour {};

// Counts how many of its locals are still alive, to see that stopping unwinds them.
struct Guard {
  explicit Guard(int* live) : live_(live) { ++*live_; }
  ~Guard() { --*live_; }
  int* live_;
};

class CoroutineTest : public ::testing::Test {
 protected:
  // Declared before host, whose initializer already uses the engine's scene.
  Engine engine{std::make_unique<VirtualClock>(0.1)};  // 10 frames per second: easy arithmetic
  Host* host = engine.scene().Create("host")->AddComponent<Host>();
  std::vector<std::string> log;
};

TEST_F(CoroutineTest, FirstStepRunsInsideTheStartCall) {
  // A lambda coroutine reaches its captures through the closure object, not through copies in its
  // own frame. The closure is therefore kept in a named local that outlives the resumes, rather
  // than called as a temporary.
  auto routine = [this]() -> Coroutine {
    log.push_back("first");
    co_await NextFrame();
    log.push_back("second");
  };
  CoroutineHandle h = host->StartCoroutine(routine());
  EXPECT_EQ(log, (std::vector<std::string>{"first"}));
  EXPECT_TRUE(h.IsRunning());
  engine.Tick();
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
  EXPECT_FALSE(h.IsRunning());
}

TEST_F(CoroutineTest, WaitsFollowScaledAndRealTime) {
  // Starting at -1 makes a routine that never resumed fail the checks below.
  double resumedScaled = -1, resumedReal = -1;
  engine.Tick();  // frame 1 at time 0
  auto routine1 = [&]() -> Coroutine {
    co_await WaitForSeconds(1.0);
    resumedScaled = engine.time().unscaledTime;
  };
  host->StartCoroutine(routine1());
  auto routine2 = [&]() -> Coroutine {
    co_await WaitForSecondsRealtime(1.0);
    resumedReal = engine.time().unscaledTime;
  };
  host->StartCoroutine(routine2());
  Time::SetTimeScale(0.5f);
  // 25 frames cover 2.5 real seconds. At half speed one scaled second takes 2.0 of them, while the
  // realtime wait is over after 1.0.
  engine.RunFrames(25);
  EXPECT_NEAR(resumedReal, 1.0, 1e-6);
  EXPECT_NEAR(resumedScaled, 2.0, 1e-6) << "scaled seconds run at half speed";
}

TEST_F(CoroutineTest, StoppingByHandleUnwindsLocalsAndNeverCallsBack) {
  int live = 0;
  bool calledBack = false;
  auto routine3 = [&]() -> Coroutine {
    Guard g(&live);
    co_await WaitForSeconds(1.0);
    calledBack = true;
  };
  CoroutineHandle h = host->StartCoroutine(routine3());
  EXPECT_EQ(live, 1);
  // Stopping destroys the suspended frame inside this call, so the guard's destructor has run
  // before the next line. The 20 frames below last 2 s, well past the 1 s wait.
  host->StopCoroutine(h);
  EXPECT_EQ(live, 0);
  EXPECT_FALSE(h);
  engine.RunFrames(20);
  EXPECT_FALSE(calledBack);
}

TEST_F(CoroutineTest, DeactivatingOrDestroyingTheOwnerStopsItsSequences) {
  int live = 0;
  int steps = 0;
  // Calling it twice makes two independent sequences that share the counters: one tick adds 2 to
  // steps.
  auto body = [&]() -> Coroutine {
    Guard g(&live);
    for (;;) {
      co_await NextFrame();
      ++steps;
    }
  };
  CoroutineHandle a = host->StartCoroutine(body());
  GameObject* other = engine.scene().Create("other");
  CoroutineHandle b = other->AddComponent<Host>()->StartCoroutine(body());
  engine.Tick();
  EXPECT_EQ(steps, 2);
  // Deactivation stops the sequence at once, whereas Destroy below waits for the end of the frame.
  // That is why b takes one more step and steps ends at 3.
  host->gameObject()->SetActive(false);
  EXPECT_FALSE(a.IsRunning());
  EXPECT_EQ(live, 1);
  engine.scene().Destroy(other);
  engine.Tick();  // b still steps in this frame; the object goes at its end
  EXPECT_FALSE(b.IsRunning());
  EXPECT_EQ(live, 0);
  host->gameObject()->SetActive(true);
  engine.Tick();
  EXPECT_EQ(steps, 3) << "reactivation does not bring a stopped sequence back";
}

TEST_F(CoroutineTest, WaitingOnAChildAndOnAnotherSequence) {
  auto child = [&]() -> Coroutine {
    log.push_back("child start");
    co_await WaitForSeconds(0.3);
    log.push_back("child end");
  };
  auto parent = [&]() -> Coroutine {
    log.push_back("parent start");
    co_await child();
    log.push_back("parent after child");
  };
  host->StartCoroutine(parent());
  EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start"}));
  engine.RunFrames(5);
  EXPECT_EQ(log, (std::vector<std::string>{"parent start", "child start", "child end", "parent after child"}));

  // A child that ends at once does not make the parent wait a frame.
  log.clear();
  auto instant = [&]() -> Coroutine {
    log.push_back("instant");
    co_return;
  };
  auto routine4 = [&]() -> Coroutine {
    co_await instant();
    log.push_back("same call");
  };
  host->StartCoroutine(routine4());
  EXPECT_EQ(log, (std::vector<std::string>{"instant", "same call"}));

  // Waiting on a handle: goes on when that sequence is stopped elsewhere too.
  log.clear();
  auto routine5 = [&]() -> Coroutine {
    for (;;) co_await NextFrame();
  };
  CoroutineHandle forever = host->StartCoroutine(routine5());
  // The handle is captured by value, so the waiter keeps its own copy while the test passes the
  // original to StopCoroutine.
  auto routine6 = [&, forever]() -> Coroutine {
    co_await forever;
    log.push_back("other ended");
  };
  host->StartCoroutine(routine6());
  engine.RunFrames(3);
  EXPECT_TRUE(log.empty());
  host->StopCoroutine(forever);
  engine.Tick();
  EXPECT_EQ(log, (std::vector<std::string>{"other ended"}));
}

TEST_F(CoroutineTest, StoppingTheParentStopsTheChild) {
  int live = 0;
  auto child = [&]() -> Coroutine {
    Guard g(&live);
    co_await WaitForSeconds(10);
  };
  auto routine7 = [&]() -> Coroutine {
    Guard g(&live);
    co_await child();
  };
  CoroutineHandle p = host->StartCoroutine(routine7());
  // One guard lives in the parent's frame and one in the child's; stopping the parent must release
  // both and leave nothing in the scheduler.
  EXPECT_EQ(live, 2);
  host->StopCoroutine(p);
  EXPECT_EQ(live, 0);
  EXPECT_EQ(engine.scheduler().RunningCount(), 0);
}

TEST_F(CoroutineTest, ASequenceThatStopsItselfEndsAtItsNextWait) {
  bool after = false;
  CoroutineHandle self;
  auto routine8 = [&]() -> Coroutine {
    // The first step runs before StartCoroutine has returned, when self is still empty. Waiting
    // one frame lets the assignment happen first.
    co_await NextFrame();
    // The body is still executing here, so its frame cannot be destroyed yet; the stop takes
    // effect at the next co_await.
    host->StopCoroutine(self);
    co_await NextFrame();
    after = true;
  };
  self = host->StartCoroutine(routine8());
  engine.RunFrames(3);
  EXPECT_FALSE(after);
  EXPECT_EQ(engine.scheduler().RunningCount(), 0);
}

TEST_F(CoroutineTest, EndOfFrameWaitRunsAfterLateUpdate) {
  class Late : public Behaviour {
   public:
    std::vector<std::string>* log;
    void LateUpdate() override { log->push_back("late"); }
  };
  auto* late = engine.scene().Create("late")->AddComponent<Late>();
  // Must be set before the first Tick, because LateUpdate dereferences the pointer without a
  // check.
  late->log = &log;
  engine.Tick();  // start it
  log.clear();
  auto routine9 = [&]() -> Coroutine {
    co_await WaitForEndOfFrame();
    log.push_back("end of frame");
  };
  host->StartCoroutine(routine9());
  engine.Tick();
  EXPECT_EQ(log, (std::vector<std::string>{"late", "end of frame"}));
}

TEST_F(CoroutineTest, HandlesOfEndedSequencesStayHarmlessWhenSlotsAreReused) {
  auto routine10 = []() -> Coroutine { co_return; };
  CoroutineHandle first = host->StartCoroutine(routine10());
  EXPECT_FALSE(first.IsRunning());
  auto routine11 = []() -> Coroutine {
    for (;;) co_await NextFrame();
  };
  CoroutineHandle second = host->StartCoroutine(routine11());
  // Both handles hold the same index, so the index alone cannot tell the ended sequence from the
  // running one.
  EXPECT_EQ(first.index, second.index) << "the slot is reused";
  host->StopCoroutine(first);  // stale: must not stop the new one
  EXPECT_TRUE(second.IsRunning());
}

}  // namespace
