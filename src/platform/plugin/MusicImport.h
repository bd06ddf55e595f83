#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

class PickedFile;

// Copies a picked audio file into the game's music folder, so a song added by the
// player keeps working when the original moves. The copy keeps the file's own name
// (made safe), so the song list shows the player's title; a name already taken by
// different bytes gets a number ("name_2.mp3"); the same bytes already there are reused,
// so picking one file twice adds it once. The copy appears whole or not at all.
class MusicImport {
 public:
  struct Result {
    bool ok = false;
    std::string path;   // the copy, when ok
    std::string error;  // why not, otherwise
  };

  static constexpr int64_t kMaxBytes = 512LL * 1024 * 1024;
  static constexpr int kMaxNumber = 999;

  // `wantedName` empty: the source's own file name. Never writes outside `musicDir`.
  static Result Copy(const PickedFile& source, const std::filesystem::path& musicDir, const std::string& wantedName);
};

}  // namespace engine
