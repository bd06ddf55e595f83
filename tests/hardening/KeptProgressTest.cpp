// The real game binary, launch after launch on one data folder: what a player earned in
// one launch is in the store for the next, whichever way the launch ended.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <map>
#include <optional>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FaultServer.h"
#include "GameProcess.h"
#include "GameRig.h"
#include "StoreFile.h"
#include "TempFolder.h"
#include "data/DateTime.h"
#include "data/StoredDate.h"
#include "platform/store/PlayerPrefs.h"

namespace hardening {
namespace {

namespace fs = std::filesystem;
using Fault = FaultServer::Fault;

// The fields of the last "run: ..." line of a launch's output.
std::map<std::string, std::string> LastRun(const std::string& output) {
  auto runs = RunLines(output);
  return runs.empty() ? std::map<std::string, std::string>{} : runs.back();
}

// A content server with one short song, and a data folder of its own.
class KeptProgress : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GameProcess::Binary().empty()) GTEST_SKIP() << "the game binary is not built next to the tests";
    server.Route("/audio/short", Fault::Serve, GameRig::ShortSong(), "audio/wav");
    server.Route("/dravel.json", Fault::Serve, GameRig::ShortCatalog(server.url(""), {"short"}).ToJson(),
                 "application/json");
  }

  // Starts a launch on the folder; its output goes to output().
  bool Start(GameProcess& game, std::vector<std::string> args) {
    std::vector<std::string> all = {"--headless", "--windowed", "90x160", "--data-dir", folder.path().string(),
                                    "--catalog-url", server.url("/dravel.json"), "--seed", "7"};
    all.insert(all.end(), args.begin(), args.end());
    ++launches;
    // Each launch keeps the log of the ones before under numbered names; this launch's
    // lines are the only ones in a tovo.log that is not there yet.
    std::error_code ec;
    fs::remove(folder.path() / "tovo.log", ec);
    return game.Start(all, output());
  }
  fs::path output() const { return folder.path() / ("launch-" + std::to_string(launches) + ".out"); }
  // This launch's part of the game's log file.
  std::string LogOfLaunch() const { return ReadAll(folder.path() / "tovo.log"); }

  // One launch to its end; its output.
  std::string Launch(std::vector<std::string> args, int* code = nullptr) {
    GameProcess game;
    EXPECT_TRUE(Start(game, std::move(args)));
    const int rc = game.Wait(120);
    if (code) *code = rc;
    return ReadAll(output());
  }

  std::optional<tovo::UserData> Profile() {
    std::string text;
    bool persistent = false;
    return StoreFile::LoadProfile(folder.path(), text, persistent);
  }

  std::shared_ptr<tovo::SongData> Stored(const std::string& code) {
    auto profile = Profile();
    if (!profile) return nullptr;
    for (auto& s : profile->songList) {
      if (s && s->code == code) return s;
    }
    return nullptr;
  }

  FaultServer server;
  TempFolder folder{"kept"};
  int launches = 0;
};

TEST_F(KeptProgress, AWorseRunKeepsTheBestScoreAndStars) {
  int code = -1;
  const std::string first = Launch({"--autoplay", "--song", "short", "--runs", "1"}, &code);
  ASSERT_EQ(code, 0) << first.substr(0, 3000);
  auto run = LastRun(first);
  ASSERT_EQ(run["completed"], "true") << first.substr(0, 3000);
  EXPECT_EQ(run["best"], run["score"]);
  EXPECT_EQ(run["star_saved"], "3");
  auto song = Stored("short");
  ASSERT_TRUE(song);
  EXPECT_EQ(std::to_string(song->bestScore), run["score"]);
  EXPECT_EQ(song->star, 3);
  const int best = song->bestScore;

  const std::string second = Launch({"--autoplay", "--song", "short", "--runs", "1", "--autoplay-miss-after", "3"},
                                    &code);
  ASSERT_EQ(code, 0) << second.substr(0, 3000);
  run = LastRun(second);
  EXPECT_EQ(run["completed"], "false") << second.substr(0, 3000);
  EXPECT_LT(std::stoi(run["score"]), best);
  EXPECT_LT(std::stoi(run["stars"]), 3) << "the run's own stars";
  EXPECT_EQ(run["best"], std::to_string(best));
  EXPECT_EQ(run["star_saved"], "3");
  song = Stored("short");
  ASSERT_TRUE(song);
  EXPECT_EQ(song->bestScore, best);
  EXPECT_EQ(song->star, 3);
}

// A song only the server lists, bought and played; then a start without the server (the
// shipped copy lacks the song), then online again: its stars, best score and unlock are
// as they were at every step.
TEST_F(KeptProgress, AStartWithoutTheServerCostsNothing) {
  server.Route("/audio/bought", Fault::Serve, GameRig::ShortSong(), "audio/wav");
  server.Route("/dravel.json", Fault::Serve, GameRig::ShortCatalog(server.url(""), {"short", "bought"}).ToJson(),
               "application/json");
  tovo::UserData seed;
  seed.money = 50;
  StoreFile::SaveProfile(folder.path(), seed);
  int code = -1;
  const std::string played = Launch({"--autoplay", "--song", "bought", "--runs", "1", "--no-ads"}, &code);
  ASSERT_EQ(code, 0) << played.substr(0, 3000);
  auto song = Stored("bought");
  ASSERT_TRUE(song);
  ASSERT_EQ(song->unlockType, tovo::UnlockType::NONE) << "bought with coins";
  ASSERT_EQ(song->star, 3);
  const int best = song->bestScore;
  ASSERT_GT(best, 0);

  const struct {
    const char* name;
    std::vector<std::string> args;
  } starts[] = {{"offline", {"--offline"}}, {"online again", {}}};
  for (const auto& start : starts) {
    SCOPED_TRACE(start.name);
    std::vector<std::string> args = start.args;
    // The menu is reached, the profile merged and saved; then the unknown song ends the launch.
    args.insert(args.end(), {"--autoplay", "--song", "no-such-song"});
    const std::string output = Launch(args, &code);
    EXPECT_EQ(code, 1) << output.substr(0, 2000);
    song = Stored("bought");
    ASSERT_TRUE(song) << "the song is still in the list";
    EXPECT_EQ(song->star, 3);
    EXPECT_EQ(song->bestScore, best);
    EXPECT_EQ(song->unlockType, tovo::UnlockType::NONE);
  }
}

// SIGTERM or SIGINT at any moment ends the game through its way out: it saves, and
// what was stored before is never replaced by the empty profile it holds before
// start-up has read the stored one.
TEST_F(KeptProgress, ASignalQuitsTheGameAndKeepsTheProfile) {
  struct Moment {
    const char* name;
    const char* logLine;  // the signal goes once this line is in the log ("" at once)
  };
  struct Shot {
    int number;
    Moment moment;
  };
  const Shot shots[] = {{SIGTERM, {"before the profile is read", "tovo starting"}},
                        {SIGTERM, {"start-up loading", "UserData Load:"}},
                        {SIGTERM, {"in the menu", "Loading data from server done!"}},
                        {SIGINT, {"in play", "startTime:"}}};
  tovo::UserData seed;
  seed.money = 50;
  seed.playCount = 3;
  StoreFile::SaveProfile(folder.path(), seed);
  int counted = seed.playCount;
  {
    for (const Shot& shot : shots) {
      const int number = shot.number;
      const Moment& m = shot.moment;
      SCOPED_TRACE(std::string(m.name) + (number == SIGTERM ? ", SIGTERM" : ", SIGINT"));
      GameProcess game;
      ASSERT_TRUE(Start(game, {"--autoplay", "--song", "short", "--runs", "1", "--no-ads"}));
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (m.logLine[0] && LogOfLaunch().find(m.logLine) == std::string::npos && game.Running() &&
             std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      ASSERT_TRUE(game.Running()) << ReadAll(output()).substr(0, 2000);
      game.Signal(number);
      EXPECT_EQ(game.Wait(60), 0) << ReadAll(output()).substr(0, 2000);
      const std::string log = LogOfLaunch();
      EXPECT_NE(log.find("Quitting on signal " + std::to_string(number)), std::string::npos) << log.substr(0, 2000);
      EXPECT_NE(log.find("tovo stopped"), std::string::npos);
      auto profile = Profile();
      ASSERT_TRUE(profile);
      EXPECT_GE(profile->money, 50);
      // A launch that had read the profile counts itself on the way out.
      if (log.find("UserData Load:") != std::string::npos) ++counted;
      EXPECT_EQ(profile->playCount, counted);
      // The catalog is merged in the frame after its answer; a signal just before that
      // saves the profile as it was read, which is no loss. Once a song was chosen in the
      // menu, the merged list is what is kept.
      if (log.find("Button Play of") != std::string::npos && log.find("Loading data from local") == std::string::npos) {
        EXPECT_FALSE(profile->songList.empty());
      }
    }
  }
}

// The daily reward's coins and the claim they use up are one write: a launch killed
// outright at any moment leaves both or neither.
TEST_F(KeptProgress, DailyRewardCoinsAndTheirClaimSurviveKillsTogether) {
  const char* env = std::getenv("TOVO_KILL_ROUNDS");
  const int rounds = env && *env ? std::atoi(env) : 3;
  std::mt19937 random(20261225);
  std::uniform_real_distribution<double> after(0.0, 0.3);
  int claimed = 0, untouched = 0, broken = 0;
  for (int round = 0; round < rounds; ++round) {
    // A claim of day k was made yesterday; today's claim is day k + 1.
    const int day = round % 4;
    auto profile = Profile().value_or(tovo::UserData{});
    const int money = profile.money;
    engine::PlayerPrefs::Open(folder.path());
    engine::PlayerPrefs::SetInt("MIRAL_CLAIM_DAY_INDEX", day);
    engine::PlayerPrefs::SetString("MIRAL_CLAIM_TIME", tovo::StoredDate::Write(tovo::DateTime::Now().AddDays(-1)));
    engine::PlayerPrefs::Close();

    GameProcess game;
    ASSERT_TRUE(Start(game, {"--autoplay", "--song", "short", "--runs", "1", "--no-ads"}));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The driver claims the reward as the song's level comes up, a moment after start-up.
    while (LogOfLaunch().find("UserData Load:") == std::string::npos && game.Running() &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(after(random)));
    game.Kill();

    engine::PlayerPrefs::Open(folder.path());
    const int index = engine::PlayerPrefs::GetInt("MIRAL_CLAIM_DAY_INDEX");
    engine::PlayerPrefs::Close();
    const int now = Profile().value_or(tovo::UserData{}).money;
    const int coins = day == 0 ? 20 : 40;
    if (index == day && now == money) {
      ++untouched;
    } else if (index == day + 1 && now == money + coins) {
      ++claimed;
    } else {
      ++broken;
      ADD_FAILURE() << "round " << round << ": day " << index << " claimed with " << now - money << " coins";
    }
  }
  std::printf("daily reward kill rounds: %d, claimed %d, not yet claimed %d, coins without claim or claim "
              "without coins %d\n",
              rounds, claimed, untouched, broken);
  EXPECT_EQ(broken, 0);
}

}  // namespace
}  // namespace hardening
