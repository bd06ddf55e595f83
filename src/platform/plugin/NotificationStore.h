#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// One notification waiting for its time.
struct ScheduledNotification {
  int id = 0;
  int64_t dueMs = 0;  // wall clock, milliseconds since 1970-01-01 UTC
  std::string title;
  std::string message;
  std::string data;   // the text handed to the game when it falls due
  bool desktopTimer = false;  // the desktop also shows it, by a timer of its own
};

// Keeps the desktop notifier's schedules and named data texts in the preference store,
// so they survive a restart of the game. Every change is flushed at once.
class NotificationStore {
 public:
  static std::vector<ScheduledNotification> LoadSchedules();
  static void SaveSchedule(const ScheduledNotification& n);
  static void RemoveSchedule(int id);

  static std::string GetData(const std::string& name);
  static void SetData(const std::string& name, const std::string& data);
  static void DeleteData(const std::string& name);

  static constexpr const char* kIdsKey = "NOTIFER_SCHEDULED";
};

}  // namespace engine
