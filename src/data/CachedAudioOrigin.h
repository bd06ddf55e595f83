#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tovo {

// Where a song's cached audio file came from: the address it was downloaded from and the
// server's validators for it. Kept in the preference store beside the file's name, so a
// song whose address changes is downloaded again whatever its update time says.
struct CachedAudioOrigin {
  std::string url;
  std::string etag;          // empty when the server sent none
  std::string lastModified;  // likewise
  int64_t length = -1;       // the Content-Length the server gave, -1 without one

  static std::string KeyFor(const std::string& fileName);
  // The record of the cache file `fileName`; none for a file cached before records
  // were kept, or one whose record does not read.
  static std::optional<CachedAudioOrigin> Find(const std::string& fileName);
  // Stores the record and flushes it with whatever else is pending.
  void Store(const std::string& fileName) const;
  static void Forget(const std::string& fileName);
};

}  // namespace tovo
