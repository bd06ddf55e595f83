// The real game on a home folder as an earlier version left it: the songs it downloaded
// into the data folder move to the desktop's cache folder at the first start and play from
// there, the log goes to the state folder, and a second start has nothing left to move.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ClickTrack.h"
#include "GameProcess.h"
#include "TempFolder.h"

namespace hardening {
namespace {

namespace fs = std::filesystem;

// Sets the variables for the games started meanwhile; puts them back after.
class Environment {
 public:
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~Environment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(DesktopFoldersTest, AnEarlierVersionsSongsMoveToTheCacheOnceAndPlayFromThere) {
  if (GameProcess::Binary().empty()) GTEST_SKIP() << "the game binary is not built next to the tests";
  TempFolder home("desktop-folders");
  const fs::path data = home.path() / ".local/share/tovo", cache = home.path() / ".cache/tovo",
                 state = home.path() / ".local/state/tovo";
  fs::create_directories(data / "music");
  const std::string song = ClickTrack::Wav(120, 48);
  std::ofstream(data / "neon-drive.mp3", std::ios::binary) << song;
  std::ofstream(data / "music" / "mine.wav", std::ios::binary) << song;
  Environment env;
  env.Set("HOME", home.path().c_str());
  for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "TOVO_DATA_DIR", "TOVO_CACHE_DIR"}) {
    env.Set(name, nullptr);
  }
  // Offline: the song can only come from the cache.
  const std::vector<std::string> args = {"--headless", "--offline", "--autoplay", "--song", "neon-drive", "--runs", "1"};

  for (int start = 1; start <= 2; ++start) {
    GameProcess game;
    const fs::path output = home.path() / ("start" + std::to_string(start) + ".txt");
    ASSERT_TRUE(game.Start(args, output));
    ASSERT_EQ(game.Wait(180), 0) << ReadAll(output).substr(0, 3000);
    const auto runs = RunLines(ReadAll(output));
    ASSERT_EQ(runs.size(), 1u) << "start " << start << ": " << ReadAll(output).substr(0, 3000);
    EXPECT_EQ(runs[0].at("song"), "neon-drive");

    const std::string log = ReadAll(state / "tovo.log");
    EXPECT_EQ(log.find("Moved 1 cached song") != std::string::npos, start == 1) << "start " << start;
    EXPECT_NE(log.find("Load file '" + (cache / "neon-drive.mp3").string() + "'"), std::string::npos)
        << "start " << start << ": the song plays from the cache folder";
    EXPECT_FALSE(fs::exists(data / "neon-drive.mp3"));
    EXPECT_FALSE(fs::exists(data / "tovo.log")) << "the log is state, not data";
    EXPECT_TRUE(fs::exists(data / "music" / "mine.wav")) << "the player's own songs stay";
  }
}

}  // namespace
}  // namespace hardening
