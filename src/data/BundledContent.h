#pragma once

#include <filesystem>

#include "data/SongData.h"

namespace tovo {

// The content installed with the game: the demo songs' audio (audio/<code>.ogg) and the
// shipped catalog (dravel.json), in share/tovo beside the binary: <prefix>/share/tovo for
// <prefix>/bin/tovo, and <build>/share/tovo in a build tree. A demo song plays from there,
// with no download; a catalog server adds its own songs.
class BundledContent {
 public:
  // share/tovo beside the running binary, when it is there; empty otherwise.
  static std::filesystem::path BesideBinary();
  // The folder the game reads bundled content from (set at start); empty: none.
  static const std::filesystem::path& Folder();
  static void SetFolder(const std::filesystem::path& folder);
  // The installed audio of `song` when it is a demo song as the game shipped it (its code
  // and its version), and the file is there; empty otherwise. Only the demo table names
  // the file, so a catalog cannot point this anywhere else.
  static std::filesystem::path AudioOf(const SongData& song);
};

}  // namespace tovo
