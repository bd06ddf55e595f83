/*
 * Keeps one small JSON record per cached audio file in the preference store, under a key made from
 * the file's name. Store, Find and Forget share that key, so a record is reachable only by the
 * exact name it was stored with.
 */
#include "data/CachedAudioOrigin.h"

#include <nlohmann/json.hpp>

#include "data/JsonHelper.h"
#include "platform/store/PlayerPrefs.h"

namespace tovo {

std::string CachedAudioOrigin::KeyFor(const std::string& fileName) { return "AUDIO_ORIGIN_" + fileName; }

std::optional<CachedAudioOrigin> CachedAudioOrigin::Find(const std::string& fileName) {
  const std::string key = KeyFor(fileName);
  if (!engine::PlayerPrefs::HasKey(key)) return std::nullopt;
  nlohmann::json document;
  std::string error;
  if (!JsonHelper::ParseObject(engine::PlayerPrefs::GetString(key), document, error)) return std::nullopt;
  const auto url = document.find("url");
  // The address is the one required member; without it the whole record counts as absent.
  if (url == document.end() || !url->is_string()) return std::nullopt;
  CachedAudioOrigin origin;
  origin.url = url->get<std::string>();
  if (auto it = document.find("etag"); it != document.end() && it->is_string()) origin.etag = it->get<std::string>();
  if (auto it = document.find("lastModified"); it != document.end() && it->is_string()) {
    origin.lastModified = it->get<std::string>();
  }
  // A length that is missing or not an integer, such as 12.5, leaves the default of -1.
  if (auto it = document.find("length"); it != document.end() && it->is_number_integer()) {
    origin.length = it->get<int64_t>();
  }
  return origin;
}

void CachedAudioOrigin::Store(const std::string& fileName) const {
  nlohmann::ordered_json document = nlohmann::ordered_json::object();
  document["url"] = url;
  if (!etag.empty()) document["etag"] = etag;
  if (!lastModified.empty()) document["lastModified"] = lastModified;
  // Unknown values are left out, so Find falls back to the defaults; a length of 0 is known and is
  // stored.
  if (length >= 0) document["length"] = length;
  engine::PlayerPrefs::SetString(KeyFor(fileName), JsonHelper::Dump(document));
  engine::PlayerPrefs::Save();
}

void CachedAudioOrigin::Forget(const std::string& fileName) {
  const std::string key = KeyFor(fileName);
  // Returning early spares a save when there is nothing to delete.
  if (!engine::PlayerPrefs::HasKey(key)) return;
  engine::PlayerPrefs::DeleteKey(key);
  engine::PlayerPrefs::Save();
}

}  // namespace tovo
