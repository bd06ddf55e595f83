#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "data/BeatData.h"

namespace tovo {

// Puts one song into a content folder the way the content server serves it: the audio
// as DIR/audio/<code>.<ext> (the extension of the format its bytes show) and its entry,
// with its beat ticks, in DIR/dravel.json, added or replaced by code. The catalog tool
// and the demo-song generator both make content through it.
class CatalogAuthor {
 public:
  static constexpr const char* kCatalogName = "dravel.json";
  static constexpr const char* kAudioFolder = "audio";

  struct Entry {
    std::string code;
    std::string name;
    std::string detail;
    std::optional<int> id;   // unset: a replaced entry keeps its id, a new one gets the next
    std::string baseUrl;     // empty: the one the catalog's entries share, else the default
    std::string updateTime;  // empty: now, so the game's merge takes the change
    BeatData beat;
  };

  struct Result {
    bool ok = false;
    bool replaced = false;
    int id = 0;
    std::filesystem::path audioPath;  // the copy in the content folder
    std::filesystem::path removedAudio;  // a replaced song's earlier copy, in another format
    std::string urlAudio;
    std::string error;
  };

  // Refuses an unsafe code, an empty name, a file that is not audio, beat data without
  // a tick and a dravel.json that cannot be read (it is never overwritten then). The
  // audio and the catalog are each written through a temporary file and a rename. When a
  // song is replaced by audio of another format, its earlier copy (named by its code) is
  // removed once the catalog no longer names it.
  static Result Add(const std::filesystem::path& dir, const std::filesystem::path& audio, const Entry& entry);

  // "2026-12-25T07:30:00Z" for the current moment.
  static std::string NowText();
};

}  // namespace tovo
