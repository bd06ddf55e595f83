/*
 * Builds the argument vectors that schedule and cancel a desktop notification, and checks whether
 * the systemd user session can serve them. ScheduleCommand and CancelCommand run nothing
 * themselves; both take the unit name from UnitName, so a cancel reaches what a schedule with the
 * same id made. Probe asks Available first, which looks only at PATH, the environment and socket
 * files, and then runs systemctl for the manager's own answer. No state is kept between calls.
 */
#include "platform/plugin/DesktopTimer.h"

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>

#include <fmt/format.h>

#include "platform/plugin/ChildProcess.h"

namespace engine {

std::string DesktopTimer::UnitName(int id) { return "tovo-notification-" + std::to_string(id); }

// A due time of 1500 ms gives (1500 + 999) / 1000 = 2, so "1970-01-01 00:00:02 UTC"; exactly 1000
// ms stays at second 1.
std::string DesktopTimer::CalendarTime(int64_t dueMs) {
  // Rounded up, so the notification never comes before its time.
  const std::time_t seconds = static_cast<std::time_t>((dueMs + 999) / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02} UTC", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                     utc.tm_hour, utc.tm_min, utc.tm_sec);
}

std::string DesktopTimer::CleanText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) {
      out += ' ';
      ++i;
      continue;
    }
    // The lead byte gives the length of the sequence: 0xC3 >> 5 is 0x6, so 2 bytes; 0xE2 >> 4 is
    // 0xE, so 3. A stray continuation byte such as 0x80 matches none and gets 0.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // The length test comes before the loop below, which would otherwise read past the end of a
    // cut-off text. 0xC0 and 0xC1 could only begin an overlong form of an ASCII character.
    bool ok = len > 0 && i + len <= s.size() && !(len == 2 && c < 0xC2);
    for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (ok) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      // Only one byte is skipped, so a good character after a broken lead survives: 0xC3 followed
      // by "A" becomes "?A".
      out += '?';
      ++i;
    }
  }
  return out;
}

std::vector<std::string> DesktopTimer::ScheduleCommand(const std::string& systemdRun, int id, int64_t dueMs,
                                                       const std::string& title, const std::string& message) {
  // The unit's command line names the texts only as ${...}: systemd puts each one in as
  // a single argument, and "--" keeps a text that starts with "-" from being an option.
  return {systemdRun,
          "--user",
          "--quiet",
          "--collect",
          "--unit=" + UnitName(id),
          "--description=Tovo notification",
          "--on-calendar=" + CalendarTime(dueMs),
          "--timer-property=AccuracySec=1s",
          "--setenv=TOVO_TITLE=" + CleanText(title),
          "--setenv=TOVO_MESSAGE=" + CleanText(message),
          "--",
          "notify-send",
          "--app-name=Tovo",
          "--",
          "${TOVO_TITLE}",
          "${TOVO_MESSAGE}"};
}

std::vector<std::string> DesktopTimer::CancelCommand(const std::string& systemctl, int id) {
  // The suffix matters: systemd-run makes a timer and a service under one unit name, and it is the
  // timer that must stop before it starts the service.
  return {systemctl, "--user", "--quiet", "stop", UnitName(id) + ".timer"};
}

bool DesktopTimer::Available() {
  if (ChildProcess::FindInPath("systemd-run").empty() || ChildProcess::FindInPath("systemctl").empty()) return false;
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (bus && *bus) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat st {};
  return stat((std::string(runtime) + "/systemd/private").c_str(), &st) == 0 ||
         stat((std::string(runtime) + "/bus").c_str(), &st) == 0;
}

}  // namespace engine

namespace engine {

bool DesktopTimer::Probe(std::string& why, ChildProcess* runner) {
  if (!Available()) {
    why = "no systemd-run, systemctl or user session bus";
    return false;
  }
  ChildProcess own;
  ProcessResult r = (runner ? *runner : own).Run({"systemctl", "--user", "is-system-running"}, 256);
  if (!r.started) {
    why = "systemctl could not start: " + r.error;
    return false;
  }
  // The printed word decides, not the exit code, because is-system-running exits non-zero for a
  // degraded session, which is accepted here.
  std::string state = r.output;
  while (!state.empty() && (state.back() == '\n' || state.back() == '\r' || state.back() == ' ')) state.pop_back();
  // A degraded session (one failed unit) still runs timers; "offline" or no answer at
  // all is a bus without a service manager behind it.
  for (const char* usable : {"running", "degraded", "starting", "initializing"}) {
    if (state == usable) return true;
  }
  why = state.empty() ? "no user service manager (systemctl exit " + std::to_string(r.exitCode) + ")"
                      : "the user service manager is " + state;
  return false;
}

}  // namespace engine
