#include "data/UserData.h"

#include <nlohmann/json.hpp>

#include "data/JsonFields.h"
#include "data/JsonHelper.h"
#include "data/Saturating.h"
#include "platform/engine/Log.h"
#include "platform/store/PlayerPrefs.h"

namespace tovo {
namespace {

// hasSongList is false only for an explicit "songList": null, the one spelling of a
// profile that names its list but holds none; a missing member reads as an empty list.
std::optional<UserData> ParseProfile(const std::string& text, std::string& error, bool& hasSongList) {
  hasSongList = true;
  nlohmann::json document;
  if (!JsonHelper::ParseObject(text, document, error)) return std::nullopt;
  UserData profile;
  JsonFields::ReadInt(document, "playCount", profile.playCount);
  JsonFields::ReadInt(document, "money", profile.money);
  if (auto it = document.find("songList"); it != document.end()) {
    hasSongList = !it->is_null();
    profile.songList = SongData::ListFromJsonValue(*it);
  }
  if (auto it = document.find("keptSongs"); it != document.end()) profile.keptSongs = SongData::ListFromJsonValue(*it);
  return profile;
}

}  // namespace

UserData UserData::Load() {
  UserData fresh;
  const std::string text = engine::PlayerPrefs::GetString(kPrefsKey, "{}");
  engine::Log::Write("UserData Load: " + text);

  std::string error;
  bool hasSongList = true;
  std::optional<UserData> loaded = ParseProfile(text, error, hasSongList);
  if (loaded) {
    loaded->playCount = SaturatingAdd(loaded->playCount, 1);
  } else {
    // C++ exceptions carry no stack text; the line keeps its trailing space with none.
    engine::Log::Write("UserData Load Error: " + error + " ");
    fresh.Clear();
    loaded = fresh;
  }
  if (!hasSongList) return UserData{};
  return *loaded;
}

void UserData::Save() const {
  Write();
  engine::PlayerPrefs::Save();
}

void UserData::Write() const { engine::PlayerPrefs::SetString(kPrefsKey, ToJson()); }

void UserData::Clear() {
  playCount = 0;
  money = 0;
  songList = SongData::List{};
  keptSongs = SongData::List{};
  Save();
}

std::string UserData::ToJson() const {
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  document["playCount"] = playCount;
  document["money"] = money;
  document["songList"] = SongData::ListToJsonValue(songList);
  // Written only when there is something to keep, so a profile without it reads exactly
  // as before; readers that do not know the member skip it.
  if (!keptSongs.empty()) document["keptSongs"] = SongData::ListToJsonValue(keptSongs);
  return JsonHelper::Dump(document);
}

std::optional<UserData> UserData::FromJson(const std::string& text, std::string& error) {
  bool hasSongList = true;
  return ParseProfile(text, error, hasSongList);
}

}  // namespace tovo
