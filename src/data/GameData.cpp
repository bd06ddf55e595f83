/*
 * Turns the song catalog into JSON text and back, leaving the records of the single tracks to
 * SongData.
 */
#include "data/GameData.h"

#include <nlohmann/json.hpp>

#include "data/JsonHelper.h"

namespace tovo {

std::optional<GameData> GameData::FromJson(const std::string& text, std::string& error) {
  nlohmann::json document;
  if (!JsonHelper::ParseObject(text, document, error)) return std::nullopt;
  GameData catalog;
  if (auto it = document.find("tracks"); it != document.end()) {
    catalog.tracks = SongData::ListFromJsonValue(*it);
  }
  return catalog;
}

std::string GameData::ToJson(bool prettyPrint) const {
  // An ordered_json keeps members in insertion order, where a plain json object would sort them by
  // key.
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  document["tracks"] = SongData::ListToJsonValue(tracks);
  return JsonHelper::Dump(document, prettyPrint);
}

}  // namespace tovo
