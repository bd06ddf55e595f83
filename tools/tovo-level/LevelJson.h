#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "gameplay/MapState.h"

namespace tovo::level_tool {

// {"timeline": [...], "tiles": [...]}, tile members in the record's order.
nlohmann::ordered_json LevelToJson(const std::vector<float>& timeline, const MapStateList& tiles);

}  // namespace tovo::level_tool
