/*
 * Converts beat data to and from JSON, keeping defaults where the input has nothing usable.
 */
#include "data/BeatData.h"

#include <nlohmann/json.hpp>

#include "data/JsonFields.h"

namespace tovo {

nlohmann::ordered_json BeatData::ToJsonValue() const {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  value["start"] = start;
  value["list"] = list;
  return value;
}

BeatData BeatData::FromJsonValue(const nlohmann::json& value) {
  BeatData beat;
  JsonFields::ReadInt64(value, "start", beat.start);
  if (!value.is_object()) return beat;
  auto it = value.find("list");
  // Without an array here the result keeps the start already read and an empty list, so a missing
  // list is no error.
  if (it == value.end() || !it->is_array()) return beat;
  beat.list.reserve(it->size());
  for (const auto& tick : *it) {
    int64_t ms = 0;
    if (JsonFields::ToInt64(tick, ms)) beat.list.push_back(ms);
  }
  return beat;
}

}  // namespace tovo
