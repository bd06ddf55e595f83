#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "data/SongData.h"

namespace tovo {

// The song catalog, fetched from the content server or taken from the shipped copy.
struct GameData {
  SongData::List tracks;  // in document order

  // nullopt when the text is not a JSON object; `error` then holds the reason for the
  // loader's log line. A missing or wrong-typed "tracks" gives an empty catalog.
  static std::optional<GameData> FromJson(std::string_view text, std::string& error);
  std::string ToJson(bool prettyPrint = false) const;
};

}  // namespace tovo
