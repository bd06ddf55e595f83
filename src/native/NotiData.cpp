/*
 * Builds the record a notification carries and converts it to and from JSON. The enums travel as
 * plain numbers, so renumbering them changes the meaning of records already stored.
 */
#include "native/NotiData.h"

#include <nlohmann/json.hpp>

#include "data/JsonFields.h"
#include "data/JsonHelper.h"

namespace tovo {

// The initialisers read the parameter `time`, not the member of the same name, so the expiry is
// counted from the real time value and not from its text.
NotiData::NotiData(DataType id, DateTime time, RewardType rewardType, int value, int expiresInHours)
    : id(id),
      rewardType(rewardType),
      rewardValue(value),
      time(time.ToString()),
      expires(time.AddHours(expiresInHours).Ticks()) {}

std::string NotiData::ToJson() const {
  // The ordered type keeps the members as inserted; plain json would sort them by name.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["id"] = static_cast<int>(id);
  j["rewardType"] = static_cast<int>(rewardType);
  j["rewardValue"] = rewardValue;
  j["time"] = time;
  j["expires"] = expires;
  return JsonHelper::Dump(j);
}

bool NotiData::FromJson(const std::string& text, NotiData& out, std::string& error) {
  nlohmann::json j;
  if (!JsonHelper::ParseObject(text, j, error)) return false;
  // Parsing fills a local record and `out` is assigned last, so a failed parse leaves the caller's
  // record untouched.
  NotiData d;
  int idValue = static_cast<int>(d.id);
  int typeValue = static_cast<int>(d.rewardType);
  JsonFields::ReadInt(j, "id", idValue);
  JsonFields::ReadInt(j, "rewardType", typeValue);
  JsonFields::ReadInt(j, "rewardValue", d.rewardValue);
  JsonFields::ReadString(j, "time", d.time);
  JsonFields::ReadInt64(j, "expires", d.expires);
  d.id = static_cast<DataType>(idValue);
  d.rewardType = static_cast<RewardType>(typeValue);
  out = std::move(d);
  return true;
}

}  // namespace tovo
