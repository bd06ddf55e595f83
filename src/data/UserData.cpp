#include "data/UserData.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "data/DateTime.h"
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
  profile.playCount = std::max(profile.playCount, 0);
  profile.money = std::max(profile.money, 0);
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

}  // namespace

UserData UserData::Load(std::string* keptCopy) {
  if (keptCopy) keptCopy->clear();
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
    const std::string kept = KeepUnreadable(text);
    if (keptCopy) *keptCopy = kept;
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
