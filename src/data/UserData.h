#pragma once

#include <optional>
#include <string>

#include "data/SongData.h"

namespace tovo {

// The player's profile, kept as one JSON document under "userData" in the preference
// store. One instance per run, owned by the screen flow and changed in place.
struct UserData {
  static constexpr const char* kPrefsKey = "userData";
  // What the player is told once when the stored profile could not be read.
  static constexpr const char* kKeptCopyMessage = "Your saved progress could not be read; a copy was kept";

  int playCount = 0;  // successful loads, that is launches
  int money = 0;
  // Display order: the file-picker entry, the local songs, then the catalog songs.
  SongData::List songList;
  // Songs that left the catalog, with the player's progress on them (stars, best score,
  // unlock), kept by code until the catalog brings them back. Not shown in the list.
  SongData::List keptSongs;

  // This run's profile. A stored text that does not parse is first kept beside the store
  // (userData.bad-<date>.json; failing that, under a key of that name in the store) and
  // then replaced by the empty profile at once; `keptCopy`, when given, receives where it
  // went (empty when nothing had to be kept). The successful load is counted in playCount,
  // stored by the next Save(). Coins, counts, scores and stars read are held to their range.
  static UserData Load(std::string* keptCopy = nullptr);
  // Writes the profile and flushes the store before returning.
  void Save() const;
  // Writes the profile into the store without flushing it: the caller's next
  // PlayerPrefs::Save() makes it durable in the same transaction as whatever else the
  // caller wrote (a reward's coins with the claim they use up).
  void Write() const;
  // playCount 0, money 0, a new empty songList; then Save().
  void Clear();

  std::string ToJson() const;
  // nullopt when the text is not a JSON object; `error` then says why. Wrong-typed
  // members keep the new-profile values.
  static std::optional<UserData> FromJson(const std::string& text, std::string& error);
};

}  // namespace tovo
