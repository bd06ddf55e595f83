#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/SongData.h"

namespace tovo {

// The player's profile, kept as one JSON document under "userData" in the preference
// store. One instance per run, owned by the screen flow and changed in place.
struct UserData {
  static constexpr const char* kPrefsKey = "userData";
  // What the player is told once when the stored profile could not be read.
  static constexpr const char* kKeptCopyMessage = "Your saved progress could not be read; a copy was kept";
  // The progress saved since the document was last written whole: coins, launches and
  // the few songs whose stars, best score, lock or menu-music mark changed. A save in
  // play writes only this; the next whole write folds it in and removes it.
  static constexpr const char* kProgressKey = "userDataProgress";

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
  // caller wrote (a reward's coins with the claim they use up). When only progress
  // changed since this profile last wrote the whole document (the same rows, in the same
  // order), only that progress is written.
  void Write() const;
  // playCount 0, money 0, a new empty songList; then Save().
  void Clear();

  std::string ToJson() const;
  // nullopt when the text is not a JSON object; `error` then says why. Wrong-typed
  // members keep the new-profile values.
  static std::optional<UserData> FromJson(const std::string& text, std::string& error);
  // The profile as the store holds it: the document with the progress saved since laid
  // over it. Progress that belongs to another document (written since by other means)
  // is left out with a log line.
  static std::optional<UserData> FromStore(const std::string& document, const std::string& progress,
                                           std::string& error);
  // FromStore() of what the preference store holds now.
  static std::optional<UserData> Stored(std::string& error);

 private:
  struct SaveState;
  // What the stored document holds (as written whole or as read), so the next write can
  // tell what changed. A copy of a profile starts without it, so a copy's first write is
  // whole; a moved profile takes it along.
  struct SaveLink {
    SaveLink() = default;
    SaveLink(const SaveLink&) {}
    SaveLink& operator=(const SaveLink&) {
      state.reset();
      return *this;
    }
    SaveLink(SaveLink&&) noexcept = default;
    SaveLink& operator=(SaveLink&&) noexcept = default;
    std::shared_ptr<SaveState> state;
  };
  mutable SaveLink saved_;
  bool WriteProgress() const;
  void WriteWhole() const;
  // Takes the songs as they are now for what the document named `base` holds, with the
  // rows `progressed` already in the progress record.
  void Remember(std::string base, const std::vector<size_t>& progressed) const;
};

}  // namespace tovo
