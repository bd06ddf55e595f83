/*
 * Spreads each notification over several preference keys and keeps a comma-separated list of ids
 * as their index. LoadSchedules follows that list, so fields whose id is not in it are never
 * found. SaveSchedule and RemoveSchedule read the list, change it and write it back, with no lock
 * here around those steps. Named data texts have their own key prefix and do not touch the list.
 */
#include "platform/plugin/NotificationStore.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "platform/engine/Log.h"
#include "platform/store/PlayerPrefs.h"

namespace engine {
namespace {

// Key(7, "DUE") gives "NOTIFER_7_DUE". The spelling is part of the saved data: changing it would
// orphan schedules already stored.
std::string Key(int id, const char* field) { return "NOTIFER_" + std::to_string(id) + "_" + field; }

std::string DataKey(const std::string& name) { return "NOTIFER_DATA_" + name; }

std::vector<int> LoadIds() {
  std::vector<int> ids;
  const std::string text = PlayerPrefs::GetString(NotificationStore::kIdsKey);
  std::string_view rest = text;
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    std::string_view part = rest.substr(0, comma);
    int id = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), id);
    // A part counts only if all of it is a number that fits an int: "3,x,12a,5" yields 3 and 5.
    // The next SaveIds then writes the list without the bad parts.
    if (ec == std::errc() && end == part.data() + part.size()) ids.push_back(id);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return ids;
}

void SaveIds(const std::vector<int>& ids) {
  std::string text;
  for (int id : ids) {
    if (!text.empty()) text += ',';
    text += std::to_string(id);
  }
  PlayerPrefs::SetString(NotificationStore::kIdsKey, text);
}

void DeleteFields(int id) {
  // These names must match the fields SaveSchedule writes; one missing here would outlive its
  // schedule.
  for (const char* f : {"DUE", "TITLE", "MESSAGE", "DATA", "TIMER"}) PlayerPrefs::DeleteKey(Key(id, f));
}

}  // namespace

std::vector<ScheduledNotification> NotificationStore::LoadSchedules() {
  std::vector<ScheduledNotification> out;
  for (int id : LoadIds()) {
    ScheduledNotification n;
    n.id = id;
    const std::string due = PlayerPrefs::GetString(Key(id, "DUE"));
    auto [end, ec] = std::from_chars(due.data(), due.data() + due.size(), n.dueMs);
    // The entry is left out of the result only; its id and fields stay stored until the schedule
    // is removed or saved again.
    if (ec != std::errc() || end != due.data() + due.size()) {
      Log::Format("[Notifer] dropped damaged schedule {}", id);
      continue;
    }
    n.title = PlayerPrefs::GetString(Key(id, "TITLE"));
    n.message = PlayerPrefs::GetString(Key(id, "MESSAGE"));
    n.data = PlayerPrefs::GetString(Key(id, "DATA"));
    n.desktopTimer = PlayerPrefs::GetInt(Key(id, "TIMER"), 0) == 1;
    out.push_back(std::move(n));
  }
  return out;
}

void NotificationStore::SaveSchedule(const ScheduledNotification& n) {
  std::vector<int> ids = LoadIds();
  // Saving a known id overwrites its fields and keeps its place in the list, so no id is added
  // twice.
  if (std::find(ids.begin(), ids.end(), n.id) == ids.end()) ids.push_back(n.id);
  PlayerPrefs::SetString(Key(n.id, "DUE"), std::to_string(n.dueMs));
  PlayerPrefs::SetString(Key(n.id, "TITLE"), n.title);
  PlayerPrefs::SetString(Key(n.id, "MESSAGE"), n.message);
  PlayerPrefs::SetString(Key(n.id, "DATA"), n.data);
  if (n.desktopTimer) {
    PlayerPrefs::SetInt(Key(n.id, "TIMER"), 1);
  } else {
    // False is stored as an absent key, which loads as the default 0. Deleting also clears a 1
    // left by an earlier schedule with this id.
    PlayerPrefs::DeleteKey(Key(n.id, "TIMER"));
  }
  SaveIds(ids);
  PlayerPrefs::Save();
}

void NotificationStore::RemoveSchedule(int id) {
  std::vector<int> ids = LoadIds();
  const size_t before = ids.size();
  std::erase(ids, id);
  // An id not in the list changes nothing and costs no flush.
  if (ids.size() == before) return;
  DeleteFields(id);
  SaveIds(ids);
  PlayerPrefs::Save();
}

std::string NotificationStore::GetData(const std::string& name) { return PlayerPrefs::GetString(DataKey(name)); }

void NotificationStore::SetData(const std::string& name, const std::string& data) {
  PlayerPrefs::SetString(DataKey(name), data);
  PlayerPrefs::Save();
}

void NotificationStore::DeleteData(const std::string& name) {
  if (!PlayerPrefs::HasKey(DataKey(name))) return;
  PlayerPrefs::DeleteKey(DataKey(name));
  PlayerPrefs::Save();
}

}  // namespace engine
