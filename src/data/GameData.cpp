#include "data/GameData.h"

#include <nlohmann/json.hpp>

#include "data/JsonHelper.h"
#include "data/SongListReader.h"

namespace tovo {

std::optional<GameData> GameData::FromJson(std::string_view text, std::string& error) {
  // A document of the usual shape is read in one pass; anything else the general way.
  if (auto read = SongListReader::Read(text)) {
    GameData catalog;
    if (read->tracks) catalog.tracks = std::move(*read->tracks);
    return catalog;
  }
  nlohmann::json document;
  if (!JsonHelper::ParseObject(std::string(text), document, error)) return std::nullopt;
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
