#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "data/UserData.h"

namespace hardening {

// Reads and writes a data folder's preference store from the test, between runs of
// the game, through the game's own store.
class StoreFile {
 public:
  // The stored profile, or nullopt when its text is missing or does not parse
  // (`text` gets whatever was stored). `persistent` tells whether the store opened.
  static std::optional<tovo::UserData> LoadProfile(const std::filesystem::path& dir, std::string& text,
                                                   bool& persistent);
  static void SaveProfile(const std::filesystem::path& dir, const tovo::UserData& profile);
  // Files the store set aside as damaged.
  static int DamagedCopies(const std::filesystem::path& dir);
};

}  // namespace hardening
