/*
 * Schedules notifications through the plugin bridge and follows them until they are shown and
 * reported to a receiver in the scene. The clock is the fixture's now field and nothing falls due
 * by itself: a test moves now and pumps, once to fire and queue the report and once more to
 * deliver it. Schedules live in a PlayerPrefs store on disk, so Restart can close and reopen it to
 * stand for a new run of the game. The second fixture adds desktop timers and puts recording
 * scripts in place of the systemd tools.
 */
#include "platform/plugin/DesktopNotifier.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "ServicesTestSupport.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/plugin/PluginClassHandle.h"
#include "platform/store/PlayerPrefs.h"

namespace {

using engine::DesktopNotifier;
using engine::PluginArgs;
using engine::PluginClassHandle;
using engine::PluginHost;
using servicestest::Recorder;

constexpr int64_t kStart = 1'700'000'000'000;  // a fixed wall-clock instant, ms

class DesktopNotifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PluginHost::Reset();
    engine::PlayerPrefs::Open(dir.path);
    engine::PlayerPrefs::DeleteAll();
  }
  // Goes back to the in-memory store, so that tests run later in this process do not write to this
  // temporary folder.
  void TearDown() override {
    PluginHost::Reset();
    engine::PlayerPrefs::Close();
    engine::PlayerPrefs::OpenInMemory();
  }

  // A fresh notifier, as after a start of the game.
  void Start() {
    // The notifier reads these options when it is built, so desktopTimers has to be set before
    // Start. The callbacks go through this, so later changes to now are seen at once.
    DesktopNotifier::Options o;
    if (desktopTimers) o.desktopTimers = [] { return true; };
    o.nowMs = [this] { return now; };
    o.show = [this](const std::string& title, const std::string& message) { shown.push_back(title + "|" + message); };
    notifier = std::make_shared<DesktopNotifier>(o);
    PluginHost::Register(notifier);
  }
  // The game closes: the notifier goes, the store is flushed and opened again.
  void Restart() {
    // The host and the fixture both hold the notifier, and both let go of it before the store is
    // closed.
    PluginHost::Reset();
    notifier.reset();
    engine::PlayerPrefs::Close();
    engine::PlayerPrefs::Open(dir.path);
    Start();
  }
  engine::PluginCallResult Call(const std::string& method, PluginArgs args) {
    return PluginClassHandle(DesktopNotifier::kClassName).CallStatic(method, args);
  }
  void Schedule(int id, int delayMs, const std::string& name, const std::string& data) {
    // The arguments go by position: id and delay in milliseconds come after the activity, and the
    // name and data come last. GetNotifiData later finds the data by that name, while cancelling
    // goes by the id.
    auto r = Call("SetNotification", {PluginHost::CurrentActivity(), id, delayMs, std::string("Title ") + name,
                                      std::string("Message"), std::string("ic_stat_album"), std::string("app_icon"),
                                      std::string("default"), PluginHost::BundleIdentifier(), std::string("default"),
                                      name, data});
    // A fatal assertion leaves only this helper; the calling test goes on.
    ASSERT_TRUE(r.ok) << r.error;
  }
  // Reports are sent to the object with this name, so a test without it has no receiver.
  Recorder* AddReceiver() { return engine_.scene().Create("NotifiHelper")->AddComponent<Recorder>(); }

  engine::Engine engine_;
  servicestest::TempDir dir;
  int64_t now = kStart;
  bool desktopTimers = false;
  std::shared_ptr<DesktopNotifier> notifier;
  std::vector<std::string> shown;
};

TEST_F(DesktopNotifierTest, DueWhileRunningShowsOnTheDesktopAndReportsTheData) {
  Recorder* r = AddReceiver();
  Start();
  Schedule(1, 60'000, "RemiderOne", "{\"id\":1}");
  // One millisecond short of the 60,000 ms delay; the next step lands exactly on it, which already
  // counts as due.
  now += 59'999;
  PluginHost::PumpMessages();
  PluginHost::PumpMessages();
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(r->got.empty());
  now += 1;
  PluginHost::PumpMessages();  // fires and queues the report
  PluginHost::PumpMessages();  // delivers it
  EXPECT_EQ(shown, std::vector<std::string>{"Title RemiderOne|Message"});
  ASSERT_EQ(r->got.size(), 1u);
  EXPECT_EQ(r->got[0], (std::pair<std::string, std::string>{"OnReceive", "{\"id\":1}"}));
  EXPECT_EQ(notifier->ScheduledCount(), 0);
  PluginHost::PumpMessages();
  EXPECT_EQ(r->got.size(), 1u) << "reported once";
}

TEST_F(DesktopNotifierTest, SchedulesSurviveARestart) {
  Start();
  Schedule(2, 3'600'000, "RemiderTwo", "two");
  Schedule(3, 7'200'000, "RemiderThree", "three");
  Restart();
  EXPECT_EQ(notifier->ScheduledCount(), 2);
  EXPECT_EQ(Call("GetNotifiData", {PluginHost::CurrentActivity(), std::string("RemiderTwo")}).value, "two");

  // One falls due while the game is closed: reported at the next start, not popped up.
  Restart();
  Recorder* r = AddReceiver();
  now += 3'600'000 + 5;
  PluginHost::PumpMessages();
  PluginHost::PumpMessages();
  ASSERT_EQ(r->got.size(), 1u);
  EXPECT_EQ(r->got[0].second, "two");
  // This schedule and the next one are both noticed 5 ms late, so lateness does not decide. What
  // differs is that this one was already due at the first pump after the start.
  EXPECT_TRUE(shown.empty());
  // The other falls due while it runs, so it shows.
  now += 3'600'000;
  PluginHost::PumpMessages();
  PluginHost::PumpMessages();
  ASSERT_EQ(r->got.size(), 2u);
  EXPECT_EQ(r->got[1].second, "three");
  EXPECT_EQ(shown.size(), 1u);
  Restart();
  EXPECT_EQ(notifier->ScheduledCount(), 0) << "a reported schedule is gone for good";
}

TEST_F(DesktopNotifierTest, AReportWaitsForItsReceiver) {
  Start();
  Schedule(4, -1000, "LiveIsFull", "lives");  // already past: due at once
  PluginHost::PumpMessages();
  // A schedule stays on the list until its report can be delivered, even though the desktop has
  // already shown it.
  EXPECT_EQ(notifier->ScheduledCount(), 1) << "nobody to tell yet";
  EXPECT_EQ(shown.size(), 1u);
  Recorder* r = AddReceiver();
  PluginHost::PumpMessages();
  PluginHost::PumpMessages();
  ASSERT_EQ(r->got.size(), 1u);
  EXPECT_EQ(shown.size(), 1u) << "shown once, however long the report waited";
}

TEST_F(DesktopNotifierTest, ReplacingCancellingAndTheNamedData) {
  Recorder* r = AddReceiver();
  Start();
  Schedule(1, 1000, "RemiderOne", "old");
  // The same id replaces the earlier entry, its time and data included, so only "new" arrives at
  // the end.
  Schedule(1, 2000, "RemiderOne", "new");
  EXPECT_EQ(notifier->ScheduledCount(), 1) << "one schedule per id";
  Schedule(2, 1000, "RemiderTwo", "two");
  ASSERT_TRUE(Call("CancelNotification", {PluginHost::CurrentActivity(), 2}).ok);
  EXPECT_EQ(Call("GetNotifiData", {PluginHost::CurrentActivity(), std::string("RemiderTwo")}).value, "two")
      << "cancelling keeps the data";
  ASSERT_TRUE(Call("DelNotifiData", {PluginHost::CurrentActivity(), std::string("RemiderTwo")}).ok);
  EXPECT_EQ(Call("GetNotifiData", {PluginHost::CurrentActivity(), std::string("RemiderTwo")}).value, "");
  // Clearing leaves pending schedules alone: id 1 still reports below.
  EXPECT_TRUE(Call("ClearNotifications", {PluginHost::CurrentActivity()}).ok);

  // Past both delays, so the cancelled id 2 would also have reported here if it were still
  // scheduled.
  now += 5000;
  PluginHost::PumpMessages();
  PluginHost::PumpMessages();
  ASSERT_EQ(r->got.size(), 1u);
  EXPECT_EQ(r->got[0].second, "new");
  Restart();
  EXPECT_EQ(notifier->ScheduledCount(), 0);
}

// systemd-run and systemctl stand-ins that write down every call: the program's name,
// then each argument in brackets, one a line.
class DesktopTimerTest : public DesktopNotifierTest {
 protected:
  void SetUp() override {
    DesktopNotifierTest::SetUp();
    const std::string bin = (dir.path / "bin").string();
    std::filesystem::create_directories(bin);
    for (const char* name : {"systemd-run", "systemctl"}) {
      const std::string script = bin + "/" + name;
      // Each call appends to the journal, and the brackets show where one argument ends and the
      // next begins, even when it holds spaces or quotes.
      std::ofstream(script) << "#!/bin/sh\n{ printf '%s\\n' " << name
                            << "; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } >> '" << Journal() << "'\n";
      chmod(script.c_str(), 0755);
    }
    const char* path = std::getenv("PATH");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    savedPath = path ? path : "";
    setenv("PATH", bin.c_str(), 1);
    desktopTimers = true;
  }
  void TearDown() override {
    setenv("PATH", savedPath.c_str(), 1);
    DesktopNotifierTest::TearDown();
  }
  std::string Journal() const { return (dir.path / "journal").string(); }
  // What the stand-ins were asked since the last look.
  std::string Calls() {
    // The programs run in the background, so the journal is complete only once the notifier is
    // idle.
    EXPECT_TRUE(notifier->WaitIdle(std::chrono::seconds(10)));
    std::ifstream in(Journal());
    std::string all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The journal only grows; seen remembers how far earlier calls have read. If no program has
    // run yet there is no file, and the result is empty.
    std::string fresh = all.substr(std::min(seen, all.size()));
    seen = all.size();
    return fresh;
  }
  void SetWithTexts(int id, int delayMs, const std::string& title, const std::string& message) {
    ASSERT_TRUE(Call("SetNotification", {PluginHost::CurrentActivity(), id, delayMs, title, message,
                                         std::string("ic_stat_album"), std::string("app_icon"), std::string("default"),
                                         PluginHost::BundleIdentifier(), std::string("default"), std::string("n"),
                                         std::string("data")})
                    .ok);
  }
  std::string savedPath;
  size_t seen = 0;
};

// The texts reach notify-send as whole arguments through the unit's environment: no
// shell reads them and systemd only puts them in, so nothing in them runs or splits.
TEST_F(DesktopTimerTest, ALaterNotificationGetsADesktopTimerThatCarriesItsTextsSafely) {
  Start();
  // Mixes shell, systemd and quoting characters with a line break. The break comes out as a space
  // in the expected call, and everything else is unchanged.
  const std::string title = "\U0001F60E $(touch x) ${HOME} `id` %h '\"; rm -rf ~\n-x";
  SetWithTexts(1, 149'400'000, title, "--help");  // 41.5 hours ahead
  // The stop comes first because the unit name is built from the id: an earlier timer for id 1 has
  // to make way. The time is the start, 2023-11-14 22:13:20 UTC, plus 41.5 hours. The "--" before
  // the texts keeps a message such as "--help" from being read as an option.
  EXPECT_EQ(Calls(),
            "systemctl\n[--user]\n[--quiet]\n[stop]\n[tovo-notification-1.timer]\n"
            "systemd-run\n[--user]\n[--quiet]\n[--collect]\n[--unit=tovo-notification-1]\n"
            "[--description=Tovo notification]\n[--on-calendar=2023-11-16 15:43:20 UTC]\n"
            "[--timer-property=AccuracySec=1s]\n"
            "[--setenv=TOVO_TITLE=\U0001F60E $(touch x) ${HOME} `id` %h '\"; rm -rf ~ -x]\n"
            "[--setenv=TOVO_MESSAGE=--help]\n[--]\n[notify-send]\n[--app-name=Tovo]\n[--]\n"
            "[${TOVO_TITLE}]\n[${TOVO_MESSAGE}]\n");

  // Cancelled, also after a restart of the game: the timer goes with it.
  Restart();
  // The notifier is a new object by now, so it knows of the timer only from the store.
  ASSERT_TRUE(Call("CancelNotification", {PluginHost::CurrentActivity(), 1}).ok);
  EXPECT_EQ(Calls(), "systemctl\n[--user]\n[--quiet]\n[stop]\n[tovo-notification-1.timer]\n");
  ASSERT_TRUE(Call("CancelNotification", {PluginHost::CurrentActivity(), 1}).ok);
  EXPECT_EQ(Calls(), "") << "nothing left to stop";
}

TEST_F(DesktopTimerTest, SoonAndImmediateNotificationsAreTheGamesOwn) {
  Recorder* r = AddReceiver();
  Start();
  SetWithTexts(2, 3'600'000, "later", "m");
  (void)Calls();
  SetWithTexts(3, 30'000, "soon", "m");
  EXPECT_EQ(Calls(), "") << "half a minute ahead: no desktop timer";

  // Asked for with no delay: shown at once, and the schedule under its id stays.
  SetWithTexts(2, 0, "now", "m");
  PluginHost::PumpMessages();
  PluginHost::PumpMessages();
  EXPECT_EQ(shown, std::vector<std::string>{"now|m"});
  EXPECT_EQ(Calls(), "");
  ASSERT_EQ(r->got.size(), 1u);
  // Ids 2 and 3. The immediate request used id 2 as well, but did not take the place of the one an
  // hour ahead.
  EXPECT_EQ(notifier->ScheduledCount(), 2);

  // The one with a desktop timer falls due while the game runs: the desktop shows it,
  // the game only hears of it.
  now += 3'600'000;
  PluginHost::PumpMessages();
  PluginHost::PumpMessages();
  // One report from the immediate request, then one each from ids 2 and 3, which are both due
  // after the hour.
  EXPECT_EQ(r->got.size(), 3u);
  EXPECT_EQ(shown, (std::vector<std::string>{"now|m", "soon|m"}));
}

}  // namespace
