#pragma once

#include <atomic>
#include <chrono>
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
// has user timers, a notification due a minute or more ahead is also given to one, so
// it appears on time with the game closed; cancelling it stops that timer.
class DesktopNotifier : public PluginClass {
 public:
  static constexpr const char* kClassName = "com.tarvik.helper.Notifer";

  struct Options {
    // Wall clock in milliseconds since 1970; the system clock when empty.
    std::function<int64_t()> nowMs;
    // Shows one notification on the desktop; notify-send when empty.
    std::function<void(const std::string& title, const std::string& message)> show;
    // Whether notifications due later are also handed to a desktop timer (systemd-run),
    // so they appear while the game is closed; when empty: on a desktop that has one.
    std::function<bool()> desktopTimers;
  };
  // Only what is due this far ahead goes to a desktop timer; sooner ones the game shows.
  static constexpr int kDesktopTimerMinMs = 60'000;

  explicit DesktopNotifier(Options options = {});
  ~DesktopNotifier() override;

  void Update() override;
  int ScheduledCount();
  bool WaitIdle(std::chrono::milliseconds timeout) { return worker_.WaitIdle(timeout); }

 private:
  struct Entry {
    ScheduledNotification n;
    bool popUp = false;  // falls due while the game runs
    bool shown = false;
    // Asked for with no delay: shown at once, reported once, never stored, and no
    // schedule under the same id is replaced by it.
    bool immediate = false;
  };
  bool UseDesktopTimers();
  void RunTimerCommand(std::vector<std::string> argv);
  void EnsureLoaded();
  int64_t Now() const;
  void PopUp(const std::string& title, const std::string& message);
  PluginCallResult SetNotification(const PluginArgs& a);

  Options options_;
  std::string object_ = "NotifiHelper";
  std::string method_ = "OnReceive";
  bool loaded_ = false;
  int useTimers_ = -1;  // not yet decided
  std::vector<Entry> entries_;
  std::atomic<bool> warnedNoPopups_{false};
  ChildProcess popups_;
  TaskThread worker_{"Notifer"};
};

}  // namespace engine
