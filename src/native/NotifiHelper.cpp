/*
 * Schedules, reads back, cancels and clears local notifications by static calls to the helper
 * class, and passes on the data of one that arrives. The reminder, full-lives and timed-reward
 * methods each work out a delay and a NotiData and end in the long SetNotification, which makes
 * the call. Data comes back as JSON in two ways, asked for by GetNotifiData or delivered to
 * ReceiveMessage, and both lead through FromString, which drops stale records. With no native
 * platform the helper calls are skipped.
 */
#include "native/NotifiHelper.h"

#include <cmath>
#include <limits>

#include "data/TimeSpan.h"
#include "native/PluginHelper.h"
#include "platform/engine/Log.h"

namespace tovo {

NotifiHelper* NotifiHelper::instance = nullptr;
engine::PluginClassHandle NotifiHelper::ajc;

namespace {

using engine::Log;

constexpr const char* kDefaultSmallIcon = "ic_stat_album";

struct Texts {
  const char* title;
  const char* message;
};

// The default branch serves RemiderThree and also keeps the result defined for kinds that are not
// reminders. The pointers are to string literals, so a returned Texts stays valid for good.
Texts ReminderTexts(DataType kind) {
  switch (kind) {
    case DataType::RemiderOne: return {"\U0001F60E HEY... did you miss something?", "Take this booster and explore..."};
    case DataType::RemiderTwo: return {"Someone send you a \U0001F381 with love!", "Check it right now!"};
    default: return {"\U0001F381 You've got 15 minutes UNLIMITED live!", "Get it right now and let's play!"};
  }
}

}  // namespace

const engine::PluginClassHandle& NotifiHelper::Ajc() { return PluginHelper::CachedHandle(ajc, javaClass); }

// The scheduling methods are static and reach the component's smallIcon through this pointer;
// before Awake they fall back to kDefaultSmallIcon.
void NotifiHelper::Awake() { instance = this; }

void NotifiHelper::OnDestroy() {
  // Another NotifiHelper may have taken the pointer over in its own Awake; then it must stay.
  if (instance == this) instance = nullptr;
}

int NotifiHelper::ToDelayMs(double milliseconds) {
  constexpr double kMax = std::numeric_limits<int>::max();
  // The tests are negated so that a NaN, which fails every comparison, is caught by the first one
  // and gives the longest delay; casting it to int would be undefined.
  constexpr double kMin = std::numeric_limits<int>::min();
  // Beyond about 24.8 days a delay does not fit; it is kept at the limit, not wrapped.
  if (!(milliseconds <= kMax)) {
    Log::Write(std::string(TAG) + "delay too long, kept at the longest");
    return std::numeric_limits<int>::max();
  }
  if (!(milliseconds >= kMin)) {
    Log::Write(std::string(TAG) + "delay too far back, kept at the shortest");
    return std::numeric_limits<int>::min();
  }
  // Fractions are cut towards zero: 1500.9 gives 1500 and -0.5 gives 0.
  return static_cast<int>(std::trunc(milliseconds));
}

std::string NotifiHelper::ReminderTitle(DataType kind) { return ReminderTexts(kind).title; }
std::string NotifiHelper::ReminderMessage(DataType kind) { return ReminderTexts(kind).message; }

void NotifiHelper::ResetReminders(bool on) {
  // Cancelling comes first because the new reminders use the same ids; the other way round it
  // would remove what was just scheduled. The other three kinds are left alone.
  for (DataType kind : {DataType::RemiderOne, DataType::RemiderTwo, DataType::RemiderThree}) Cancel(kind);
  if (on) SetDailyReminder();
}

bool NotifiHelper::OnlyWhileRunning() {
  if (!PluginHelper::IsNativePlatform() || !Ajc()) return false;
  engine::PluginCallResult r = Ajc().CallStatic("DesktopTimers", {});
  // Only a plain "no" counts. A failed call, a missing value or any other answer reads as false,
  // so the restriction is reported only when the helper states it.
  return r.ok && r.value && *r.value == "no";
}

void NotifiHelper::SetDailyReminder() {
  // The three delays come to 41.5, 65.5 and 89.5 hours; the first is 149,400,000 ms. Each reminder
  // has its own kind and so its own id, and none replaces another.
  SetOneDayReminder(1, 17, 30, 0);
  SetTwoDayReminder(2, 17, 30, 0);
  SetThreeDayReminder(3, 17, 30, 0);
}

void NotifiHelper::SetOneDayReminder(int days, int hours, int minutes, int seconds) {
  SetReminder(DataType::RemiderOne, days, hours, minutes, seconds);
}

void NotifiHelper::SetTwoDayReminder(int days, int hours, int minutes, int seconds) {
  SetReminder(DataType::RemiderTwo, days, hours, minutes, seconds);
}

void NotifiHelper::SetThreeDayReminder(int days, int hours, int minutes, int seconds) {
  SetReminder(DataType::RemiderThree, days, hours, minutes, seconds);
}

void NotifiHelper::SetTest() {
  // Delays of 60,000, 120,000 and 180,000 ms, under the same ids as the daily reminders.
  SetOneDayReminder(0, 0, 1, 0);
  SetTwoDayReminder(0, 0, 2, 0);
  SetThreeDayReminder(0, 0, 3, 0);
}

void NotifiHelper::SetReminder(DataType kind, int days, int hours, int minutes, int seconds) {
  // Counted from the start of today, so the delay is the offsets added up whatever the
  // hour now; a time already past is not moved.
  const DateTime today = DateTime::Today();
  const DateTime time = today + TimeSpan(days, hours, minutes, seconds);
  const int delay = ToDelayMs((time - today).TotalMilliseconds());
  const Texts texts = ReminderTexts(kind);
  SetNotification(NotiData(kind, time, RewardType::MONEY, 15, 24), delay, texts.title, texts.message);
}

void NotifiHelper::SetLivesIsFull(int livesMaxInSeconds) {
  // Waits under five minutes schedule nothing, and a message scheduled earlier is not cancelled
  // here. Exactly 300 seconds passes and gives 300,000 ms.
  if (livesMaxInSeconds < 300) return;
  // The factor is a double because an int product would overflow from 2,147,484 seconds on;
  // ToDelayMs then limits the result.
  const int delay = ToDelayMs(livesMaxInSeconds * 1000.0);
  const DateTime time = DateTime::Now().AddMilliseconds(delay);
  SetNotification(NotiData(DataType::LiveIsFull, time, RewardType::MONEY, 0, 24), delay,
                  "\U0001F446 keep TAPPING!", "FULL lives! Let't music!!!");
}

void NotifiHelper::SetHappyTime(DateTime time, RewardType rewardType, int rewardValue, const std::string& title,
                                const std::string& message) {
  // One reading of the clock serves both the delay and the recorded time. The record is built from
  // the limited delay, so for a time 30 days ahead it holds the moment about 24.8 days away that
  // is really asked for. A time already past gives a negative delay, which is passed on as it is.
  const DateTime now = DateTime::Now();
  const int delay = ToDelayMs((time - now).TotalMilliseconds());
  SetNotification(NotiData(DataType::HappyTime, now.AddMilliseconds(delay), rewardType, rewardValue, 24), delay, title,
                  message);
  Log::Write("SetHappyTime: " + time.ToString() + " " + ToString(rewardType));
}

void NotifiHelper::SetNotification(const NotiData& notiData, int delayMs, const std::string& title,
                                   const std::string& message) {
  const std::string icon = instance ? instance->smallIcon : std::string(kDefaultSmallIcon);
  // The kind goes out twice: as a number, which Cancel uses later, and as a name, under which
  // GetNotifiData and DelNotifiData ask for the data. Both must come from notiData.id, or the
  // notification and its record could not be matched.
  SetNotification(static_cast<int>(notiData.id), delayMs, title, message, icon, "app_icon", "default", "default",
                  ToString(notiData.id), notiData.ToJson());
}

void NotifiHelper::SetNotification(int id, int delayMs, const std::string& title, const std::string& message,
                                   const std::string& smallIconResource, const std::string& largeIconResource,
                                   const std::string& soundName, const std::string& channel,
                                   const std::string& notiName, const std::string& notiData) {
  if (!PluginHelper::IsNativePlatform()) return;
  if (!Ajc()) {
    Log::Error("SetNotification: Ajc NULL");
    return;
  }
  // The arguments are matched by position, and the bundle identifier sits between the sound and
  // the channel. Seven of them are strings in a row or nearly so, so a swapped pair would still
  // compile.
  engine::PluginCallResult r =
      Ajc().CallStatic("SetNotification", {PluginHelper::Activity(), id, delayMs, title, message, smallIconResource,
                                           largeIconResource, soundName, PluginHelper::bundle(), channel, notiName,
                                           notiData});
  if (!r.ok) {
    Log::Error(std::string(TAG) + "SetNotification: " + r.error);
    return;
  }
  Log::Write("SetNotification " + notiName);
}

std::optional<NotiData> NotifiHelper::GetNotifiData(DataType id, bool autoDel, bool autoClear) {
  if (!PluginHelper::IsNativePlatform() || !Ajc()) return std::nullopt;
  engine::PluginCallResult r = Ajc().CallStatic("GetNotifiData", {PluginHelper::Activity(), ToString(id)});
  if (!r.ok) {
    Log::Error(std::string(TAG) + "GetNotifiData: " + r.error);
    return std::nullopt;
  }
  // The data is read before the deletion below. A missing value becomes an empty string, which
  // FromString turns into no data. Unreadable or stale data is still deleted when autoDel is set,
  // but a failed call returns earlier and deletes nothing.
  std::optional<NotiData> data = FromString(r.value.value_or(""));
  if (autoDel) DelNotifiData(id);
  if (autoClear) Clear();
  return data;
}

void NotifiHelper::CheckNotifiData(const std::function<void(const std::vector<NotiData>&)>& actionOnDone,
                                   bool autoDel, bool autoClear, bool autoCancel) {
  // With a native platform but no usable helper class, actionOnDone is not called. With no native
  // platform the loop runs, each read gives nothing, and actionOnDone gets an empty list.
  if (PluginHelper::IsNativePlatform() && !Ajc()) {
    Log::Error("CheckNotifiData: Ajc NULL");
    return;
  }
  std::vector<NotiData> kept;
  for (int kind = 0; kind < kDataTypeCount; ++kind) {
    // autoClear is passed as false here so that Clear runs once, after the last kind has been
    // read.
    std::optional<NotiData> data = GetNotifiData(static_cast<DataType>(kind), autoDel, false);
    if (data && DateTime::Now().Ticks() < data->expires) kept.push_back(std::move(*data));
  }
  if (autoClear) Clear();
  if (autoCancel) CancelAll();
  // The callback comes last, so notifications it schedules are not removed by the Clear and
  // CancelAll above.
  if (actionOnDone) actionOnDone(kept);
}

void NotifiHelper::DelNotifiData(DataType id) {
  if (!PluginHelper::IsNativePlatform() || !Ajc()) return;
  engine::PluginCallResult r = Ajc().CallStatic("DelNotifiData", {PluginHelper::Activity(), ToString(id)});
  if (!r.ok) Log::Error(std::string(TAG) + "DelNotifiData: " + r.error);
}

void NotifiHelper::Cancel(DataType id) {
  if (!PluginHelper::IsNativePlatform() || !Ajc()) return;
  // Goes by the number given as id in SetNotification, not by the name that the data calls use.
  engine::PluginCallResult r =
      Ajc().CallStatic("CancelNotification", {PluginHelper::Activity(), static_cast<int>(id)});
  if (!r.ok) Log::Error(std::string(TAG) + "Cancel: " + r.error);
}

void NotifiHelper::CancelAll() {
  // Relies on the DataType values running from 0 without gaps; a new kind needs kDataTypeCount
  // raised, or it is missed here and in CheckNotifiData.
  for (int kind = 0; kind < kDataTypeCount; ++kind) Cancel(static_cast<DataType>(kind));
}

void NotifiHelper::Clear() {
  if (!PluginHelper::IsNativePlatform() || !Ajc()) return;
  engine::PluginCallResult r = Ajc().CallStatic("ClearNotifications", {PluginHelper::Activity()});
  if (!r.ok) Log::Error(std::string(TAG) + "Clear: " + r.error);
}

std::optional<NotiData> NotifiHelper::FromString(const std::string& stringData) {
  if (stringData.empty()) return std::nullopt;
  Log::Write(stringData);
  NotiData data;
  std::string error;
  if (!NotiData::FromJson(stringData, data, error)) {
    Log::Error(std::string(TAG) + "FromString: " + error);
    return std::nullopt;
  }
  // A record without "expires" keeps the default 0 and so counts as stale. One that expires at
  // exactly this tick is still accepted.
  if (data.expires < DateTime::Now().Ticks()) {
    Log::Write(std::string(TAG) + ToString(data.id) + " is expires");
    return std::nullopt;
  }
  return data;
}

void NotifiHelper::OnReceive(const std::string& stringData) {
  std::optional<NotiData> data = FromString(stringData);
  // Stale or unreadable data raises nothing, yet the raw text is logged below in either case.
  if (data && OnNotifiReceice.Count() > 0) OnNotifiReceice.Raise(*data);
  Log::Write(std::string(TAG) + "OnReceive: " + stringData);
}

void NotifiHelper::SetListener() {
  if (!PluginHelper::IsNativePlatform() || !Ajc()) return;
  // These two strings are the address for the helper's messages: the scene object's name and the
  // method name that ReceiveMessage compares. Change either one only together with its
  // counterpart.
  Ajc().CallStatic("SetCallbackObject", {std::string("NotifiHelper")});
  Ajc().CallStatic("SetCallbackMethodSuccess", {std::string("OnNotifiReceice")});
}

void NotifiHelper::ReceiveMessage(std::string_view method, const std::string& data) {
  if (method == "OnReceive" || method == "OnNotifiReceice") {
    OnReceive(data);
    return;
  }
  Log::Write(std::string(TAG) + "no receiver for " + std::string(method));
}

}  // namespace tovo
