#include "data/CatalogMerge.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <memory>
#include <string_view>
#include <climits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "data/IsoDateTime.h"
#include "data/Saturating.h"
#include "platform/engine/Log.h"

namespace tovo {
namespace {

// Keys to numbers in one flat table (open addressing, at most half full): the merge of
// tens of thousands of songs makes no node per code or id.
template <typename Key>
class FlatIndex {
 public:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  explicit FlatIndex(size_t count) : slots_(std::bit_ceil(std::max<size_t>(count * 2, 16))) {}
  // The number of `key`; when it is new, `value` becomes its number and `fresh` is set.
  size_t Insert(const Key& key, size_t value, bool& fresh) {
    if (2 * (used_ + 1) > slots_.size()) Grow();
    Slot& slot = Probe(key);
    fresh = slot.value == kNone;
    if (fresh) {
      slot = {key, value};
      ++used_;
    }
    return slot.value;
  }
  size_t Find(const Key& key) const { return const_cast<FlatIndex*>(this)->Probe(key).value; }

 private:
  struct Slot {
    Key key{};
    size_t value = kNone;
  };
  Slot& Probe(const Key& key) {
    const size_t mask = slots_.size() - 1;
    size_t i = std::hash<Key>{}(key) & mask;
    while (slots_[i].value != kNone && !(slots_[i].key == key)) i = (i + 1) & mask;
    return slots_[i];
  }
  void Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    used_ = 0;
    for (const Slot& slot : old) {
      bool fresh = false;
      if (slot.value != kNone) Insert(slot.key, slot.value, fresh);
    }
  }
  std::vector<Slot> slots_;
  size_t used_ = 0;
};

bool HasCode(const SongData::List& songs, std::string_view code) {
  return std::any_of(songs.begin(), songs.end(), [code](const auto& song) { return song->code == code; });
}

// Whether the two records would be written alike (a missing beat reads as an empty one).
bool SameRecord(const SongData& a, const SongData& b) {
  return a.id == b.id && a.code == b.code && a.name == b.name && a.detail == b.detail && a.urlAudio == b.urlAudio &&
         a.updateTime == b.updateTime && a.isLocal == b.isLocal && a.bestScore == b.bestScore &&
         a.unlockType == b.unlockType && a.unlockValue == b.unlockValue && a.star == b.star &&
         a.BeatStart() == b.BeatStart() && a.BeatList() == b.BeatList();
}

// The saved record itself when the merge leaves it as it was (the menu-music mark aside),
// so a start that changes nothing in the list writes nothing of it again.
std::shared_ptr<SongData> Unchanged(const std::shared_ptr<SongData>& saved, std::shared_ptr<SongData> merged) {
  if (!saved || !SameRecord(*saved, *merged)) return merged;
  saved->isMusicBackground = false;
  return saved;
}

// The saved record is brought up to date, then copied.
// `audioChanged` is set when the update gave the song other audio.
std::shared_ptr<SongData> KeepProgress(const std::shared_ptr<SongData>& savedRecord, const SongData& fromCatalog,
                                       bool& audioChanged) {
  SongData& saved = *savedRecord;
  audioChanged = false;
  const auto savedTime = IsoDateTime::Parse(saved.updateTime);
  const auto catalogTime =
      fromCatalog.updateTime == saved.updateTime ? savedTime : IsoDateTime::Parse(fromCatalog.updateTime);
  const bool update = !savedTime || !catalogTime || *savedTime < *catalogTime;
  // The beats belong to one version of the audio: a catalog older than the saved song
  // (the shipped copy, after the server updated it) does not put its beats on the newer audio.
  const bool catalogIsOlder = !update && *catalogTime < *savedTime;
  // Nothing to change at all, the usual case of a start: the saved record itself goes on.
  if (!update && !catalogIsOlder && saved.urlAudio == fromCatalog.urlAudio &&
      saved.BeatStart() == fromCatalog.BeatStart() && saved.BeatList() == fromCatalog.BeatList() &&
      saved.beat.has_value() == fromCatalog.beat.has_value() && !saved.isLocal) {
    saved.isMusicBackground = false;
    return savedRecord;
  }
  if (update) {
    audioChanged = saved.urlAudio != fromCatalog.urlAudio || saved.updateTime != fromCatalog.updateTime;
    saved.name = fromCatalog.name;
    saved.urlAudio = fromCatalog.urlAudio;
    saved.updateTime = fromCatalog.updateTime;
    saved.beat = fromCatalog.beat;
  }
  auto song = std::make_shared<SongData>();
  song->id = saved.id;
  song->code = saved.code;
  song->name = saved.name;
  song->detail = saved.detail;
  song->urlAudio = saved.urlAudio;
  song->updateTime = saved.updateTime;
  song->beat = catalogIsOlder ? saved.beat : fromCatalog.beat;
  // The audio goes with the beats: other audio under a time that is not newer is still
  // other audio, and the cached copy of the old one must not play on the new beats.
  if (!update && !catalogIsOlder && saved.urlAudio != fromCatalog.urlAudio) {
    song->urlAudio = fromCatalog.urlAudio;
    audioChanged = true;
  }
  song->unlockType = saved.unlockType;
  song->unlockValue = saved.unlockValue;
  song->star = saved.star;
  song->bestScore = saved.bestScore;
  // An updated record has changed in place: it is never taken for an unchanged one.
  return update ? song : Unchanged(savedRecord, std::move(song));
}

std::shared_ptr<SongData> NewToPlayer(const SongData& fromCatalog, std::size_t position, int price) {
  auto song = std::make_shared<SongData>();
  song->id = fromCatalog.id;
  song->code = fromCatalog.code;
  song->name = fromCatalog.name;
  song->detail = fromCatalog.detail;
  song->urlAudio = fromCatalog.urlAudio;
  song->updateTime = fromCatalog.updateTime;
  song->beat = fromCatalog.beat;
  song->unlockType = static_cast<UnlockType>(position % 3);
  song->unlockValue = price;
  return song;
}

std::shared_ptr<SongData> LocalCopy(const std::shared_ptr<SongData>& savedRecord) {
  const SongData& saved = *savedRecord;
  auto song = std::make_shared<SongData>();
  song->id = saved.id;
  song->code = saved.code;
  song->name = saved.name;
  song->isLocal = saved.isLocal;
  song->detail = saved.detail;
  song->urlAudio = saved.urlAudio;
  song->updateTime = saved.updateTime;
  song->unlockType = saved.unlockType;
  song->unlockValue = saved.unlockValue;
  song->star = saved.star;
  song->bestScore = saved.bestScore;
  return Unchanged(savedRecord, std::move(song));
}

}  // namespace

bool CatalogMerge::NeedsUpdate(const SongData& saved, const SongData& fromCatalog) {
  const auto savedTime = IsoDateTime::Parse(saved.updateTime);
  const auto catalogTime = IsoDateTime::Parse(fromCatalog.updateTime);
  return !savedTime || !catalogTime || *savedTime < *catalogTime;
}

int CatalogMerge::NewOwnSongId(const SongData::List& songs) {
  int lowest = kPickerId;
  for (const auto& song : songs) {
    if (song) lowest = std::min(lowest, song->id);
  }
  return lowest > INT_MIN ? lowest - 1 : INT_MIN;
}

bool CatalogMerge::Merge(UserData& profile, const GameData& catalog, CatalogSource source,
                         std::vector<std::string>* audioChanged) {
  SongData::List saved;
  for (const auto& song : profile.songList) {
    if (song && !song->code.empty()) saved.push_back(song);
  }

  SongData::List tracks;
  for (const auto& song : catalog.tracks) {
    if (song) tracks.push_back(song);
  }
  const auto byId = [](const auto& a, const auto& b) { return a->id < b->id; };
  if (!std::is_sorted(tracks.begin(), tracks.end(), byId)) std::stable_sort(tracks.begin(), tracks.end(), byId);

  // The codes of the catalog, numbered in sorted order, with each code's rows chained;
  // and the saved songs of each code, in list order, then those set aside when they
  // left the catalog, chained the same way: found without a scan per catalog song, and
  // with no container per code.
  constexpr size_t kNone = static_cast<size_t>(-1);
  struct Chain {
    size_t first = kNone;
    size_t last = kNone;
  };
  FlatIndex<std::string_view> groupOf(tracks.size());
  std::vector<size_t> groupOfTrack(tracks.size());
  std::vector<size_t> nextRow(tracks.size(), kNone);
  std::vector<Chain> rowsOf;
  rowsOf.reserve(tracks.size());
  for (size_t i = 0; i < tracks.size(); ++i) {
    bool fresh = false;
    const size_t group = groupOf.Insert(tracks[i]->code, rowsOf.size(), fresh);
    if (fresh) rowsOf.push_back({i, i});
    Chain& rows = rowsOf[group];
    if (!fresh) nextRow[std::exchange(rows.last, i)] = i;
    groupOfTrack[i] = group;
  }
  SongData::List mine;
  mine.reserve(saved.size() + profile.keptSongs.size());
  for (const auto& song : saved) mine.push_back(song);
  for (const auto& song : profile.keptSongs) {
    if (song && !song->code.empty()) mine.push_back(song);
  }
  std::vector<Chain> mineOf(rowsOf.size());
  std::vector<size_t> nextMine(mine.size(), kNone);
  for (size_t k = 0; k < mine.size(); ++k) {
    const size_t group = groupOf.Find(mine[k]->code);
    if (group == kNone) continue;
    Chain& chain = mineOf[group];
    if (chain.first == kNone) {
      chain = {k, k};
    } else {
      nextMine[std::exchange(chain.last, k)] = k;
    }
  }

  // One row per code: the player's progress, unlock and purchase belong to one row and
  // never pass to another. A code the catalog repeats keeps the row whose id the saved
  // song has (the first saved row of that code whose id the catalog still lists), else
  // its first row; the others are left out.
  std::vector<size_t> chosenRow(rowsOf.size());
  std::vector<size_t> chosenMine(rowsOf.size(), kNone);
  for (size_t g = 0; g < rowsOf.size(); ++g) {
    chosenRow[g] = rowsOf[g].first;
    chosenMine[g] = mineOf[g].first;
    bool found = false;
    for (size_t k = mineOf[g].first; k != kNone && !found; k = nextMine[k]) {
      for (size_t r = rowsOf[g].first; r != kNone; r = nextRow[r]) {
        if (tracks[r]->id == mine[k]->id) {
          chosenRow[g] = r;
          chosenMine[g] = k;
          found = true;
          break;
        }
      }
    }
  }
  std::vector<size_t> groupOfUnique;
  {
    SongData::List unique;
    unique.reserve(tracks.size());
    groupOfUnique.reserve(tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i) {
      if (chosenRow[groupOfTrack[i]] == i) {
        unique.push_back(tracks[i]);
        groupOfUnique.push_back(groupOfTrack[i]);
      } else {
        engine::Log::Write("Catalog: duplicate code '" + tracks[i]->code + "' ignored");
      }
    }
    tracks = std::move(unique);
  }

  SongData::List merged;
  merged.reserve(tracks.size() + saved.size() + 1);
  // Codes listed besides the catalog's own.
  std::unordered_set<std::string_view> listed;
  const auto isListed = [&](std::string_view code) { return groupOf.Find(code) != kNone || listed.count(code) > 0; };
  int price = 0;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const SongData& fromCatalog = *tracks[i];
    if (const size_t k = chosenMine[groupOfUnique[i]]; k != kNone) {
      bool changed = false;
      merged.push_back(KeepProgress(mine[k], fromCatalog, changed));
      if (changed && audioChanged) audioChanged->push_back(fromCatalog.code);
    } else {
      merged.push_back(NewToPlayer(fromCatalog, i, price));
    }
    price = SaturatingAdd(price, kPriceStep);
  }

  // Saved catalog songs this catalog lacks. The shipped copy may simply be older than
  // the server the player last saw: they stay as they were. The server's word is final:
  // they go aside, progress and all, until they come back.
  SongData::List kept;
  for (const auto& song : saved) {
    if (song->isLocal || song->code == kPickerCode || isListed(song->code)) continue;
    listed.insert(song->code);
    if (source == CatalogSource::Shipped) {
      // The record itself goes on, so an offline start that changes nothing writes
      // nothing of it again.
      song->isMusicBackground = false;
      merged.push_back(song);
    } else {
      kept.push_back(std::make_shared<SongData>(*song));
      kept.back()->isMusicBackground = false;
    }
  }
  for (const auto& song : profile.keptSongs) {
    if (song && !song->code.empty() && !isListed(song->code)) {
      listed.insert(song->code);
      kept.push_back(song);
    }
  }

  if (!HasCode(merged, kPickerCode)) {
    auto picker = std::make_shared<SongData>();
    picker->id = kPickerId;
    picker->code = kPickerCode;
    picker->name = kPickerName;
    const auto earlier =
        std::find_if(saved.begin(), saved.end(), [](const auto& song) { return song->code == kPickerCode; });
    merged.insert(merged.begin(), earlier == saved.end() ? std::move(picker) : Unchanged(*earlier, std::move(picker)));
  }

  // The player's own songs follow "Play My Song" in the order they were saved in, so
  // the list looks the same from one launch to the next (newest first, as added).
  SongData::List own;
  for (const auto& song : saved) {
    if (song->isLocal) own.push_back(LocalCopy(song));
  }
  merged.insert(merged.begin() + 1, own.begin(), own.end());

  const bool hasCatalogSong = std::any_of(merged.begin(), merged.end(),
                                          [](const auto& song) { return song->id != kPickerId && !song->isLocal; });
  if (!hasCatalogSong) return false;

  // One id per row: the buttons of the list find their song by it. Catalog songs keep
  // the catalog's ids where they are unique; a repeated id, and any other row whose id
  // is taken (an old own song with id 0, a song kept from an earlier catalog), gets a
  // fresh one: above the catalog's for catalog rows, below everything for own songs.
  FlatIndex<int> ids(merged.size());
  const auto take = [&ids](int id) {
    bool fresh = false;
    ids.Insert(id, 0, fresh);
    return fresh;
  };
  int highest = 0;
  for (const auto& song : merged) highest = std::max(highest, song->id);
  const auto isCatalogRow = [&](const SongData& song) { return !song.isLocal && song.code != kPickerCode; };
  for (auto& song : merged) {
    if (song->code == kPickerCode) {
      song->id = kPickerId;
      take(kPickerId);
    }
  }
  for (auto& song : merged) {
    if (!isCatalogRow(*song)) continue;
    if (song->id < 0 || !take(song->id)) {
      song->id = highest < INT_MAX ? ++highest : highest;
      take(song->id);
    }
  }
  for (auto& song : merged) {
    if (!song->isLocal) continue;
    if (song->id >= 0 || !take(song->id)) {
      song->id = NewOwnSongId(merged);
      take(song->id);
    }
  }

  profile.songList = std::move(merged);
  profile.keptSongs = std::move(kept);
  return true;
}

}  // namespace tovo
