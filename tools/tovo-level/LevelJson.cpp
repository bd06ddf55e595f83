/*
 * Turns a built level into one JSON object: the beat times, then the tiles, with each float passed
 * through one helper that keeps its text short.
 */
#include "LevelJson.h"

#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

namespace tovo::level_tool {

namespace {

// The shortest text that reads back as the same float, so 0.9583333 does not print
// as 0.958333313465118.
nlohmann::ordered_json Number(float value) {
  // JSON has no NaN or infinity, so such a value is written as null.
  if (!std::isfinite(value)) return nullptr;
  // The float is formatted first and then read as a double: 0.1f becomes "0.1" and then the double
  // 0.1, where a direct cast would print 0.10000000149011612.
  return std::strtod(fmt::format("{}", value).c_str(), nullptr);
}

}  // namespace

nlohmann::ordered_json LevelToJson(const std::vector<float>& timeline, const MapStateList& tiles) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  nlohmann::ordered_json times = nlohmann::ordered_json::array();
  for (float t : timeline) times.push_back(Number(t));
  out["timeline"] = std::move(times);

  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& tile : tiles) {
    // Members come out in the order they are assigned here, because ordered_json keeps insertion
    // order.
    nlohmann::ordered_json t = nlohmann::ordered_json::object();
    t["index"] = tile->index;
    t["lane"] = tile->lane;
    t["atTime"] = Number(tile->atTime);
    t["duration"] = Number(tile->duration);
    t["pointZ"] = Number(tile->pointZ);
    t["pointX"] = Number(tile->pointX);
    t["length"] = Number(tile->length);
    t["height"] = Number(tile->height);
    t["isFirst"] = tile->isFirst;
    t["isEnd"] = tile->isEnd;
    t["speedMove"] = Number(tile->speedMove);
    t["percent"] = tile->percent;
    t["checkPoint"] = tile->checkPoint;
    t["hasFake"] = tile->hasFake;
    t["loop"] = tile->loop;
    list.push_back(std::move(t));
  }
  out["tiles"] = std::move(list);
  return out;
}

}  // namespace tovo::level_tool
