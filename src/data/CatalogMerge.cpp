#include "data/CatalogMerge.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <climits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "data/IsoDateTime.h"
#include "data/Saturating.h"
#include "platform/engine/Log.h"

namespace tovo {
namespace {

bool HasCode(const SongData::List& songs, std::string_view code) {
  return std::any_of(songs.begin(), songs.end(), [code](const auto& song) { return song->code == code; });
}

// The saved record is brought up to date, then copied.
// `audioChanged` is set when the update gave the song other audio.
std::shared_ptr<SongData> KeepProgress(SongData& saved, const SongData& fromCatalog, bool& audioChanged) {
  audioChanged = false;
  const bool update = CatalogMerge::NeedsUpdate(saved, fromCatalog);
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
  // The beats belong to one version of the audio: a catalog older than the saved song
  // (the shipped copy, after the server updated it) does not put its beats on the newer audio.
  const auto savedTime = IsoDateTime::Parse(saved.updateTime);
  const auto catalogTime = IsoDateTime::Parse(fromCatalog.updateTime);
  const bool catalogIsOlder = !update && savedTime && catalogTime && *catalogTime < *savedTime;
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
  return song;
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

std::shared_ptr<SongData> LocalCopy(const SongData& saved) {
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
  return song;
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
  std::stable_sort(tracks.begin(), tracks.end(), [](const auto& a, const auto& b) { return a->id < b->id; });

  // The saved songs of each code, in list order, then those set aside when they left the
  // catalog: found without a scan per catalog song.
  std::unordered_map<std::string_view, std::vector<SongData*>> savedByCode;
  savedByCode.reserve(saved.size() + profile.keptSongs.size());
  for (const auto& song : saved) savedByCode[song->code].push_back(song.get());
  for (const auto& song : profile.keptSongs) {
    if (song && !song->code.empty()) savedByCode[song->code].push_back(song.get());
  }

  // One row per code: the player's progress, unlock and purchase belong to one row and
  // never pass to another. A code the catalog repeats keeps the row whose id the saved
  // song has (the first saved row of that code whose id the catalog still lists), else
  // its first row; the others are left out.
  std::unordered_map<std::string_view, std::vector<const SongData*>> rowsByCode;
  rowsByCode.reserve(tracks.size());
  for (const auto& track : tracks) rowsByCode[track->code].push_back(track.get());
  std::unordered_map<std::string_view, std::pair<const SongData*, SongData*>> chosen;
  chosen.reserve(rowsByCode.size());
  for (const auto& [code, rows] : rowsByCode) {
    std::pair<const SongData*, SongData*> pick{rows.front(), nullptr};
    if (const auto mine = savedByCode.find(code); mine != savedByCode.end()) {
      pick.second = mine->second.front();
      bool found = false;
      for (SongData* own : mine->second) {
        for (const SongData* row : rows) {
          if (row->id == own->id) {
            pick = {row, own};
            found = true;
            break;
          }
        }
        if (found) break;
      }
    }
    chosen.emplace(code, pick);
  }
  {
    SongData::List unique;
    unique.reserve(tracks.size());
    for (const auto& track : tracks) {
      if (chosen.at(track->code).first == track.get()) {
        unique.push_back(track);
      } else {
        engine::Log::Write("Catalog: duplicate code '" + track->code + "' ignored");
      }
    }
    tracks = std::move(unique);
  }

  SongData::List merged;
  merged.reserve(tracks.size() + saved.size() + 1);
  std::unordered_set<std::string_view> listed;
  int price = 0;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const SongData& fromCatalog = *tracks[i];
    if (SongData* mine = chosen.at(fromCatalog.code).second) {
      bool changed = false;
      merged.push_back(KeepProgress(*mine, fromCatalog, changed));
      if (changed && audioChanged) audioChanged->push_back(fromCatalog.code);
    } else {
      merged.push_back(NewToPlayer(fromCatalog, i, price));
    }
    listed.insert(merged.back()->code);
    price = SaturatingAdd(price, kPriceStep);
  }

  // Saved catalog songs this catalog lacks. The shipped copy may simply be older than
  // the server the player last saw: they stay as they were. The server's word is final:
  // they go aside, progress and all, until they come back.
  SongData::List kept;
  for (const auto& song : saved) {
    if (song->isLocal || song->code == kPickerCode || listed.count(song->code)) continue;
    listed.insert(song->code);
    if (source == CatalogSource::Shipped) {
      auto copy = std::make_shared<SongData>(*song);
      copy->isMusicBackground = false;
      merged.push_back(std::move(copy));
    } else {
      kept.push_back(std::make_shared<SongData>(*song));
      kept.back()->isMusicBackground = false;
    }
  }
  for (const auto& song : profile.keptSongs) {
    if (song && !song->code.empty() && !listed.count(song->code)) {
      listed.insert(song->code);
      kept.push_back(song);
    }
  }

  if (!HasCode(merged, kPickerCode)) {
    auto picker = std::make_shared<SongData>();
    picker->id = kPickerId;
    picker->code = kPickerCode;
    picker->name = kPickerName;
    merged.insert(merged.begin(), std::move(picker));
  }

  // The player's own songs follow "Play My Song" in the order they were saved in, so
  // the list looks the same from one launch to the next (newest first, as added).
  SongData::List own;
  for (const auto& song : saved) {
    if (song->isLocal) own.push_back(LocalCopy(*song));
  }
  merged.insert(merged.begin() + 1, own.begin(), own.end());

  const bool hasCatalogSong = std::any_of(merged.begin(), merged.end(),
                                          [](const auto& song) { return song->id != kPickerId && !song->isLocal; });
  if (!hasCatalogSong) return false;

  // One id per row: the buttons of the list find their song by it. Catalog songs keep
  // the catalog's ids where they are unique; a repeated id, and any other row whose id
  // is taken (an old own song with id 0, a song kept from an earlier catalog), gets a
  // fresh one: above the catalog's for catalog rows, below everything for own songs.
  std::unordered_set<int> taken;
  int highest = 0;
  for (const auto& song : merged) highest = std::max(highest, song->id);
  const auto isCatalogRow = [&](const SongData& song) { return !song.isLocal && song.code != kPickerCode; };
  for (auto& song : merged) {
    if (song->code == kPickerCode) {
      song->id = kPickerId;
      taken.insert(kPickerId);
    }
  }
  for (auto& song : merged) {
    if (!isCatalogRow(*song)) continue;
    if (song->id < 0 || !taken.insert(song->id).second) {
      song->id = highest < INT_MAX ? ++highest : highest;
      taken.insert(song->id);
    }
  }
  for (auto& song : merged) {
    if (!song->isLocal) continue;
    if (song->id >= 0 || !taken.insert(song->id).second) {
      song->id = NewOwnSongId(merged);
      taken.insert(song->id);
    }
  }

  profile.songList = std::move(merged);
  profile.keptSongs = std::move(kept);
  return true;
}

}  // namespace tovo
