#include "data/SongData.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "data/JsonFields.h"
#include "data/TextBounds.h"

namespace tovo {

const std::vector<int64_t>& SongData::BeatList() const {
  // Static because a reference is returned: it must outlive the call when the song has no beat.
  static const std::vector<int64_t> kNoTicks;
  return beat ? beat->list : kNoTicks;
}

nlohmann::ordered_json SongData::ToJsonValue() const {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  value["id"] = id;
  value["code"] = code;
  value["name"] = name;
  value["detail"] = detail;
  value["urlAudio"] = urlAudio;
  value["updateTime"] = updateTime;
  // A missing beat is written as an empty one, so after a round trip the record holds a beat, with
  // the same start and ticks as before.
  value["beat"] = beat ? beat->ToJsonValue() : BeatData{}.ToJsonValue();
  value["isLocal"] = isLocal;
  value["bestScore"] = bestScore;
  value["isMusicBackground"] = isMusicBackground;
  value["unlockType"] = static_cast<int>(unlockType);
  value["unlockValue"] = unlockValue;
  value["star"] = star;
  return value;
}

SongData SongData::FromJsonValue(const nlohmann::json& value) {
  SongData song;
  JsonFields::ReadInt(value, "id", song.id);
  JsonFields::ReadString(value, "code", song.code);
  JsonFields::ReadString(value, "name", song.name);
  JsonFields::ReadString(value, "detail", song.detail);
  JsonFields::ReadString(value, "urlAudio", song.urlAudio);
  JsonFields::ReadString(value, "updateTime", song.updateTime);
  // Cut here, once, so no screen ever lays out or draws a text of any size.
  TextBounds::Cut(song.code, TextBounds::kCodeChars, TextBounds::kCodeBytes);
  TextBounds::Cut(song.name, TextBounds::kNameChars, TextBounds::kNameBytes);
  TextBounds::Cut(song.detail, TextBounds::kDetailChars, TextBounds::kDetailBytes);
  if (value.is_object()) {
    auto it = value.find("beat");
    if (it != value.end() && it->is_object()) song.beat = BeatData::FromJsonValue(*it);
  }
  JsonFields::ReadBool(value, "isLocal", song.isLocal);
  JsonFields::ReadInt(value, "bestScore", song.bestScore);
  JsonFields::ReadBool(value, "isMusicBackground", song.isMusicBackground);
  // Read as a plain int and checked before the cast, so a stored 7 leaves the record at NONE
  // instead of becoming an enum value no case handles.
  int unlock = 0;
  JsonFields::ReadInt(value, "unlockType", unlock);
  if (unlock >= static_cast<int>(UnlockType::NONE) && unlock <= static_cast<int>(UnlockType::ADS)) {
    song.unlockType = static_cast<UnlockType>(unlock);
  }
  JsonFields::ReadInt(value, "unlockValue", song.unlockValue);
  JsonFields::ReadInt(value, "star", song.star);
  song.HoldToRange();
  return song;
}

// A star of 5 becomes 3 and an unlockValue of -40 becomes 0; values already in range stay as they
// are, so calling it again changes nothing.
void SongData::HoldToRange() {
  bestScore = std::max(bestScore, 0);
  unlockValue = std::max(unlockValue, 0);
  star = std::clamp(star, 0, kMaxStars);
}

nlohmann::ordered_json SongData::ListToJsonValue(const List& songs) {
  // Made an array explicitly, so a list without songs is written as [] and not as null.
  nlohmann::ordered_json value = nlohmann::ordered_json::array();
  for (const auto& song : songs) {
    if (song) value.push_back(song->ToJsonValue());
  }
  return value;
}

namespace {

// A text as the JSON writer writes it: plain printable ASCII directly, anything else (an
// escape, a character beyond ASCII, a byte that is not UTF-8) through the writer itself.
void AppendString(const std::string& text, std::string& out) {
  for (const char c : text) {
    // Where char is signed, bytes beyond ASCII are negative and caught by the first test; where it
    // is unsigned, by the second. Nothing has been appended yet at this point, so the writer can
    // take over the whole text.
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
      // No indentation, characters beyond ASCII kept as they are, and bad UTF-8 replaced, where
      // the default handler would throw.
      out += nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      return;
    }
  }
  out += '"';
  out += text;
  out += '"';
}

void AppendNumber(int64_t value, std::string& out) {
  // The longest int64_t takes 20 characters with its sign, so the conversion cannot run out of
  // room. to_chars writes no terminator, hence the end pointer.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// Member names and order follow ToJsonValue; a change in one needs the same change in the other.
void AppendSong(const SongData& song, std::string& out) {
  out += "{\"id\":";
  AppendNumber(song.id, out);
  out += ",\"code\":";
  AppendString(song.code, out);
  out += ",\"name\":";
  AppendString(song.name, out);
  out += ",\"detail\":";
  AppendString(song.detail, out);
  out += ",\"urlAudio\":";
  AppendString(song.urlAudio, out);
  out += ",\"updateTime\":";
  AppendString(song.updateTime, out);
  out += ",\"beat\":{\"start\":";
  AppendNumber(song.BeatStart(), out);
  out += ",\"list\":[";
  bool first = true;
  for (const int64_t tick : song.BeatList()) {
    if (!first) out += ',';
    first = false;
    AppendNumber(tick, out);
  }
  out += "]},\"isLocal\":";
  out += song.isLocal ? "true" : "false";
  out += ",\"bestScore\":";
  AppendNumber(song.bestScore, out);
  out += ",\"isMusicBackground\":";
  out += song.isMusicBackground ? "true" : "false";
  out += ",\"unlockType\":";
  AppendNumber(static_cast<int>(song.unlockType), out);
  out += ",\"unlockValue\":";
  AppendNumber(song.unlockValue, out);
  out += ",\"star\":";
  AppendNumber(song.star, out);
  out += '}';
}

}  // namespace

void SongData::AppendListJson(const List& songs, std::string& out) {
  out += '[';
  // A flag and not the index decides on the comma, since empty pointers are skipped: with an empty
  // one before songs A and B, the text is still [A,B].
  bool first = true;
  for (const auto& song : songs) {
    if (!song) continue;
    if (!first) out += ',';
    first = false;
    AppendSong(*song, out);
  }
  out += ']';
}

SongData::List SongData::ListFromJsonValue(const nlohmann::json& value) {
  List songs;
  if (!value.is_array()) return songs;
  songs.reserve(value.size());
  for (const auto& element : value) {
    // Skipped elements leave no gap, so a song's place in the list can differ from its place in
    // the array.
    if (element.is_object()) songs.push_back(std::make_shared<SongData>(FromJsonValue(element)));
  }
  return songs;
}

}  // namespace tovo
