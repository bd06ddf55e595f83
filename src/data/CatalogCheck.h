#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tovo {

// Validates a content folder before it is served: DIR/dravel.json must be a catalog the
// game reads as meant, and every song's audio must be in the folder.
class CatalogCheck {
 public:
  struct Report {
    size_t songs = 0;
    // One line per fault, naming the song ("track 3 \"neon-drive\": ..."); empty when
    // the catalog is good.
    std::vector<std::string> problems;
    bool ok() const { return problems.empty(); }
  };

  // Each entry needs a positive whole-number id and a safe code, both unique, a name, an
  // updateTime the game can read, and an audio address under the folder whose file is
  // there and holds audio; its beat data, when it has any, needs ticks that strictly
  // increase from the start and give a level of at least one hop.
  static Report Run(const std::filesystem::path& dir);
};

}  // namespace tovo
