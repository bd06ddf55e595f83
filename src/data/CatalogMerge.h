#pragma once

#include "data/GameData.h"
#include "data/UserData.h"

namespace tovo {

// Folds the catalog into the player's song list at start-up: catalog songs in id
// order keep the player's progress on songs they had, new songs get the repeating
// free / coins / advert locks priced by position, the file-picker entry leads, the
// player's local songs follow it. Saved songs the catalog no longer lists are dropped.
// Does not save.
class CatalogMerge {
 public:
  static constexpr const char* kPickerCode = "select_file";
  static constexpr const char* kPickerName = "Play My Song";
  static constexpr int kPickerId = -1;
  static constexpr int kPriceStep = 10;

  // Returns true when the profile's list was replaced; a merge that would leave no
  // catalog song keeps the list as it was.
  static bool Merge(UserData& profile, const GameData& catalog);

  // True when the saved time or the catalog time does not parse, or the saved one is
  // earlier: the saved song then takes the catalog's name, audio, time and beat.
  static bool NeedsUpdate(const SongData& saved, const SongData& fromCatalog);
};

}  // namespace tovo
