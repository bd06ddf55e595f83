/*
 * Checks which songs get an installed audio file, using a temporary share folder that holds one
 * audio file and a catalog. The folder setting is shared by the whole process, so the test clears
 * it before it ends.
 */
#include "data/BundledContent.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "data/DemoSongs.h"

namespace {

namespace fs = std::filesystem;
using tovo::BundledContent;
using tovo::SongData;

// Here expected true means the path of neon-drive.ogg, the one audio file installed, and false
// means an empty path.
struct AudioCase {
  const char* what;
  const char* code;
  const char* updateTime;
  bool isLocal;
  bool expected;
};

// Only a demo song as the game shipped it, whose file is installed, reads the installed
// copy; a code from a catalog never names any other file.
TEST(BundledContentTest, OnlyAShippedDemoSongReadsTheInstalledCopy) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const fs::path share = fs::temp_directory_path() / ("tovo-share-" + std::to_string(getpid()));
  fs::create_directories(share / "audio");
  std::ofstream(share / "audio" / "neon-drive.ogg") << "ogg";
  // Gives a code that climbs out of the audio folder a real file to reach: audio/../dravel.json is
  // this one.
  std::ofstream(share / "dravel.json") << "{}";
  BundledContent::SetFolder(share);
  const char* shipped = tovo::DemoSongs::kUpdateTime;
  const AudioCase cases[] = {
      {"a demo song", "neon-drive", shipped, false, true},
      {"another version of it", "neon-drive", "2030-01-01T00:00:00Z", false, false},
      {"a player's song of that name", "neon-drive", shipped, true, false},
      {"a demo song not installed", "starfall", shipped, false, false},
      {"a catalog's own song", "alpha-beat", shipped, false, false},
      {"a code that climbs out", "../dravel.json", shipped, false, false},
      {"a code naming the catalog", "../dravel", shipped, false, false},
  };
  for (const AudioCase& c : cases) {
    SongData song;
    song.code = c.code;
    song.updateTime = c.updateTime;
    song.isLocal = c.isLocal;
    const fs::path got = BundledContent::AudioOf(song);
    EXPECT_EQ(got, c.expected ? share / "audio" / "neon-drive.ogg" : fs::path()) << c.what;
  }
  BundledContent::SetFolder({});
  // The same code and update time as the first row, which did find its file, so only the cleared
  // folder can explain the empty answer.
  SongData demo;
  demo.code = "neon-drive";
  demo.updateTime = shipped;
  EXPECT_TRUE(BundledContent::AudioOf(demo).empty()) << "no bundled folder, no bundled songs";
  fs::remove_all(share);
}

}  // namespace
