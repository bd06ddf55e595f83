#pragma once

#include <string>
#include <vector>

#include "data/GameData.h"
#include "data/UserData.h"

namespace tovo {

// Where the catalog of a merge came from.
enum class CatalogSource {
  Server,   // the content server answered: what it lacks has really left the catalog
  Shipped,  // the copy shipped with the game, used when the server did not answer
};

// Folds the catalog into the player's song list at start-up: catalog songs in id
// order keep the player's progress on songs they had, new songs get the repeating
// free / coins / advert locks priced by position, the file-picker entry leads, the
// player's local songs follow it. Nothing the player earned is lost on the way:
// saved songs the shipped copy lacks stay in the list as they were; a song the server
// no longer lists is set aside in the profile's keptSongs, progress and all, and comes
// back with it if the song returns. Every row leaves with an id of its own.
// Does not save.
class CatalogMerge {
 public:
  static constexpr const char* kPickerCode = "select_file";
  static constexpr const char* kPickerName = "Play My Song";
  static constexpr int kPickerId = -1;
  static constexpr int kPriceStep = 10;

  // Returns true when the profile's list was replaced; a merge that would leave no
  // catalog song keeps the list as it was.
  // `audioChanged`, when given, receives the codes of songs whose audio the catalog
  // replaced (a new address or a newer time): their cached file is out of date.
  static bool Merge(UserData& profile, const GameData& catalog, CatalogSource source = CatalogSource::Server,
                    std::vector<std::string>* audioChanged = nullptr);

  // An id for a song added from the player's files: below every id in `songs` and
  // below the picker entry's, where catalog ids (0 and up) never reach.
  static int NewOwnSongId(const SongData::List& songs);

  // True when the saved time or the catalog time does not parse, or the saved one is
  // earlier: the saved song then takes the catalog's name, audio, time and beat.
  static bool NeedsUpdate(const SongData& saved, const SongData& fromCatalog);
};

}  // namespace tovo
