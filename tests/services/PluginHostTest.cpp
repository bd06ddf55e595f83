/*
 * Tests the bridge that calls plugin classes by name and carries their messages back to scene
 * objects. A small plugin class is registered with the static host; handles look it up, and calls
 * are matched against the argument types it declared. Messages are queued when sent and reach
 * their object on the next pump, which also updates the plugins. Switching the layer off cuts both
 * directions and empties handles already made.
 */
#include "platform/plugin/PluginHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "ServicesTestSupport.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/plugin/PluginClass.h"
#include "platform/plugin/PluginClassHandle.h"

namespace {

using engine::PluginActivity;
using engine::PluginArgs;
using engine::PluginCallResult;
using engine::PluginClassHandle;
using engine::PluginHost;
using engine::PluginType;
using servicestest::Recorder;

class Echo : public engine::PluginClass {
 public:
  Echo() : PluginClass("com.example.Echo") {
    Define("Validate", {}, [](const PluginArgs&) { return PluginCallResult::Text("ok"); });
    // The list is the signature a call must match, and the lambda reads its arguments by the same
    // positions. With "a b", 7 and true after the activity it gives "a b:7:y".
    Define("Join", {PluginType::Activity, PluginType::String, PluginType::Int, PluginType::Bool},
           [](const PluginArgs& a) {
             return PluginCallResult::Text(Str(a, 1) + ":" + std::to_string(Int(a, 2)) + ":" + (Bool(a, 3) ? "y" : "n"));
           });
    Define("Later", {PluginType::String}, [](const PluginArgs& a) {
      // Sent from inside a call on purpose: the test checks that it waits for the pump.
      PluginHost::SendMessage("Target", "OnLater", Str(a, 0));
      return PluginCallResult::Nothing();
    });
  }
  void Update() override { ++updates; }
  int updates = 0;
};

class PluginHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host is static, so classes and messages of an earlier test are cleared first.
    PluginHost::Reset();
    echo = std::make_shared<Echo>();
    PluginHost::Register(echo);
  }
  void TearDown() override { PluginHost::Reset(); }
  engine::Engine engine_;
  // Shared with the host, so a test can read the update count of the registered object itself.
  std::shared_ptr<Echo> echo;
};

TEST_F(PluginHostTest, CallsStaticMethodsByNameAndArgumentTypes) {
  PluginClassHandle h("com.example.Echo");
  ASSERT_TRUE(h);
  PluginCallResult r = h.CallStatic("Join", {PluginHost::CurrentActivity(), std::string("a b"), 7, true});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, "a b:7:y");

  // Wrong arguments, unknown methods, an empty activity and a missing class all fail
  // with a reason instead of calling anything.
  EXPECT_FALSE(h.CallStatic("Join", {PluginHost::CurrentActivity(), std::string("x"), true, 7}).ok);
  EXPECT_FALSE(h.CallStatic("Join", {PluginHost::CurrentActivity(), std::string("x")}).ok);
  EXPECT_FALSE(h.CallStatic("Nope").ok);
  // An empty activity has the right type and is still refused, with an error of its own.
  PluginCallResult noActivity = h.CallStatic("Join", {PluginActivity{}, std::string("x"), 1, false});
  EXPECT_FALSE(noActivity.ok);
  EXPECT_NE(noActivity.error.find("no activity"), std::string::npos);
  PluginClassHandle missing("com.example.Missing");
  EXPECT_FALSE(missing);
  // Calling through an empty handle is allowed: it returns a failed result that names the class.
  PluginCallResult r2 = missing.CallStatic("Validate");
  EXPECT_FALSE(r2.ok);
  EXPECT_NE(r2.error.find("com.example.Missing"), std::string::npos);
}

TEST_F(PluginHostTest, MessagesReachTheNamedObjectOnThePump) {
  auto* recorder = engine_.scene().Create("Target")->AddComponent<Recorder>();
  PluginClassHandle h("com.example.Echo");
  ASSERT_TRUE(h.CallStatic("Later", {std::string("one")}).ok);
  // Joined before the pump, so this message is surely queued second and the order checked below is
  // fixed.
  std::thread([] { PluginHost::SendMessage("Target", "OnThread", "two"); }).join();
  EXPECT_TRUE(recorder->got.empty()) << "never inside the call";
  PluginHost::PumpMessages();
  ASSERT_EQ(recorder->got.size(), 2u);
  EXPECT_EQ(recorder->got[0], (std::pair<std::string, std::string>{"OnLater", "one"}));
  EXPECT_EQ(recorder->got[1], (std::pair<std::string, std::string>{"OnThread", "two"}));
  // One pump, one update.
  EXPECT_EQ(echo->updates, 1);

  servicestest::LogCapture log;
  // A message whose object does not exist is logged and dropped, not kept for a later pump.
  PluginHost::SendMessage("Nobody", "OnX", "lost");
  PluginHost::PumpMessages();
  EXPECT_TRUE(log.Contains("no object 'Nobody'"));
  EXPECT_EQ(PluginHost::QueuedMessages(), 0);
}

TEST_F(PluginHostTest, SwitchedOffTheLayerFindsNothingAndDeliversNothing) {
  auto* recorder = engine_.scene().Create("Target")->AddComponent<Recorder>();
  PluginClassHandle cached("com.example.Echo");
  ASSERT_TRUE(cached);
  // Queued while the layer is still on, to show that switching off holds back waiting messages as
  // well as new ones.
  PluginHost::SendMessage("Target", "OnQueued", "x");

  PluginHost::SetEnabled(false);
  EXPECT_FALSE(cached) << "a cached handle goes empty";
  EXPECT_FALSE(cached.CallStatic("Validate").ok);
  EXPECT_FALSE(PluginClassHandle("com.example.Echo"));
  EXPECT_FALSE(PluginHost::CurrentActivity());
  PluginHost::SendMessage("Target", "OnLate", "y");
  PluginHost::PumpMessages();
  EXPECT_TRUE(recorder->got.empty());
  EXPECT_EQ(echo->updates, 0);

  PluginHost::SetEnabled(true);
  EXPECT_FALSE(cached) << "stale handles are made again, not revived";
  // The class is found again without a new Register, so its registration outlives the switch.
  EXPECT_TRUE(PluginClassHandle("com.example.Echo"));
}

}  // namespace
