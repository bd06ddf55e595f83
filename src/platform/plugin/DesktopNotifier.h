#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/plugin/ChildProcess.h"
#include "platform/plugin/NotificationStore.h"
#include "platform/plugin/PluginClass.h"
#include "platform/plugin/TaskThread.h"

namespace engine {

// com.tarvik.helper.Notifer on the desktop. Schedules live in the preference store, so
// they survive a restart. A notification that falls due while the game runs pops up on
// the desktop (notify-send, off the main thread) and its data text is reported to the
// callback object; one that fell due while the game was closed is reported at the next
// start. A report waits until the callback object is in the scene. Where the desktop
// has user timers (a user service manager that answers), a notification due a minute
// or more ahead is also given to one, so it appears on time with the game closed;
// cancelling it stops that timer. Only a timer that systemd-run confirmed counts: until
// then, and when it fails, the game shows the notification itself while it runs.
class DesktopNotifier : public PluginClass {
 public:
  static constexpr const char* kClassName = "com.tarvik.helper.Notifer";

  struct Options {
    // Wall clock in milliseconds since 1970; the system clock when empty.
    std::function<int64_t()> nowMs;
    // Shows one notification on the desktop; notify-send when empty.
    std::function<void(const std::string& title, const std::string& message)> show;
    // Whether notifications due later are also handed to a desktop timer (systemd-run),
    // so they appear while the game is closed; when empty: asked of the user service
    // manager at start, off the main thread.
    std::function<bool()> desktopTimers;
  };
  // Only what is due this far ahead goes to a desktop timer; sooner ones the game shows.
  static constexpr int kDesktopTimerMinMs = 60'000;

  explicit DesktopNotifier(Options options = {});
  ~DesktopNotifier() override;

  void Update() override;
  int ScheduledCount();
  // Whether notifications can appear while the game is closed: 1 yes, 0 no, -1 not yet
  // known. Also the answer of the helper's "DesktopTimers" method ("yes", "no", "").
  int DesktopTimers() const { return timers_.load(); }
  bool WaitIdle(std::chrono::milliseconds timeout) { return worker_.WaitIdle(timeout); }

 private:
  struct Entry {
    ScheduledNotification n;
    bool popUp = false;  // falls due while the game runs
    bool shown = false;
    // Asked for with no delay: shown at once, reported once, never stored, and no
    // schedule under the same id is replaced by it.
    bool immediate = false;
    bool timerPending = false;  // handed to systemd-run, not yet confirmed
  };
  // What the worker heard from systemd-run about one schedule.
  struct TimerAnswer {
    int id;
    int64_t dueMs;
    bool set;
  };
  void RunTimerCommand(std::vector<std::string> argv);
  void ScheduleTimer(const ScheduledNotification& n);
  void TakeTimerAnswers();
  void EnsureLoaded();
  int64_t Now() const;
  void PopUp(const std::string& title, const std::string& message);
  PluginCallResult SetNotification(const PluginArgs& a);

  Options options_;
  std::string object_ = "NotifiHelper";
  std::string method_ = "OnReceive";
  bool loaded_ = false;
  std::atomic<int> timers_{-1};
  bool timersGone_ = false;
  std::mutex answersMutex_;
  std::vector<TimerAnswer> answers_;
  std::vector<TimerAnswer> taking_;
  std::vector<Entry> entries_;
  std::atomic<bool> warnedNoPopups_{false};
  ChildProcess popups_;
  TaskThread worker_{"Notifer"};
};

}  // namespace engine
