#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ChildProcess;

// A notification the desktop shows by itself at a given time, whether the game runs or
// not: a transient timer of the systemd user session (systemd-run --user) that runs
// notify-send. The texts travel as the unit's environment and reach notify-send as
// whole arguments, so nothing in them is ever read as a command, an option or a
// substitution.
class DesktopTimer {
 public:
  // "tovo-notification-<id>": one unit per notification id, so a new schedule replaces
  // the old one and a cancel finds it.
  static std::string UnitName(int id);
  // The calendar time systemd reads, in UTC: "2026-12-26 16:30:00 UTC".
  static std::string CalendarTime(int64_t dueMs);
  // A text made safe for the unit's environment: control characters become spaces and
  // bytes that are not UTF-8 become "?".
  static std::string CleanText(std::string_view text);

  static std::vector<std::string> ScheduleCommand(const std::string& systemdRun, int id, int64_t dueMs,
                                                  const std::string& title, const std::string& message);
  static std::vector<std::string> CancelCommand(const std::string& systemctl, int id);

  // systemd-run and systemctl in PATH and a user session bus to reach them by.
  static bool Available();
  // Available, and a user service manager answers on that bus ("systemctl --user
  // is-system-running" says it runs, even degraded): only then does systemd-run start
  // timers. Blocks for the child process, run by `runner` when given (so its owner can
  // end it); `why` says what was missing.
  static bool Probe(std::string& why, ChildProcess* runner = nullptr);
};

}  // namespace engine
