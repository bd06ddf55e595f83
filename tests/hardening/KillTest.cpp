// The game killed outright (SIGKILL) at random moments while it starts, saves, loads a
// song and plays, round after round on the same data folder: every time the profile
// must load again, and nothing saved before the kill may be missing.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ClickTrack.h"
#include "GameProcess.h"
#include "StoreFile.h"
#include "TempFolder.h"

namespace hardening {
namespace {

namespace fs = std::filesystem;
using tovo::UnlockType;
using tovo::UserData;

constexpr const char* kSong = "neon-drive";

int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

std::chrono::steady_clock::duration Seconds(double s) {
  return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

std::string LogSince(const fs::path& log, std::streamoff from) {
  std::ifstream in(log);
  in.seekg(from);
  std::string text, line;
  while (std::getline(in, line)) text += line + "\n";
  return text;
}

// How far the game had come when it was killed, read from the last lines of its log.
std::string PhaseOf(const fs::path& log) {
  std::ifstream in(log);
  std::string line, phase = "launch";
  while (std::getline(in, line)) {
    // Only the last launch counts.
    if (line.rfind("tovo starting", 0) == 0) phase = "launch";
    if (line.rfind("UserData Load:", 0) == 0) phase = "startup loading";
    if (line.rfind("Button Play of", 0) == 0) phase = "game loading";
    if (line.rfind("Matched BPM", 0) == 0) phase = "level build";
    if (line.rfind("startTime:", 0) == 0) phase = "play";
    if (line.rfind("dead!", 0) == 0) phase = "game over";
  }
  return phase;
}

// What the next round must find at least: the test's own last save, bettered by
// whatever the game saved since.
struct Floor {
  int money = 0;
  int playCount = 0;
  struct Song {
    int star = 0;
    int bestScore = 0;
    bool unlocked = false;
  };
  std::map<std::string, Song> songs;
};

std::string Compare(const UserData& found, const Floor& floor) {
  std::string why;
  if (found.money < floor.money) {
    why += "money " + std::to_string(found.money) + " < " + std::to_string(floor.money) + "; ";
  }
  if (found.playCount < floor.playCount) why += "playCount went back; ";
  for (const auto& [code, want] : floor.songs) {
    std::shared_ptr<tovo::SongData> song;
    for (const auto& s : found.songList) {
      if (s && s->code == code) song = s;
    }
    if (!song) {
      why += code + " is gone; ";
      continue;
    }
    if (song->star < want.star) why += code + " lost stars; ";
    if (song->bestScore < want.bestScore) why += code + " lost its best score; ";
    if (want.unlocked && song->unlockType != UnlockType::NONE) why += code + " is locked again; ";
  }
  return why;
}

// The player's progress grows between rounds, as if the last session had earned it.
Floor Advance(UserData& profile, int round) {
  profile.money += 25;
  Floor floor;
  int touched = 0;
  for (auto& song : profile.songList) {
    if (!song || song->code.empty() || song->code == "select_file") continue;
    if (touched < 3 + round % 3) {
      song->star = std::min(3, song->star + 1);
      song->bestScore += 3;
      song->unlockType = UnlockType::NONE;
      ++touched;
    }
    floor.songs[song->code] = {song->star, song->bestScore, song->unlockType == UnlockType::NONE};
  }
  floor.money = profile.money;
  floor.playCount = profile.playCount;
  return floor;
}

struct Lane {
  explicit Lane(int n) : folder("kill-" + std::to_string(n)) {}
  TempFolder folder;
  GameProcess game;
  Floor floor;
  double killAt = 0;
  bool afterLoad = false;
  std::streamoff logStart = 0;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  fs::path output() const { return folder.path() / "game.out"; }
};

TEST(KillTest, ProfileSurvivesKillsAtRandomMoments) {
  if (GameProcess::Binary().empty()) GTEST_SKIP() << "the game binary is not built next to the tests";
  const int rounds = EnvInt("TOVO_KILL_ROUNDS", 6);
  const auto seed = static_cast<unsigned>(EnvInt("TOVO_KILL_SEED", 20261222));
  std::mt19937 random(seed);
  // Start-up reaches the menu and saves after about three seconds in a sanitised
  // build; the window reaches on into loading the song and playing it.
  std::uniform_real_distribution<double> when(0.3, 6.5);
  std::uniform_real_distribution<double> soon(0.0, 1.2);

  std::vector<std::unique_ptr<Lane>> lanes;
  for (int i = 0; i < 2; ++i) {
    lanes.push_back(std::make_unique<Lane>(i));
    std::ofstream(lanes.back()->folder.path() / (std::string(kSong) + ".mp3"), std::ios::binary)
        << ClickTrack::Wav(120, 8);
  }

  std::map<std::string, int> phases;
  int kills = 0, lost = 0;
  for (int round = 0; round < rounds; ++round) {
    for (auto& lane : lanes) {
      // Every other kill is timed from the moment start-up loading begins, so the
      // profile's load, merge and first save are hit as often as the rest.
      lane->afterLoad = (round + (&lane == &lanes.front() ? 0 : 1)) % 2 == 1;
      lane->killAt = lane->afterLoad ? soon(random) : when(random);
      // The game keeps earlier launches' logs under numbered names; the test starts each
      // launch without a tovo.log, so what the file holds is this launch's.
      std::error_code gone;
      fs::remove(lane->folder.path() / "tovo.log", gone);
      lane->logStart = 0;
      lane->deadline.reset();
      ASSERT_TRUE(lane->game.Start({"--headless", "--offline", "--windowed", "90x160", "--autoplay", "--song", kSong,
                                    "--runs", "1", "--seed", std::to_string(round), "--data-dir",
                                    lane->folder.path().string()},
                                   lane->output()));
    }
    const auto start = std::chrono::steady_clock::now();
    for (bool waiting = true; waiting;) {
      waiting = false;
      const auto now = std::chrono::steady_clock::now();
      for (auto& lane : lanes) {
        if (!lane->game.Running()) continue;
        if (!lane->deadline) {
          if (!lane->afterLoad) {
            lane->deadline = start + Seconds(lane->killAt);
          } else if (LogSince(lane->folder.path() / "tovo.log", lane->logStart).find("UserData Load:") !=
                         std::string::npos ||
                     now - start > std::chrono::seconds(20)) {
            lane->deadline = now + Seconds(lane->killAt);
          }
        }
        if (lane->deadline && now >= *lane->deadline) {
          lane->game.Kill();
        } else {
          waiting = true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (auto& lane : lanes) {
      ++kills;
      ++phases[PhaseOf(lane->folder.path() / "tovo.log")];
      std::string text;
      bool persistent = false;
      auto found = StoreFile::LoadProfile(lane->folder.path(), text, persistent);
      const int damaged = StoreFile::DamagedCopies(lane->folder.path());
      const bool hadProfile = !lane->floor.songs.empty() || lane->floor.money > 0;
      std::string why;
      if (!persistent) why += "the store did not open; ";
      if (damaged > 0) why += "the store was set aside as damaged; ";
      if (hadProfile && !found) why += "the profile does not load: '" + text.substr(0, 200) + "'; ";
      if (found) why += Compare(*found, lane->floor);
      if (!why.empty()) {
        ++lost;
        ADD_FAILURE() << "round " << round << ", killed after " << lane->killAt << " s"
                      << (lane->afterLoad ? " of start-up loading (" : " (")
                      << PhaseOf(lane->folder.path() / "tovo.log") << "): " << why;
      }
      UserData next = found ? *found : UserData{};
      lane->floor = Advance(next, round);
      StoreFile::SaveProfile(lane->folder.path(), next);
    }
  }
  std::string seen;
  for (const auto& [phase, n] : phases) seen += " " + phase + "=" + std::to_string(n);
  std::printf("kill rounds: %d kills (seed %u), profiles lost: %d; killed during:%s\n", kills, seed, lost,
              seen.c_str());
  EXPECT_EQ(lost, 0);
}

}  // namespace
}  // namespace hardening
