#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "analysis/BeatTracker.h"

namespace tovo {

// The beats found in one song file, kept in the data folder beside the player's copied
// songs under the file's content hash ("<sha256>.beats.json"), so a song is analysed once,
// also across launches.
class BeatsFile {
 public:
  static constexpr int kVersion = 1;

  static std::filesystem::path PathFor(const std::filesystem::path& folder, const std::string& contentKey);

  // nullopt with `error` when the file is missing, is not JSON of this form, or holds
  // times that are negative, not numbers or not increasing, or a confidence outside 0..1.
  static std::optional<BeatTrack> Read(const std::filesystem::path& path, std::string& error);
  // Through a temporary file and a rename, so a reader never sees half a file.
  static bool Write(const std::filesystem::path& path, const BeatTrack& track, std::string& error);
};

}  // namespace tovo
