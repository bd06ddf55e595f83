/*
 * Records the callbacks behaviours receive as objects are created, activated, ticked and
 * destroyed, and compares the order. Recorders write tagged lines through a global pointer to the
 * fixture's list, which is cleared between phases so that a check sees only the latest calls.
 * Awake and OnEnable come from AddComponent or activation, the others from ticks, apart from
 * OnDisable on deactivation. A separate test checks transform arithmetic through a parent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"

using namespace engine;

namespace {

// Points at the running fixture's list and is null outside a test. TearDown resets it before the
// engine member is destroyed, so callbacks made during that destruction are dropped by the check
// in Note.
std::vector<std::string>* g_calls = nullptr;

class Recorder : public Behaviour {
 public:
  explicit Recorder(std::string tag) : tag_(std::move(tag)) {}
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void OnDisable() override { Note("OnDisable"); }
  void Start() override { Note("Start"); }
  void Update() override { if (logUpdates) Note("Update"); }
  void LateUpdate() override { if (logUpdates) Note("LateUpdate"); }
  void OnDestroy() override { Note("OnDestroy"); }
  // Cleared by tests that care only about the one-time and activation callbacks.
  bool logUpdates = true;

 private:
  void Note(const char* what) {
    if (g_calls) g_calls->push_back(tag_ + "." + what);
  }
  std::string tag_;
};

class LifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { g_calls = &calls; }
  void TearDown() override { g_calls = nullptr; }
  std::vector<std::string> calls;
  Engine engine;
};

TEST_F(LifecycleTest, CallsComeInTheDocumentedOrder) {
  GameObject* go = engine.scene().Create("a");
  go->AddComponent<Recorder>("a");
  EXPECT_EQ(calls, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
  calls.clear();
  engine.Tick();
  EXPECT_EQ(calls, (std::vector<std::string>{"a.Start", "a.Update", "a.LateUpdate"}));
  calls.clear();
  engine.Tick();
  EXPECT_EQ(calls, (std::vector<std::string>{"a.Update", "a.LateUpdate"}));
  calls.clear();
  // Destroy only marks the object here: it still gets a full Update and LateUpdate in the next
  // tick before OnDisable and OnDestroy.
  engine.scene().Destroy(go);
  EXPECT_TRUE(calls.empty()) << "destruction waits for the end of the frame";
  engine.Tick();
  EXPECT_EQ(calls, (std::vector<std::string>{"a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(LifecycleTest, InactiveObjectsAwakeOnFirstActivationAndNeverStartTwice) {
  GameObject* parent = engine.scene().Create("p");
  GameObject* child = engine.scene().Create("c", parent);
  parent->SetActive(false);
  // Added under an inactive parent, so even Awake is held back until the hierarchy first becomes
  // active.
  auto* r = child->AddComponent<Recorder>("c");
  r->logUpdates = false;
  EXPECT_TRUE(calls.empty());
  engine.Tick();
  EXPECT_TRUE(calls.empty()) << "an object inactive in the hierarchy gets nothing";

  parent->SetActive(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
  engine.Tick();
  // The toggle comes after Start has run, so it repeats OnDisable and OnEnable but brings no
  // second Awake or Start.
  parent->SetActive(false);
  parent->SetActive(true);
  engine.Tick();
  EXPECT_EQ(calls, (std::vector<std::string>{"c.Awake", "c.OnEnable", "c.Start", "c.OnDisable", "c.OnEnable"}));
}

TEST_F(LifecycleTest, ChildInactiveItselfStaysQuietWhenParentActivates) {
  GameObject* parent = engine.scene().Create("p");
  GameObject* child = engine.scene().Create("c", parent);
  // The child's own flag is off, so toggling the parent cannot activate it, and its recorder does
  // not even get Awake.
  child->SetActive(false);
  child->AddComponent<Recorder>("c")->logUpdates = false;
  parent->SetActive(false);
  parent->SetActive(true);
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(child->activeInHierarchy());
}

// Creates an object in the middle of a frame, once, guarded by the flag. AddComponent runs Awake
// and OnEnable immediately, while Start and the updates wait for the next tick. It writes through
// g_calls without a null check, so it may tick only while the fixture is set up.
class Spawner : public Behaviour {
 public:
  void Update() override {
    if (!spawned) {
      spawned = true;
      g_calls->push_back("spawning");
      gameObject()->scene()->Create("late")->AddComponent<Recorder>("late");
    }
  }
  bool spawned = false;
};

TEST_F(LifecycleTest, ObjectsMadeDuringAFrameJoinOnTheNextFrame) {
  engine.scene().Create("s")->AddComponent<Spawner>();
  engine.Tick();
  EXPECT_EQ(calls, (std::vector<std::string>{"spawning", "late.Awake", "late.OnEnable"}));
  calls.clear();
  engine.Tick();
  EXPECT_EQ(calls, (std::vector<std::string>{"late.Start", "late.Update", "late.LateUpdate"}));
}

TEST_F(LifecycleTest, FindByNameSeesOnlyActiveObjects) {
  GameObject* go = engine.scene().Create("PickerHelper");
  EXPECT_EQ(engine.scene().Find("PickerHelper"), go);
  go->SetActive(false);
  EXPECT_EQ(engine.scene().Find("PickerHelper"), nullptr);
  EXPECT_EQ(engine.scene().Find("Nobody"), nullptr);
}

TEST_F(LifecycleTest, DestroyingAParentTearsDownChildrenFirst) {
  GameObject* parent = engine.scene().Create("p");
  GameObject* child = engine.scene().Create("c", parent);
  parent->AddComponent<Recorder>("p")->logUpdates = false;
  child->AddComponent<Recorder>("c")->logUpdates = false;
  engine.Tick();
  calls.clear();
  // Teardown finishes the child, both OnDisable and OnDestroy, before the parent gets its first
  // callback.
  engine.scene().Destroy(parent);
  engine.Tick();
  EXPECT_EQ(calls, (std::vector<std::string>{"c.OnDisable", "c.OnDestroy", "p.OnDisable", "p.OnDestroy"}));
  EXPECT_EQ(engine.scene().Find("c"), nullptr);
}

TEST(TransformTest, WorldPositionFollowsParentsScaleAndRotation) {
  Engine engine;
  GameObject* parent = engine.scene().Create("p");
  GameObject* child = engine.scene().Create("c", parent);
  parent->transform()->SetLocalPosition({0, 0, 10});
  parent->transform()->SetLocalScale({2, 2, 2});
  child->transform()->SetLocalPosition({1, 0, 0});
  EXPECT_FLOAT_EQ(child->transform()->position().x, 2);
  EXPECT_FLOAT_EQ(child->transform()->position().z, 10);
  // Scale is applied before rotation: local (1,0,0) becomes (2,0,0), and 90 degrees about z turns
  // that into (0,2,0).
  parent->transform()->SetLocalEulerAngles({0, 0, 90});
  Vector3 p = child->transform()->position();
  EXPECT_NEAR(p.x, 0, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);
  // Setting a world position has to invert the parent's transform. (5,6,7) less the parent's
  // (0,0,10) is (5,6,-3); turned back by 90 degrees and halved, the local position is
  // (3,-2.5,-1.5).
  child->transform()->SetPosition({5, 6, 7});
  Vector3 back = child->transform()->position();
  EXPECT_NEAR(back.x, 5, 1e-4);
  EXPECT_NEAR(back.y, 6, 1e-4);
  EXPECT_NEAR(back.z, 7, 1e-4);
}

}  // namespace
