#include "data/UserData.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <unordered_set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "data/DateTime.h"
#include "data/JsonFields.h"
#include "data/JsonHelper.h"
#include "data/SongListReader.h"
#include "data/Saturating.h"
#include "platform/engine/Log.h"
#include "platform/store/PlayerPrefs.h"

namespace tovo {
namespace {

// The launches and coins a stored document holds, never below 0.
void ReadCounts(const nlohmann::json& document, UserData& profile) {
  JsonFields::ReadInt(document, "playCount", profile.playCount);
  JsonFields::ReadInt(document, "money", profile.money);
  profile.playCount = std::max(profile.playCount, 0);
  profile.money = std::max(profile.money, 0);
}

// The launches and coins a stored document holds as read in one pass.
void ReadCounts(const SongListReader::Document& document, UserData& profile) {
  const auto read = [](const std::optional<int64_t>& value, int& field) {
    if (value && *value >= std::numeric_limits<int>::min() && *value <= std::numeric_limits<int>::max()) {
      field = static_cast<int>(*value);
    }
  };
  read(document.playCount, profile.playCount);
  read(document.money, profile.money);
  profile.playCount = std::max(profile.playCount, 0);
  profile.money = std::max(profile.money, 0);
}

// hasSongList is false only for an explicit "songList": null, the one spelling of a
// profile that names its list but holds none; a missing member reads as an empty list.
// `asWritten`, when given, is set when the text is a profile in the very form Save()
// writes, so writing it again would change nothing but what changed since.
std::optional<UserData> ParseProfile(const std::string& text, std::string& error, bool& hasSongList,
                                     bool* asWritten = nullptr) {
  hasSongList = true;
  if (asWritten) *asWritten = false;
  // A document of the usual shape is read in one pass; anything else the general way.
  if (auto read = SongListReader::Read(text)) {
    UserData profile;
    ReadCounts(*read, profile);
    if (asWritten) {
      *asWritten = read->asWritten && !read->tracks && read->songList && read->playCount &&
                   *read->playCount == profile.playCount && read->money && *read->money == profile.money;
    }
    hasSongList = !read->songListNull;
    if (read->songList) profile.songList = std::move(*read->songList);
    if (read->keptSongs) profile.keptSongs = std::move(*read->keptSongs);
    return profile;
  }
  nlohmann::json document;
  if (!JsonHelper::ParseObject(text, document, error)) return std::nullopt;
  UserData profile;
  ReadCounts(document, profile);
  if (auto it = document.find("songList"); it != document.end()) {
    hasSongList = !it->is_null();
    profile.songList = SongData::ListFromJsonValue(*it);
  }
  if (auto it = document.find("keptSongs"); it != document.end()) profile.keptSongs = SongData::ListFromJsonValue(*it);
  return profile;
}

// Writes the whole text to a file that did not exist and makes it durable; a file
// written in part is removed again. 0, or the errno of the failure.
int WriteNewFile(const std::filesystem::path& file, const std::string& text) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return errno;
  int failure = 0;
  size_t done = 0;
  while (failure == 0 && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = n < 0 ? errno : EIO;
    } else {
      done += static_cast<size_t>(n);
    }
  }
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) ::unlink(file.c_str());
  return failure;
}

// Keeps the text of a profile that did not parse before the empty one replaces it, so
// nothing the player earned is gone for good. Returns where it went; empty when nowhere.
std::string KeepUnreadable(const std::string& text) {
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return {};  // nothing in it to lose
  const DateTime now = DateTime::Now();
  const std::string stamp = fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", now.Year(), now.Month(), now.Day(),
                                        now.Hour(), now.Minute(), now.Second());
  const std::filesystem::path folder = engine::PlayerPrefs::Folder();
  std::string name = fmt::format("{}.bad-{}.json", UserData::kPrefsKey, stamp);
  if (!folder.empty()) {
    int failure = 0;
    for (int n = 1; n <= 100; ++n) {
      name = n == 1 ? fmt::format("{}.bad-{}.json", UserData::kPrefsKey, stamp)
                    : fmt::format("{}.bad-{}-{}.json", UserData::kPrefsKey, stamp, n);
      const std::filesystem::path file = folder / name;
      failure = WriteNewFile(file, text);
      if (failure == 0) {
        engine::Log::Write("UserData Load: kept the unreadable profile in " + file.string());
        return file.string();
      }
      if (failure != EEXIST) break;
    }
    engine::Log::Write(fmt::format("UserData Load: could not keep the unreadable profile beside the store ({})",
                                   std::strerror(failure)));
  }
  if (engine::PlayerPrefs::IsPersistent() && !engine::PlayerPrefs::HasKey(name)) {
    engine::PlayerPrefs::SetString(name, text);
    engine::Log::Write("UserData Load: kept the unreadable profile in the store under \"" + name + "\"");
    return "the store's key " + name;
  }
  engine::Log::Write("UserData Load: the unreadable profile is not kept: nothing is saved in this run");
  return {};
}

// Which document a progress record belongs to, as records of earlier versions name it:
// its length and 64-bit FNV-1a, in hex.
std::string ByteFingerprint(const std::string& text) {
  uint64_t hash = 1469598103934665603ULL;
  for (const unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return fmt::format("{}:{:016x}", text.size(), hash);
}

// The same, sixteen bytes a step in two lanes, so a document of tens of megabytes is
// named in a few milliseconds: "w" and its length, then the hash in hex.
std::string Fingerprint(const std::string& text) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
  uint64_t lanes[2] = {1469598103934665603ULL ^ text.size(), 0xC2B2AE3D27D4EB4FULL};
  size_t i = 0;
  for (; i + 16 <= text.size(); i += 16) {
    for (int k = 0; k < 2; ++k) {
      uint64_t word = 0;
      std::memcpy(&word, text.data() + i + 8 * k, 8);
      lanes[k] = (lanes[k] ^ word) * kMultiplier;
      lanes[k] ^= lanes[k] >> 29;
    }
  }
  uint64_t hash = (lanes[0] ^ (lanes[1] * kMultiplier)) * kMultiplier;
  for (; i < text.size(); ++i) hash = (hash ^ static_cast<unsigned char>(text[i])) * 1099511628211ULL;
  hash ^= hash >> 32;
  return fmt::format("w{}:{:016x}", text.size(), hash);
}

// Whether a record's base names this document (whose Fingerprint() is `fingerprint`), in
// either spelling.
bool IsBaseOf(const std::string& base, const std::string& document, const std::string& fingerprint) {
  return base == (base.starts_with("w") ? fingerprint : ByteFingerprint(document));
}

// More songs than this changed since the whole write: writing it whole again is as cheap.
constexpr size_t kMostProgressRows = 512;

// Lays the progress record over a profile parsed from `document`. False (with `why`)
// when the record does not read or belongs to another document; nothing is applied then.
// `applied`, when given, receives the rows the record changed.
bool ApplyProgress(UserData& profile, const std::string& document, const std::string& fingerprint,
                   const std::string& progress, std::string& why, std::vector<size_t>* applied = nullptr) {
  nlohmann::json record;
  if (!JsonHelper::ParseObject(progress, record, why)) return false;
  const auto base = record.find("base");
  if (base == record.end() || !base->is_string() ||
      !IsBaseOf(base->get_ref<const std::string&>(), document, fingerprint)) {
    why = "it belongs to another profile document";
    return false;
  }
  ReadCounts(record, profile);
  const auto songs = record.find("songs");
  if (songs == record.end() || !songs->is_array()) return true;
  for (const auto& row : *songs) {
    if (!row.is_object()) continue;
    const auto code = row.find("code");
    if (code == row.end() || !code->is_string()) continue;
    int index = -1;
    JsonFields::ReadInt(row, "i", index);
    std::shared_ptr<SongData> song;
    if (index >= 0 && static_cast<size_t>(index) < profile.songList.size() && profile.songList[index] &&
        profile.songList[index]->code == code->get_ref<const std::string&>()) {
      song = profile.songList[index];
    }
    if (!song) continue;
    if (applied) applied->push_back(static_cast<size_t>(index));
    JsonFields::ReadInt(row, "star", song->star);
    JsonFields::ReadInt(row, "bestScore", song->bestScore);
    JsonFields::ReadInt(row, "unlockValue", song->unlockValue);
    int lock = static_cast<int>(song->unlockType);
    JsonFields::ReadInt(row, "unlockType", lock);
    if (lock >= 0 && lock <= 2) song->unlockType = static_cast<UnlockType>(lock);
    song->HoldToRange();
    if (auto mark = row.find("isMusicBackground"); mark != row.end() && mark->is_boolean()) {
      song->isMusicBackground = mark->get<bool>();
    }
  }
  return true;
}

}  // namespace

struct UserData::SaveState {
  struct Row {
    const SongData* song = nullptr;
    int id = 0;
    bool isLocal = false;
    int star = 0;
    int bestScore = 0;
    UnlockType unlockType = UnlockType::NONE;
    int unlockValue = 0;
    bool isMusicBackground = false;
  };
  std::string base;  // Fingerprint() of the document written whole
  std::vector<Row> rows;
  std::vector<const SongData*> kept;
  std::unordered_set<size_t> progressed;  // rows whose progress is in the record
};

std::optional<UserData> UserData::FromStore(const std::string& document, const std::string& progress,
                                            std::string& error) {
  std::optional<UserData> profile = FromJson(document, error);
  if (!profile || progress.empty()) return profile;
  std::string why;
  if (!ApplyProgress(*profile, document, Fingerprint(document), progress, why)) {
    engine::Log::Write("UserData: the progress saved since the last whole save is not used: " + why);
  }
  return profile;
}

std::optional<UserData> UserData::Stored(std::string& error) {
  return FromStore(engine::PlayerPrefs::GetString(kPrefsKey, "{}"), engine::PlayerPrefs::GetString(kProgressKey),
                   error);
}

UserData UserData::Load(std::string* keptCopy) {
  if (keptCopy) keptCopy->clear();
  UserData fresh;
  const std::string text = engine::PlayerPrefs::GetString(kPrefsKey, "{}");
  engine::Log::Write("UserData Load: ", text);

  std::string error;
  bool hasSongList = true;
  bool asWritten = false;
  std::optional<UserData> loaded = ParseProfile(text, error, hasSongList, &asWritten);
  if (loaded) {
    const std::string fingerprint = Fingerprint(text);
    std::vector<size_t> progressed;
    if (const std::string progress = engine::PlayerPrefs::GetString(kProgressKey); !progress.empty()) {
      std::string why;
      if (!ApplyProgress(*loaded, text, fingerprint, progress, why, &progressed)) {
        progressed.clear();
        engine::Log::Write("UserData Load: the progress saved since the last whole save is not used: " + why);
      }
    }
    loaded->playCount = SaturatingAdd(loaded->playCount, 1);
    // The stored document is as a save wrote it: the next save that changes only
    // progress (the launch count among it) writes only that progress, the record's rows
    // included. Any other document is written whole, in the game's own form, first.
    if (asWritten && engine::PlayerPrefs::HasKey(kPrefsKey)) loaded->Remember(fingerprint, progressed);
  } else {
    // C++ exceptions carry no stack text; the line keeps its trailing space with none.
    engine::Log::Write("UserData Load Error: " + error + " ");
    const std::string kept = KeepUnreadable(text);
    if (keptCopy) *keptCopy = kept;
    fresh.Clear();
    loaded = fresh;
  }
  if (!hasSongList) return UserData{};
  return std::move(*loaded);
}

void UserData::Save() const {
  Write();
  engine::PlayerPrefs::Save();
}

void UserData::Write() const {
  if (!WriteProgress()) WriteWhole();
}

void UserData::WriteWhole() const {
  const std::string text = ToJson();
  engine::PlayerPrefs::SetString(kPrefsKey, text);
  engine::PlayerPrefs::DeleteKey(kProgressKey);
  Remember(Fingerprint(text), {});
}

void UserData::Remember(std::string base, const std::vector<size_t>& progressed) const {
  auto state = std::make_shared<SaveState>();
  state->base = std::move(base);
  state->rows.reserve(songList.size());
  for (const auto& song : songList) {
    SaveState::Row row;
    if (song) {
      row = {song.get(), song->id, song->isLocal, song->star, song->bestScore, song->unlockType, song->unlockValue,
             song->isMusicBackground};
    }
    state->rows.push_back(row);
  }
  state->kept.reserve(keptSongs.size());
  for (const auto& song : keptSongs) state->kept.push_back(song.get());
  state->progressed.insert(progressed.begin(), progressed.end());
  saved_.state = std::move(state);
}

// Only the songs' progress may have changed since the whole write: the same rows (by
// identity) in the same order, the same songs set aside. Anything else is written whole.
bool UserData::WriteProgress() const {
  SaveState* state = saved_.state.get();
  if (!state || state->rows.size() != songList.size() ||
      state->kept.size() != keptSongs.size() || !engine::PlayerPrefs::HasKey(kPrefsKey)) {
    return false;
  }
  for (size_t i = 0; i < keptSongs.size(); ++i) {
    if (state->kept[i] != keptSongs[i].get()) return false;
  }
  std::vector<size_t> changed;
  for (size_t i = 0; i < songList.size(); ++i) {
    const SongData* song = songList[i].get();
    SaveState::Row& row = state->rows[i];
    if (song != row.song) return false;
    if (!song) continue;
    if (song->id != row.id || song->isLocal != row.isLocal) return false;
    if (song->star != row.star || song->bestScore != row.bestScore || song->unlockType != row.unlockType ||
        song->unlockValue != row.unlockValue || song->isMusicBackground != row.isMusicBackground) {
      changed.push_back(i);
    }
  }
  for (size_t i : changed) state->progressed.insert(i);
  if (state->progressed.size() > kMostProgressRows) return false;

  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  record["base"] = state->base;
  record["playCount"] = playCount;
  record["money"] = money;
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  std::vector<size_t> order(state->progressed.begin(), state->progressed.end());
  std::sort(order.begin(), order.end());
  for (size_t i : order) {
    const SongData& song = *songList[i];
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    row["i"] = i;
    row["code"] = song.code;
    row["star"] = song.star;
    row["bestScore"] = song.bestScore;
    row["unlockType"] = static_cast<int>(song.unlockType);
    row["unlockValue"] = song.unlockValue;
    row["isMusicBackground"] = song.isMusicBackground;
    rows.push_back(std::move(row));
  }
  record["songs"] = std::move(rows);
  engine::PlayerPrefs::SetString(kProgressKey, JsonHelper::Dump(record));
  for (size_t i : changed) {
    const SongData& song = *songList[i];
    SaveState::Row& row = state->rows[i];
    row.star = song.star;
    row.bestScore = song.bestScore;
    row.unlockType = song.unlockType;
    row.unlockValue = song.unlockValue;
    row.isMusicBackground = song.isMusicBackground;
  }
  return true;
}

void UserData::Clear() {
  playCount = 0;
  money = 0;
  songList = SongData::List{};
  keptSongs = SongData::List{};
  Save();
}

std::string UserData::ToJson() const {
  // Written directly, as the JSON writer would write the document: a profile of tens of
  // thousands of songs is written in milliseconds, not through a tree of every tick.
  std::string text = "{\"playCount\":" + std::to_string(playCount) + ",\"money\":" + std::to_string(money) +
                     ",\"songList\":";
  SongData::AppendListJson(songList, text);
  // Written only when there is something to keep, so a profile without it reads exactly
  // as before; readers that do not know the member skip it.
  if (!keptSongs.empty()) {
    text += ",\"keptSongs\":";
    SongData::AppendListJson(keptSongs, text);
  }
  text += '}';
  return text;
}

std::optional<UserData> UserData::FromJson(const std::string& text, std::string& error) {
  bool hasSongList = true;
  return ParseProfile(text, error, hasSongList);
}

}  // namespace tovo
