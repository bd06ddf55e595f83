#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/DateTime.h"
#include "native/DataType.h"
#include "native/NotiData.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Event.h"
#include "platform/plugin/MessageReceiver.h"
#include "platform/plugin/PluginClassHandle.h"
#include "rewards/RewardType.h"

namespace tovo {

// Local notifications through the notification helper: ready-made reminders, the
// full-lives message and a timed reward, each carrying a NotiData; reading the data
// back, cancelling and clearing; and the report of a notification that reached the
// game. Placed on the scene object "NotifiHelper", where the helper's messages arrive.
class NotifiHelper : public engine::Behaviour, public engine::MessageReceiver {
 public:
  static constexpr const char* TAG = "[NotifiHelper] ";
  static constexpr const char* javaClass = "com.tarvik.helper.Notifer";
  static NotifiHelper* instance;

  std::string smallIcon = "ic_stat_album";
  // Raised with the data of a notification that reached the game.
  engine::Event<const NotiData&> OnNotifiReceice;

  static const engine::PluginClassHandle& Ajc();

  static void SetDailyReminder();
  static void SetOneDayReminder(int days, int hours, int minutes, int seconds);
  static void SetTwoDayReminder(int days, int hours, int minutes, int seconds);
  static void SetThreeDayReminder(int days, int hours, int minutes, int seconds);
  void SetTest();
  static void SetLivesIsFull(int livesMaxInSeconds);
  static void SetHappyTime(DateTime time, RewardType rewardType, int rewardValue, const std::string& title,
                           const std::string& message);
  static void SetNotification(const NotiData& notiData, int delayMs, const std::string& title,
                              const std::string& message);
  static void SetNotification(int id, int delayMs, const std::string& title, const std::string& message,
                              const std::string& smallIconResource, const std::string& largeIconResource,
                              const std::string& soundName, const std::string& channel, const std::string& notiName,
                              const std::string& notiData);

  static std::optional<NotiData> GetNotifiData(DataType id, bool autoDel, bool autoClear);
  static void CheckNotifiData(const std::function<void(const std::vector<NotiData>&)>& actionOnDone, bool autoDel,
                              bool autoClear, bool autoCancel);
  static void DelNotifiData(DataType id);
  static void Cancel(DataType id);
  static void CancelAll();
  static void Clear();

  // The JSON form read back; none when empty, unreadable or stale.
  static std::optional<NotiData> FromString(const std::string& stringData);

  void OnReceive(const std::string& stringData);
  void SetListener();

  // The helper's messages: OnReceive, also under the name the registration uses.
  void ReceiveMessage(std::string_view method, const std::string& data) override;

  // The title and message of the reminder of a kind (RemiderOne, RemiderTwo,
  // RemiderThree; any other kind reads as RemiderThree).
  static std::string ReminderTitle(DataType kind);
  static std::string ReminderMessage(DataType kind);
  // Cancels the three reminders, and schedules them again when `on`.
  static void ResetReminders(bool on);
  // True when the helper has said that notifications cannot appear while the game is
  // closed (no user service manager for timers): reminders then come only while it runs.
  static bool OnlyWhileRunning();

  // A delay in milliseconds as the helper takes it (a 32-bit int), saturated.
  static int ToDelayMs(double milliseconds);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  static void SetReminder(DataType kind, int days, int hours, int minutes, int seconds);
  static engine::PluginClassHandle ajc;
};

}  // namespace tovo
