// The profile document as the preference store hands it back: any text must load
// into a profile, and a loaded profile must write and read back unchanged.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "data/CatalogMerge.h"
#include "data/JsonHelper.h"
#include "data/JsonTextRepair.h"
#include "data/SongListReader.h"
#include "data/UserData.h"
#include "platform/store/PlayerPrefs.h"

using tovo::UserData;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::SilenceLog();
  engine::PlayerPrefs::OpenInMemory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  engine::PlayerPrefs::DeleteAll();
  engine::PlayerPrefs::SetString(UserData::kPrefsKey, text);
  UserData loaded = UserData::Load();
  const std::string stored = engine::PlayerPrefs::GetString(UserData::kPrefsKey);

  // Writing normalises the document once (numbers to ints, bad UTF-8 replaced, members
  // in order); from then on it is a fixed point.
  const std::string first = loaded.ToJson();
  {
    // The direct write is the JSON writer's, byte for byte.
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["playCount"] = loaded.playCount;
    document["money"] = loaded.money;
    document["songList"] = tovo::SongData::ListToJsonValue(loaded.songList);
    if (!loaded.keptSongs.empty()) document["keptSongs"] = tovo::SongData::ListToJsonValue(loaded.keptSongs);
    fuzzsupport::Check(first == tovo::JsonHelper::Dump(document),
                       "the profile is written otherwise than the JSON writer does", text);
  }
  std::string error;
  auto again = UserData::FromJson(first, error);
  fuzzsupport::Check(again.has_value(), "a written profile does not read back", error + "\n" + first);
  fuzzsupport::Check(again->ToJson() == first, "a profile changes on its second write", first);
  fuzzsupport::Check(again->money == loaded.money && again->playCount == loaded.playCount &&
                         again->songList.size() == loaded.songList.size(),
                     "a profile loses fields on the way back", first);

  // The one-pass reading, wherever it reads the document at all, gives the tree's lists.
  if (tovo::SongListReader::Read(text)) {
    std::string mended;
    fuzzsupport::Check(tovo::JsonTextRepair::Repair(text, mended) == 0,
                       "the one-pass reader took text the repair would mend", text);
    nlohmann::json tree;
    std::string why;
    fuzzsupport::Check(tovo::JsonHelper::ParseObject(text, tree, why),
                       "the one-pass reader took a profile the tree refuses", text);
    const auto list = [&](const char* member) {
      const auto it = tree.find(member);
      return tovo::JsonHelper::Dump(tovo::SongData::ListToJsonValue(
          it == tree.end() ? tovo::SongData::List{} : tovo::SongData::ListFromJsonValue(*it)));
    };
    const auto read = UserData::FromJson(text, error);
    fuzzsupport::Check(read && tovo::JsonHelper::Dump(tovo::SongData::ListToJsonValue(read->songList)) ==
                                   list("songList") &&
                           tovo::JsonHelper::Dump(tovo::SongData::ListToJsonValue(read->keptSongs)) ==
                               list("keptSongs"),
                       "the one-pass reader read the profile otherwise", text);
  }

  // A text that did not parse is replaced by the empty profile in the store at once.
  if (!UserData::FromJson(text, error)) {
    fuzzsupport::Check(stored != text, "an unreadable profile was left in the store", text);
  }

  // The loaded list as next launch's catalog: the merge must keep one row of every code.
  tovo::GameData catalog;
  catalog.tracks = loaded.songList;
  std::set<std::string> codes;
  for (const auto& song : catalog.tracks) {
    if (song) codes.insert(song->code);
  }
  UserData merged = loaded;
  if (tovo::CatalogMerge::Merge(merged, catalog)) {
    fuzzsupport::Check(!merged.songList.empty() && merged.songList.size() >= codes.size(),
                       "the merge dropped catalog songs", first);
  }
  return 0;
}
