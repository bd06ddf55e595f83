#include "data/CatalogMerge.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/IsoDateTime.h"

namespace tovo {
namespace {

bool HasCode(const SongData::List& songs, std::string_view code) {
  return std::any_of(songs.begin(), songs.end(), [code](const auto& song) { return song->code == code; });
}

std::shared_ptr<SongData> KeepProgress(SongData& saved, const SongData& fromCatalog) {
  if (CatalogMerge::NeedsUpdate(saved, fromCatalog)) {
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
  song->beat = fromCatalog.beat;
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

bool CatalogMerge::Merge(UserData& profile, const GameData& catalog) {
  SongData::List saved;
  for (const auto& song : profile.songList) {
    if (song && !song->code.empty()) saved.push_back(song);
  }

  SongData::List tracks;
  for (const auto& song : catalog.tracks) {
    if (song) tracks.push_back(song);
  }
  std::stable_sort(tracks.begin(), tracks.end(), [](const auto& a, const auto& b) { return a->id < b->id; });

  // The first saved song of each code, found without a scan per catalog song.
  std::unordered_map<std::string_view, SongData*> savedByCode;
  savedByCode.reserve(saved.size());
  for (const auto& song : saved) savedByCode.emplace(song->code, song.get());

  SongData::List merged;
  merged.reserve(tracks.size() + saved.size() + 1);
  int price = 0;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const SongData& fromCatalog = *tracks[i];
    if (auto mine = savedByCode.find(fromCatalog.code); mine != savedByCode.end()) {
      merged.push_back(KeepProgress(*mine->second, fromCatalog));
    } else {
      merged.push_back(NewToPlayer(fromCatalog, i, price));
    }
    price += kPriceStep;
  }

  if (!HasCode(merged, kPickerCode)) {
    auto picker = std::make_shared<SongData>();
    picker->id = kPickerId;
    picker->code = kPickerCode;
    picker->name = kPickerName;
    merged.insert(merged.begin(), std::move(picker));
  }

  for (const auto& song : saved) {
    if (!song->isLocal) continue;
    // Each goes in at position 1, so the local songs end up in reverse saved order.
    merged.insert(merged.begin() + 1, LocalCopy(*song));
  }

  const bool hasCatalogSong = std::any_of(merged.begin(), merged.end(),
                                          [](const auto& song) { return song->id != kPickerId && !song->isLocal; });
  if (!hasCatalogSong) return false;
  profile.songList = std::move(merged);
  return true;
}

}  // namespace tovo
