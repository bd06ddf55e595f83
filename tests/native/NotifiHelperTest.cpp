/*
 * Checks how game reminders become calls on a native notification class and how the data they
 * carry is read back. Most tests register a recording helper in PluginHost, call NotifiHelper and
 * inspect the journal of calls; the last one uses the desktop notifier to follow a reminder
 * through a restart. The clock is pinned through DateTime's override, so delays and expiry come
 * out exact. PluginHost and that override are static state, so they are reset around each test.
 */
#include "native/NotifiHelper.h"

#include <gtest/gtest.h>

#include <memory>

#include "NativeTestSupport.h"
#include "native/PluginHelper.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/plugin/DesktopNotifier.h"
#include "platform/store/PlayerPrefs.h"

namespace {

using engine::PluginHost;
using engine::PluginType;
using nativetest::HelperCall;
using nativetest::LogCapture;
using nativetest::RecordingHelper;
using tovo::DataType;
using tovo::DateTime;
using tovo::DateTimeKind;
using tovo::NotiData;
using tovo::NotifiHelper;
using tovo::RewardType;
using tovo::TimeSpan;

// The tests index journal entries by these positions. For SetNotification, argument 1 is the id, 2
// the delay in milliseconds, 3 and 4 the title and message, 10 the name of the kind and 11 the
// JSON data.
std::shared_ptr<RecordingHelper> FakeNotifer() {
  using T = PluginType;
  return std::make_shared<RecordingHelper>(
      "com.tarvik.helper.Notifer",
      std::vector<std::pair<std::string, std::vector<PluginType>>>{
          {"SetCallbackObject", {T::String}},
          {"SetCallbackMethodSuccess", {T::String}},
          {"SetNotification",
           {T::Activity, T::Int, T::Int, T::String, T::String, T::String, T::String, T::String, T::String, T::String,
            T::String, T::String}},
          {"GetNotifiData", {T::Activity, T::String}},
          {"DelNotifiData", {T::Activity, T::String}},
          {"CancelNotification", {T::Activity, T::Int}},
          {"ClearNotifications", {T::Activity}},
      });
}

// The pinned present. Expected delays and expiry ticks are worked out from this moment or from the
// midnight before it.
const DateTime kEvening = DateTime::FromDate(2024, 3, 12, 20, 0, 0, 0, DateTimeKind::Local);

class NotifiHelperTest : public ::testing::Test {
 protected:
  // The in-memory store keeps saved data from passing between runs. The recorder is both
  // registered and kept in a field, so a test can script its answers and read its journal.
  void SetUp() override {
    PluginHost::Reset();
    DateTime::SetNowOverride(kEvening);
    engine::PlayerPrefs::OpenInMemory();
    helper = engine_.scene().Create("NotifiHelper")->AddComponent<NotifiHelper>();
    plugin = FakeNotifer();
    PluginHost::Register(plugin);
  }
  // Without clearing the override, later tests in the same process would still see the pinned
  // time.
  void TearDown() override {
    PluginHost::Reset();
    DateTime::SetNowOverride(std::nullopt);
  }
  std::vector<HelperCall> Scheduled() const { return plugin->Named("SetNotification"); }
  // Unreadable JSON records a failure but does not stop the test; the caller then compares against
  // whatever the NotiData holds.
  static NotiData DataOf(const HelperCall& c) {
    NotiData d;
    std::string error;
    EXPECT_TRUE(NotiData::FromJson(c.args[11], d, error)) << error;
    return d;
  }
  // The constructor sets the expiry from the time plus 24 hours. It is overwritten here so that a
  // test can place it exactly on, just before or just after the pinned now.
  static std::string Json(DataType id, int64_t expires) {
    NotiData d(id, kEvening, RewardType::MONEY, 15, 24);
    d.expires = expires;
    return d.ToJson();
  }

  engine::Engine engine_;
  NotifiHelper* helper = nullptr;
  std::shared_ptr<RecordingHelper> plugin;
};

TEST_F(NotifiHelperTest, DailyReminderAtEightInTheEvening) {
  NotifiHelper::SetDailyReminder();
  auto calls = Scheduled();
  ASSERT_EQ(calls.size(), 3u);
  // Hours since the midnight that began 12 March, not since the pinned 20:00: 24 + 17.5 = 41.5
  // stands for 17:30 on the 13th, and each later entry adds a day. In milliseconds 41.5 hours are
  // 149400000, which fits an int.
  const double hours[] = {41.5, 65.5, 89.5};
  const char* names[] = {"RemiderOne", "RemiderTwo", "RemiderThree"};
  const char* titles[] = {"\U0001F60E HEY... did you miss something?", "Someone send you a \U0001F381 with love!",
                          "\U0001F381 You've got 15 minutes UNLIMITED live!"};
  const char* messages[] = {"Take this booster and explore...", "Check it right now!",
                            "Get it right now and let's play!"};
  for (int i = 0; i < 3; ++i) {
    const auto& a = calls[i].args;
    EXPECT_EQ(a[1], std::to_string(i + 1)) << "the kind is the id";
    EXPECT_EQ(a[2], std::to_string(static_cast<int>(hours[i] * 3600 * 1000)));
    EXPECT_EQ(a[3], titles[i]);
    EXPECT_EQ(a[4], messages[i]);
    EXPECT_EQ(a[5], "ic_stat_album");
    EXPECT_EQ(a[6], "app_icon");
    EXPECT_EQ(a[7], "default");
    EXPECT_EQ(a[8], PluginHost::BundleIdentifier());
    EXPECT_EQ(a[9], "default");
    EXPECT_EQ(a[10], names[i]);
    NotiData d = DataOf(calls[i]);
    const DateTime at = DateTime::FromDate(2024, 3, 13 + i, 17, 30, 0, 0, DateTimeKind::Local);
    EXPECT_EQ(d.time, at.ToString());
    // The data stays good for 24 hours after the reminder's own time, not after the moment of
    // scheduling.
    EXPECT_EQ(d.expires, at.AddHours(24).Ticks());
    EXPECT_EQ(d.rewardType, RewardType::MONEY);
    EXPECT_EQ(d.rewardValue, 15);
  }
}

// Each start, and each change of the setting, cancels the reminders of before; new ones
// follow only while the player has them on.
TEST_F(NotifiHelperTest, RemindersAreResetAndScheduledOnlyWhenOn) {
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    plugin->calls.clear();
    NotifiHelper::ResetReminders(on);
    std::vector<std::string> calls;
    // The whole journal is compared in order. The cancels must come first, because the new
    // reminders use the same ids 1 to 3 and would otherwise be cancelled again.
    for (const HelperCall& c : plugin->calls) calls.push_back(c.method + " " + c.args[1]);
    std::vector<std::string> expected = {"CancelNotification 1", "CancelNotification 2", "CancelNotification 3"};
    if (on) expected.insert(expected.end(), {"SetNotification 1", "SetNotification 2", "SetNotification 3"});
    EXPECT_EQ(calls, expected);
  }
}

// An icon set on the component replaces the ic_stat_album seen in the daily test. Delay and time
// both count from midnight: i = 1 gives 120000 ms and 00:02.
TEST_F(NotifiHelperTest, TestRemindersAreOneTwoAndThreeMinutesFromMidnight) {
  helper->smallIcon = "ic_custom";
  helper->SetTest();
  auto calls = Scheduled();
  ASSERT_EQ(calls.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(calls[i].args[2], std::to_string((i + 1) * 60'000));
    EXPECT_EQ(calls[i].args[5], "ic_custom");
    EXPECT_EQ(DataOf(calls[i]).time, DateTime::FromDate(2024, 3, 12, 0, i + 1, 0).ToString());
  }
}

// The limit itself counts: 299 seconds schedule nothing, 300 do. This delay runs from now and not
// from midnight, so it is 300000 ms with a time of 20:05.
TEST_F(NotifiHelperTest, LivesIsFullNeedsFiveMinutes) {
  NotifiHelper::SetLivesIsFull(299);
  EXPECT_TRUE(Scheduled().empty());
  NotifiHelper::SetLivesIsFull(300);
  auto calls = Scheduled();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args[1], "4");
  EXPECT_EQ(calls[0].args[2], "300000");
  EXPECT_EQ(calls[0].args[3], "\U0001F446 keep TAPPING!");
  EXPECT_EQ(calls[0].args[4], "FULL lives! Let't music!!!");
  EXPECT_EQ(calls[0].args[10], "LiveIsFull");
  NotiData d = DataOf(calls[0]);
  EXPECT_EQ(d.rewardValue, 0);
  EXPECT_EQ(d.time, kEvening.AddSeconds(300).ToString());
}

// The delay is the target minus now, here -90 * 60000 = -5400000 ms. It is passed on as it is, not
// raised to 0.
TEST_F(NotifiHelperTest, HappyTimeInThePastGivesANegativeDelay) {
  LogCapture log;
  NotifiHelper::SetHappyTime(kEvening.AddMinutes(-90), RewardType::SONG, 1, "Happy", "time");
  auto calls = Scheduled();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args[1], "0");
  EXPECT_EQ(calls[0].args[2], "-5400000");
  EXPECT_EQ(calls[0].args[3], "Happy");
  EXPECT_EQ(calls[0].args[10], "HappyTime");
  EXPECT_EQ(DataOf(calls[0]).rewardType, RewardType::SONG);
  EXPECT_TRUE(log.Contains("SetHappyTime: " + kEvening.AddMinutes(-90).ToString() + " SONG"));
}

// Fractions are cut towards zero on both sides. Thirty days are 2592000000 ms, more than an int
// can hold, and converting such a double to int without a clamp is undefined in C++.
TEST_F(NotifiHelperTest, DelaysBeyondTheIntRangeStopAtItsEnds) {
  EXPECT_EQ(NotifiHelper::ToDelayMs(1.9), 1);
  EXPECT_EQ(NotifiHelper::ToDelayMs(-1.9), -1);
  EXPECT_EQ(NotifiHelper::ToDelayMs(30.0 * 24 * 3600 * 1000), 2147483647);
  // Written as a subtraction because 2147483648 does not fit an int, so its negation would not
  // have type int.
  EXPECT_EQ(NotifiHelper::ToDelayMs(-30.0 * 24 * 3600 * 1000), -2147483647 - 1);
}

// The exact text is compared, which fixes the member order, the lack of spaces and the enums as
// numbers: RemiderTwo and SONG both come out as 2. The expiry is 24 hours after the time, given in
// ticks.
TEST_F(NotifiHelperTest, JsonMembersComeInTheirOrder) {
  NotiData d(DataType::RemiderTwo, DateTime::FromDate(2024, 1, 2, 3, 4, 5), RewardType::SONG, 7, 24);
  EXPECT_EQ(d.ToJson(), "{\"id\":2,\"rewardType\":2,\"rewardValue\":7,\"time\":\"2024-01-02 03:04:05\",\"expires\":" +
                            std::to_string(DateTime::FromDate(2024, 1, 3, 3, 4, 5).Ticks()) + "}");
}

TEST_F(NotifiHelperTest, FromStringRejectsEmptyUnreadableAndStaleData) {
  LogCapture log;
  const int64_t now = kEvening.Ticks();
  auto atNow = NotifiHelper::FromString(Json(DataType::RemiderOne, now));
  ASSERT_TRUE(atNow) << "expiring now is not yet stale";
  EXPECT_EQ(atNow->id, DataType::RemiderOne);
  // A single tick past the expiry is enough to make the data stale.
  EXPECT_FALSE(NotifiHelper::FromString(Json(DataType::RemiderOne, now - 1)));
  EXPECT_TRUE(log.Contains("[NotifiHelper] RemiderOne is expires"));
  EXPECT_FALSE(NotifiHelper::FromString(""));
  EXPECT_FALSE(NotifiHelper::FromString("{not json"));
  EXPECT_TRUE(log.Contains("[NotifiHelper] FromString: "));
  // This is valid JSON, but an array where an object is needed.
  EXPECT_FALSE(NotifiHelper::FromString("[1,2]"));
}

TEST_F(NotifiHelperTest, CheckNotifiDataKeepsOnlyLiveDataAndTidiesUp) {
  const int64_t now = kEvening.Ticks();
  // The list needs an expiry later than now, while FromString still accepts one equal to now, so
  // this entry can be parsed and is dropped all the same.
  plugin->answers["GetNotifiData:RemiderOne"] = Json(DataType::RemiderOne, now);  // expires now: dropped
  plugin->answers["GetNotifiData:RemiderTwo"] = Json(DataType::RemiderTwo, now + 1);
  // Bad data for one kind must not stop the pass over the others. The kinds without an entry here
  // get an empty result from the recorder.
  plugin->answers["GetNotifiData:LiveIsFull"] = "garbage";
  std::vector<NotiData> got;
  bool called = false;
  NotifiHelper::CheckNotifiData(
      [&](const std::vector<NotiData>& list) {
        called = true;
        got = list;
      },
      true, true, true);
  ASSERT_TRUE(called);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, DataType::RemiderTwo);
  EXPECT_EQ(plugin->Named("GetNotifiData").size(), 6u) << "every kind, in order";
  EXPECT_EQ(plugin->Named("GetNotifiData")[5].args[1], "InfiniteLive");
  // Tidying covers all six kinds, including those whose data was missing, unreadable or dropped.
  EXPECT_EQ(plugin->Named("DelNotifiData").size(), 6u);
  EXPECT_EQ(plugin->Named("ClearNotifications").size(), 1u) << "once, not per kind";
  auto cancels = plugin->Named("CancelNotification");
  ASSERT_EQ(cancels.size(), 6u);
  EXPECT_EQ(cancels[0].args[1], "0");
  EXPECT_EQ(cancels[5].args[1], "5");
}

TEST_F(NotifiHelperTest, WithoutAUsableClassSchedulingLogsAndReadingFindsNothing) {
  PluginHost::Unregister("com.tarvik.helper.Notifer");
  LogCapture log;
  NotifiHelper::SetLivesIsFull(600);
  EXPECT_TRUE(log.Contains("SetNotification: Ajc NULL"));
  bool called = false;
  NotifiHelper::CheckNotifiData([&](const std::vector<NotiData>&) { called = true; }, false, false, false);
  // With the class missing the callback does not run at all, so a caller cannot count on an
  // answer. The disabled layer further down does call it, with an empty list.
  EXPECT_FALSE(called);
  EXPECT_TRUE(log.Contains("CheckNotifiData: Ajc NULL"));
  EXPECT_FALSE(NotifiHelper::GetNotifiData(DataType::RemiderOne, true, true));

  // With the native layer off everything is silent and the check reports an empty list.
  tovo::PluginHelper::SetNativeDisabled(true);
  // Drops the messages logged so far, so the last log check sees only what is written while the
  // layer is off.
  log.lines.clear();
  NotifiHelper::SetDailyReminder();
  NotifiHelper::CancelAll();
  NotifiHelper::Clear();
  // called is still false at this point, so it turns true only if the callback runs and its list
  // is empty.
  NotifiHelper::CheckNotifiData([&](const std::vector<NotiData>& list) { called = list.empty(); }, true, true, true);
  EXPECT_TRUE(called);
  EXPECT_TRUE(log.lines.empty());
  // TearDown does not set this switch, so the test turns it back for those that follow.
  tovo::PluginHelper::SetNativeDisabled(false);
}

// A message names a scene object and a method, and the queue is pumped before the result is
// checked. OnReceive and OnNotifiReceice both end in the same event, in the order sent. The pinned
// clock makes a margin of 10 ticks enough on either side of the expiry.
TEST_F(NotifiHelperTest, AReceivedNotificationReachesTheSubscribers) {
  std::vector<DataType> got;
  helper->OnNotifiReceice.Subscribe([&](const NotiData& d) { got.push_back(d.id); });
  LogCapture log;
  PluginHost::SendMessage("NotifiHelper", "OnReceive", Json(DataType::RemiderThree, kEvening.Ticks() + 10));
  PluginHost::SendMessage("NotifiHelper", "OnNotifiReceice", Json(DataType::RemiderTwo, kEvening.Ticks() + 10));
  PluginHost::SendMessage("NotifiHelper", "OnReceive", Json(DataType::RemiderOne, kEvening.Ticks() - 10));
  PluginHost::PumpMessages();
  EXPECT_EQ(got, (std::vector<DataType>{DataType::RemiderThree, DataType::RemiderTwo})) << "stale data is not handed out";
  EXPECT_TRUE(log.Contains("[NotifiHelper] OnReceive: {"));
}

// The registered object and method names match a target used in the message test above, so a
// message sent to them reaches the helper's subscribers.
TEST_F(NotifiHelperTest, SetListenerRegistersTheObject) {
  helper->SetListener();
  ASSERT_EQ(plugin->Named("SetCallbackObject").size(), 1u);
  EXPECT_EQ(plugin->Named("SetCallbackObject")[0].args[0], "NotifiHelper");
  EXPECT_EQ(plugin->Named("SetCallbackMethodSuccess")[0].args[0], "OnNotifiReceice");
}

// With the desktop notifier: a reminder outlives a restart of the game, arrives, and
// its data goes stale a day after its time.
TEST_F(NotifiHelperTest, DesktopRemindersSurviveARestartAndExpire) {
  // Removes the recorder registered by SetUp, so the desktop notifier takes the calls instead.
  PluginHost::Reset();
  // The notifier's own clock, read by reference so that later changes reach it. NotifiHelper
  // judges expiry by DateTime's override, so the test has to move both.
  int64_t wallMs = 1'700'000'000'000;
  auto start = [&] {
    engine::DesktopNotifier::Options o;
    o.nowMs = [&] { return wallMs; };
    o.show = [](const std::string&, const std::string&) {};
    PluginHost::Register(std::make_shared<engine::DesktopNotifier>(o));
  };
  start();
  // 21:00 today; the delay counts from midnight, so it falls due 21 hours from now.
  NotifiHelper::SetOneDayReminder(0, 21, 0, 0);
  // The host lets go of its notifier here, and start() makes a new one, so whatever is found
  // afterwards was kept outside that object.
  PluginHost::Reset();  // the game closes

  start();
  std::vector<NotiData> received;
  helper->OnNotifiReceice.Subscribe([&](const NotiData& d) { received.push_back(d); });
  // Reading with autoDel off leaves the stored data in place for the delivery and the later reads.
  auto kept = NotifiHelper::GetNotifiData(DataType::RemiderOne, false, false);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->time, DateTime::FromDate(2024, 3, 12, 21, 0, 0).ToString());

  // 21 hours make the reminder due by the notifier's clock. The game's clock moves to 21:00 on the
  // 12th, a day before the expiry, so the data is still accepted. The second pump shows that the
  // reminder is not handed out twice.
  wallMs += 21LL * 3600 * 1000;
  DateTime::SetNowOverride(kEvening.AddHours(1));
  PluginHost::PumpMessages();
  PluginHost::PumpMessages();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].id, DataType::RemiderOne);

  // The data expires at 21:00 on the 13th and that instant still counts as live, hence the extra
  // millisecond.
  DateTime::SetNowOverride(DateTime::FromDate(2024, 3, 13, 21, 0, 0, 1, DateTimeKind::Local));
  EXPECT_FALSE(NotifiHelper::GetNotifiData(DataType::RemiderOne, true, false)) << "a day after its time";
  // Back at this time the data would be live again, so finding nothing shows that the stale read
  // above deleted it.
  DateTime::SetNowOverride(kEvening);
  EXPECT_FALSE(NotifiHelper::GetNotifiData(DataType::RemiderOne, false, false)) << "deleted by autoDel";
}

}  // namespace
