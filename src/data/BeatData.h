#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tovo {

// A song's beat times in milliseconds. start 0 means the song has no beat data and
// its level is built from a tempo instead.
struct BeatData {
  int64_t start = 0;
  std::vector<int64_t> list;

  nlohmann::ordered_json ToJsonValue() const;
  // Members of the wrong type count as missing; ticks that are not numbers are skipped.
  static BeatData FromJsonValue(const nlohmann::json& value);
};

}  // namespace tovo
