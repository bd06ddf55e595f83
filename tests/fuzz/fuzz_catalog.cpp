// The catalog document as a content server may send it: it parses or is refused, and a
// parsed catalog merges into a first-launch profile and into one that already holds it.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "data/CatalogMerge.h"
#include "data/GameData.h"
#include "data/JsonHelper.h"
#include "data/JsonTextRepair.h"
#include "data/SongListReader.h"
#include "data/UserData.h"
#include "platform/store/PlayerPrefs.h"

using tovo::CatalogMerge;
using tovo::GameData;
using tovo::UserData;

namespace {

// The merged list holds one row for each code the catalog lists, the picker entry (made afresh when
// the catalog does not list one) and the saved local songs, and no two rows share an id.
// On a first launch the catalog songs whose id the catalog gives once stand in id order
// (a repeated id is given a fresh one where the song stands); later a saved song keeps
// its own id, so a catalog that repeats a code may list ids out of order.
void CheckMerged(const UserData& merged, const UserData& before, const GameData& catalog, const std::string& doc,
                 bool inIdOrder) {
  bool catalogHasPicker = false;
  for (const auto& song : catalog.tracks) catalogHasPicker |= song->code == CatalogMerge::kPickerCode;
  size_t locals = 0;
  for (const auto& song : before.songList) locals += !song->code.empty() && song->isLocal;
  std::set<std::string> codes;
  for (const auto& song : catalog.tracks) {
    if (song) codes.insert(song->code);
  }
  fuzzsupport::Check(merged.songList.size() == codes.size() + locals + (catalogHasPicker ? 0 : 1),
                     "the merge lost or added songs", doc);
  std::set<int> ids;
  for (const auto& song : merged.songList) {
    fuzzsupport::Check(song != nullptr, "the merge left an empty record", doc);
    // The "Play My Song" row keeps its fixed id however often a catalog lists it: every
    // such row opens the chooser.
    if (song->code == CatalogMerge::kPickerCode) continue;
    fuzzsupport::Check(ids.insert(song->id).second, "two merged rows share an id", doc);
  }
  if (!inIdOrder) return;
  // Only the first row (in id order) of each code is kept; the ids of the rows left out
  // are free for the merge to give.
  std::vector<const tovo::SongData*> kept;
  for (const auto& song : catalog.tracks) {
    if (song) kept.push_back(song.get());
  }
  std::stable_sort(kept.begin(), kept.end(), [](const auto* a, const auto* b) { return a->id < b->id; });
  std::set<std::string> keptCodes;
  std::map<int, int> catalogIds;
  for (const auto* song : kept) {
    if (keptCodes.insert(song->code).second) ++catalogIds[song->id];
  }
  int lastId = 0;
  bool first = true;
  for (const auto& song : merged.songList) {
    if (song->isLocal || (!catalogHasPicker && song == merged.songList.front())) continue;
    // A row of the picker's code has the picker's fixed id wherever the catalog put it.
    if (song->code == CatalogMerge::kPickerCode) continue;
    if (catalogIds[song->id] != 1) continue;
    fuzzsupport::Check(first || song->id >= lastId, "merged catalog songs are out of id order", doc);
    lastId = song->id;
    first = false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::SilenceLog();
  engine::PlayerPrefs::OpenInMemory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto catalog = GameData::FromJson(text, error);
  if (!catalog) {
    fuzzsupport::Check(!error.empty(), "a refused catalog gives no reason", text);
    return 0;
  }

  // The one-pass reading, wherever it reads the document at all, is the tree's.
  if (tovo::SongListReader::Read(text)) {
    std::string mended;
    fuzzsupport::Check(tovo::JsonTextRepair::Repair(text, mended) == 0,
                       "the one-pass reader took text the repair would mend", text);
    nlohmann::json tree;
    std::string why;
    fuzzsupport::Check(tovo::JsonHelper::ParseObject(text, tree, why),
                       "the one-pass reader took a document the tree refuses", text);
    GameData fromTree;
    if (auto it = tree.find("tracks"); it != tree.end()) fromTree.tracks = tovo::SongData::ListFromJsonValue(*it);
    fuzzsupport::Check(fromTree.ToJson() == catalog->ToJson(), "the one-pass reader read the catalog otherwise", text);
  }

  const std::string written = catalog->ToJson();
  auto again = GameData::FromJson(written, error);
  fuzzsupport::Check(again && again->ToJson() == written, "a catalog changes on its second write", written);

  UserData profile;
  if (CatalogMerge::Merge(profile, *catalog)) CheckMerged(profile, UserData{}, *catalog, text, true);

  // The next launch: the saved profile read back and the same catalog merged again
  // must keep every unlock, star and best score.
  std::string savedText = profile.ToJson();
  auto saved = UserData::FromJson(savedText, error);
  fuzzsupport::Check(saved.has_value(), "a merged profile does not read back", savedText);
  for (auto& song : saved->songList) {
    song->star = 3;
    song->bestScore = 7;
    song->unlockType = tovo::UnlockType::NONE;
  }
  UserData second = *saved;
  if (CatalogMerge::Merge(second, *catalog)) {
    CheckMerged(second, *saved, *catalog, text, false);
    std::unordered_set<std::string> savedCodes;
    for (const auto& song : saved->songList) savedCodes.insert(song->code);
    for (const auto& song : second.songList) {
      // A song without a code is never matched, and the picker entry is made afresh
      // when the catalog does not list it.
      if (song->code.empty() || song->code == CatalogMerge::kPickerCode || !savedCodes.count(song->code)) continue;
      fuzzsupport::Check(song->star == 3 && song->bestScore == 7 && song->unlockType == tovo::UnlockType::NONE,
                         "a second merge lost a song's progress", text);
    }
  }
  return 0;
}
