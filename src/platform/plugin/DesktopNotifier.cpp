#include "platform/plugin/DesktopNotifier.h"

#include <utility>

#include "platform/engine/Log.h"
#include "platform/plugin/DesktopTimer.h"
#include "platform/plugin/FileChooserCommand.h"
#include "platform/plugin/PluginHost.h"

namespace engine {

DesktopNotifier::DesktopNotifier(Options options) : PluginClass(kClassName), options_(std::move(options)) {
  using T = PluginType;
  Define("Validate", {}, [](const PluginArgs&) { return PluginCallResult::Text("desktop"); });
  Define("SetCallbackObject", {T::String}, [this](const PluginArgs& a) {
    object_ = Str(a, 0);
    return PluginCallResult::Nothing();
  });
  Define("SetCallbackMethodSuccess", {T::String}, [this](const PluginArgs& a) {
    method_ = Str(a, 0);
    return PluginCallResult::Nothing();
  });
  Define("SetNotification",
         {T::Activity, T::Int, T::Int, T::String, T::String, T::String, T::String, T::String, T::String, T::String,
          T::String, T::String},
         [this](const PluginArgs& a) { return SetNotification(a); });
  Define("GetNotifiData", {T::Activity, T::String},
         [](const PluginArgs& a) { return PluginCallResult::Text(NotificationStore::GetData(Str(a, 1))); });
  Define("DelNotifiData", {T::Activity, T::String}, [](const PluginArgs& a) {
    NotificationStore::DeleteData(Str(a, 1));
    return PluginCallResult::Nothing();
  });
  Define("CancelNotification", {T::Activity, T::Int}, [this](const PluginArgs& a) {
    EnsureLoaded();
    const int id = Int(a, 1);
    for (const Entry& e : entries_) {
      if (e.n.id == id && (e.n.desktopTimer || e.timerPending)) {
        RunTimerCommand(DesktopTimer::CancelCommand("systemctl", id));
      }
    }
    std::erase_if(entries_, [id](const Entry& e) { return e.n.id == id; });
    NotificationStore::RemoveSchedule(id);
    return PluginCallResult::Nothing();
  });
  Define("ClearNotifications", {T::Activity}, [](const PluginArgs&) {
    // notify-send gives no handle to take a shown notification back; the desktop's own
    // tray lets the player dismiss them.
    Log::Write("[Notifer] shown notifications stay in the desktop's tray");
    return PluginCallResult::Nothing();
  });
  Define("DesktopTimers", {}, [this](const PluginArgs&) {
    const int t = timers_.load();
    return PluginCallResult::Text(t == 1 ? "yes" : t == 0 ? "no" : "");
  });
  entries_.reserve(8);
  answers_.reserve(8);
  taking_.reserve(8);
  if (options_.desktopTimers) {
    timers_ = options_.desktopTimers() ? 1 : 0;
  } else if (FileChooser::Headless()) {
    timers_ = 0;
  } else {
    // Asked once at start, off the main thread: a user bus without a service manager
    // behind it would take every timer and show none.
    worker_.Post([this] {
      std::string why;
      const bool ok = DesktopTimer::Probe(why, &popups_);
      if (!ok) Log::Write("[Notifer] no desktop timers (" + why + "): notifications appear while the game runs");
      timers_ = ok ? 1 : 0;
    });
  }
}

// Ends a helper program that is still running and refuses later ones, so the worker is not held up
// by it. worker_ is the last member and so is destroyed before popups_, which its tasks use.
DesktopNotifier::~DesktopNotifier() { popups_.Terminate(); }

int64_t DesktopNotifier::Now() const {
  if (options_.nowMs) return options_.nowMs();
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void DesktopNotifier::EnsureLoaded() {
  if (loaded_) return;
  // Set before loading, so the stored schedules enter the list once; a second load would duplicate
  // their reports.
  loaded_ = true;
  const int64_t now = Now();
  for (ScheduledNotification& n : NotificationStore::LoadSchedules()) {
    Entry e;
    // What was already due at loading gets its report but no pop-up. With now at 5000, a due time
    // of 5000 gives false and 5001 gives true.
    e.popUp = n.dueMs > now;
    e.n = std::move(n);
    entries_.push_back(std::move(e));
  }
}

PluginCallResult DesktopNotifier::SetNotification(const PluginArgs& a) {
  EnsureLoaded();
  Entry e;
  const int delay = Int(a, 2);
  e.n.id = Int(a, 1);
  e.n.dueMs = Now() + delay;
  e.n.title = Str(a, 3);
  e.n.message = Str(a, 4);
  e.n.data = Str(a, 11);
  e.popUp = true;
  e.immediate = delay == 0;
  NotificationStore::SetData(Str(a, 10), e.n.data);
  if (e.immediate) {
    entries_.push_back(std::move(e));
    return PluginCallResult::Nothing();
  }
  // Marked as the desktop's only once systemd-run has said yes (TakeTimerAnswers).
  e.n.desktopTimer = false;
  e.timerPending = delay >= kDesktopTimerMinMs && timers_.load() != 0;
  NotificationStore::SaveSchedule(e.n);
  // A new schedule under an id replaces the old one, as on the phone.
  bool hadTimer = false;
  std::erase_if(entries_, [&](const Entry& old) {
    if (old.immediate || old.n.id != e.n.id) return false;
    hadTimer |= old.n.desktopTimer || old.timerPending;
    return true;
  });
  // The unit of an earlier schedule under this id would block the new one's name.
  if (hadTimer || e.timerPending) RunTimerCommand(DesktopTimer::CancelCommand("systemctl", e.n.id));
  if (e.timerPending) ScheduleTimer(e.n);
  entries_.push_back(std::move(e));
  return PluginCallResult::Nothing();
}

void DesktopNotifier::ScheduleTimer(const ScheduledNotification& n) {
  worker_.Post([this, id = n.id, due = n.dueMs,
                argv = DesktopTimer::ScheduleCommand("systemd-run", n.id, n.dueMs, n.title, n.message)] {
    // The start's probe runs first on this thread: a "no" there sets no timer at all.
    bool set = false;
    if (timers_.load() != 0) {
      ProcessResult r = popups_.Run(argv, 4096);
      set = r.started && !r.signalled && r.exitCode == 0;
      if (!set) {
        Log::Write("[Notifer] the desktop timer was not set (" +
                   (r.started ? argv[0] + " exit " + std::to_string(r.exitCode) : r.error) +
                   "): notifications appear while the game runs");
        timers_ = 0;
      }
    }
    std::lock_guard lock(answersMutex_);
    answers_.push_back({id, due, set});
  });
}

void DesktopNotifier::TakeTimerAnswers() {
  if (timers_.load() == 0 && !timersGone_) {
    // Timers kept from an earlier start may be gone with the service manager: the game
    // shows those notifications itself from now on.
    timersGone_ = true;
    for (Entry& e : entries_) {
      if (!e.n.desktopTimer) continue;
      e.n.desktopTimer = false;
      NotificationStore::SaveSchedule(e.n);
    }
  }
  {
    std::lock_guard lock(answersMutex_);
    if (answers_.empty()) return;
    taking_.swap(answers_);
  }
  for (const TimerAnswer& a : taking_) {
    for (Entry& e : entries_) {
      if (e.immediate || !e.timerPending || e.n.id != a.id || e.n.dueMs != a.dueMs) continue;
      e.timerPending = false;
      if (a.set) {
        e.n.desktopTimer = true;
        NotificationStore::SaveSchedule(e.n);
      }
    }
  }
  taking_.clear();
}

void DesktopNotifier::RunTimerCommand(std::vector<std::string> argv) {
  // Stopping a timer that already fired and went is no failure: the outcome is not read.
  worker_.Post([this, argv = std::move(argv)] { popups_.Run(argv, 4096); });
}

// Includes immediate entries and due ones that still wait for a receiver.
int DesktopNotifier::ScheduledCount() {
  EnsureLoaded();
  return static_cast<int>(entries_.size());
}

void DesktopNotifier::Update() {
  EnsureLoaded();
  TakeTimerAnswers();
  if (entries_.empty()) return;
  const int64_t now = Now();
  for (size_t i = 0; i < entries_.size();) {
    Entry& e = entries_[i];
    if (e.n.dueMs > now) {
      ++i;
      continue;
    }
    if (e.popUp && !e.shown) {
      e.shown = true;
      // A desktop timer shows its own, at the same moment.
      if (!e.n.desktopTimer) PopUp(e.n.title, e.n.message);
    }
    if (!PluginHost::HasReceiver(object_)) {
      ++i;
      continue;
    }
    PluginHost::SendMessage(object_, method_, e.n.data);
    if (!e.immediate) NotificationStore::RemoveSchedule(e.n.id);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

// A show option replaces everything else and runs on the calling thread; notify-send runs on the
// worker, as it blocks until the program ends.
void DesktopNotifier::PopUp(const std::string& title, const std::string& message) {
  if (options_.show) {
    options_.show(title, message);
    return;
  }
  if (FileChooser::Headless()) {
    // The exchange lets only the first failure write to the log. The flag is atomic because the
    // worker's task below uses it too.
    if (!warnedNoPopups_.exchange(true)) Log::Write("[Notifer] no desktop to show notifications on");
    return;
  }
  worker_.Post([this, title, message] {
    // "--" ends the options, so a title that starts with "-" is still only a title.
    ProcessResult r = popups_.Run({"notify-send", "--app-name=Tovo", "--", title, message});
    if ((!r.started || r.exitCode != 0) && !warnedNoPopups_.exchange(true)) {
      Log::Write("[Notifer] desktop notifications are not available: " +
                 (r.started ? "notify-send exit " + std::to_string(r.exitCode) : r.error));
    }
  });
}

}  // namespace engine
