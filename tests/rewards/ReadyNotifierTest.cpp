/*
 * Tests the notifier that tells the player about a gift or free coins that become ready while the
 * game is out of focus. GiftDue controls the gift and ads->rewardedReady the coins; a notice is
 * due when one of them turns ready, not for as long as it is ready. The notices go through
 * NotifiHelper to a recording plugin helper, and Shown turns the recorded calls into comparable
 * text.
 */
#include "rewards/ReadyNotifier.h"

#include <gtest/gtest.h>

#include <memory>

#include "ScreenFixture.h"
#include "native/NativeTestSupport.h"
#include "native/NotiData.h"
#include "native/NotifiHelper.h"
#include "platform/plugin/PluginHost.h"
#include "rewards/GiftTimer.h"
#include "rewards/RewardManager.h"

namespace screentest {
namespace {

using engine::PluginHost;
using engine::PluginType;
using nativetest::RecordingHelper;

// The menu with the gift timer, the free-coins button and the notifier, and a
// notification helper that keeps what it is asked to show.
class ReadyNotifierTest : public ScreenFixture {
 protected:
  ReadyNotifierTest() {
    PluginHost::Reset();
    using T = PluginType;
    // Stands in under the plugin's class name with the one method used here. Its parameter list
    // has twelve entries, so the last string is argument 11.
    helper = std::make_shared<RecordingHelper>(
        "com.tarvik.helper.Notifer",
        std::vector<std::pair<std::string, std::vector<PluginType>>>{
            {"SetNotification",
             {T::Activity, T::Int, T::Int, T::String, T::String, T::String, T::String, T::String, T::String, T::String,
              T::String, T::String}}});
    PluginHost::Register(helper);
    engine.scene().Create("NotifiHelper")->AddComponent<tovo::NotifiHelper>();
    gift = engine.scene().Create("GiftTimer")->AddComponent<tovo::GiftTimer>();
    // Both sources start as not ready before the notifier exists, so whatever a test switches on
    // later is a change it can notice.
    GiftDue(false);
    ads->rewardedReady = false;
    coins = tovo::RewardManager::Build(root);
    notifier = engine.scene().Create("ReadyNotifier")->AddComponent<tovo::ReadyNotifier>();
    notifier->freeCoins = coins;
    engine.Tick();
  }
  // The plugin host is shared by the whole process, so the recording helper must not stay
  // registered for later tests.
  ~ReadyNotifierTest() override {
    engine.SetFocused(true);
    PluginHost::Reset();
  }
  // An interval of 0 makes the next reward time equal to now, so the gift is due; 6 puts it six
  // hours ahead.
  void GiftDue(bool due) {
    gift->rewardIntervalHours = due ? 0 : 6;
    gift->ResetNextRewardTime();
  }
  // Each notification shown: its id, delay, title, message and reward value.
  std::vector<std::string> Shown() const {
    std::vector<std::string> out;
    for (const auto& c : helper->Named("SetNotification")) {
      tovo::NotiData d;
      std::string error;
      // The last argument carries the notice as JSON. The reward value is taken from there, while
      // id, delay, title and message come from the plain arguments.
      EXPECT_TRUE(tovo::NotiData::FromJson(c.args[11], d, error)) << error;
      out.push_back(c.args[1] + " " + c.args[2] + " " + c.args[3] + " / " + c.args[4] + " / " +
                    std::to_string(d.rewardValue));
    }
    return out;
  }

  std::shared_ptr<RecordingHelper> helper;
  tovo::GiftTimer* gift = nullptr;
  tovo::RewardManager* coins = nullptr;
  tovo::ReadyNotifier* notifier = nullptr;
};

// Id 2 with delay 0 and no reward value. The coins notice below has id 1 and value 20, the first
// step of the free-coins table.
const std::string kGift = "2 0 Someone send you a \U0001F381 with love! / Check it right now! / 0";
const std::string kCoins = "1 0 \U0001F60E HEY... did you miss something? / Take this booster and explore... / 20";

TEST_F(ReadyNotifierTest, ReadyWhileThePlayerLooksElsewhereShowsOnce) {
  // Focus is lost before anything turns ready; the other order is the subject of the next test.
  engine.SetFocused(false);
  GiftDue(true);
  Run(0.5);
  EXPECT_EQ(Shown(), std::vector<std::string>{kGift});
  Run(2.0);
  EXPECT_EQ(Shown().size(), 1u) << "once per becoming ready";

  ads->rewardedReady = true;
  Run(3.5);  // the free-coins button asks for an advert every three seconds
  EXPECT_EQ(Shown(), (std::vector<std::string>{kGift, kCoins}));

  // Taken and ready anew: told again.
  GiftDue(false);
  // These frames let the notifier see the gift as not due. Switching off and on with none between
  // would leave it no change to notice.
  Run(0.5);
  GiftDue(true);
  Run(0.5);
  EXPECT_EQ(Shown(), (std::vector<std::string>{kGift, kCoins, kGift}));
}

TEST_F(ReadyNotifierTest, NothingIsShownForWhatThePlayerSawHappen) {
  GiftDue(true);
  ads->rewardedReady = true;
  // Long enough for the coins button to ask once and hear yes, so both turn ready while the player
  // is looking.
  Run(3.5);
  engine.SetFocused(false);  // leaves with both already waiting
  // Out of focus with both still ready: a notifier that went by the state instead of the change
  // would speak up here.
  Run(3.0);
  EXPECT_TRUE(Shown().empty());
}

}  // namespace
}  // namespace screentest
