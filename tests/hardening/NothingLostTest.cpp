// The real game binary on a data folder of its own: what lies around the game's files,
// and a catalog that repeats codes, cost the player nothing over a relaunch.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FaultServer.h"
#include "GameProcess.h"
#include "GameRig.h"
#include "StoreFile.h"
#include "TempFolder.h"
#include "data/DataHelper.h"

namespace hardening {
namespace {

namespace fs = std::filesystem;
using Fault = FaultServer::Fault;

class NothingLost : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GameProcess::Binary().empty()) GTEST_SKIP() << "the game binary is not built next to the tests";
    server.Route("/audio/short", Fault::Serve, GameRig::ShortSong(), "audio/wav");
    server.Route("/dravel.json", Fault::Serve, GameRig::ShortCatalog(server.url(""), {"short"}).ToJson(),
                 "application/json");
  }

  // One launch to its end; its output. `code` receives the exit code.
  std::string Launch(std::vector<std::string> args, int* code = nullptr) {
    std::vector<std::string> all = {"--headless", "--windowed", "90x160", "--data-dir", folder.path().string(),
                                    "--catalog-url", server.url("/dravel.json"), "--seed", "7", "--no-ads"};
    all.insert(all.end(), args.begin(), args.end());
    const fs::path out = folder.path() / ("launch-" + std::to_string(++launches) + ".out");
    GameProcess game;
    EXPECT_TRUE(game.Start(all, out));
    const int rc = game.Wait(120);
    if (code) *code = rc;
    return ReadAll(out);
  }

  std::vector<std::shared_ptr<tovo::SongData>> Stored(const std::string& code) {
    std::string text;
    bool persistent = false;
    std::vector<std::shared_ptr<tovo::SongData>> rows;
    if (auto profile = StoreFile::LoadProfile(folder.path(), text, persistent)) {
      for (auto& s : profile->songList) {
        if (s && s->code == code) rows.push_back(s);
      }
    }
    return rows;
  }

  FaultServer server;
  TempFolder folder{"nothing-lost"};
  int launches = 0;
};

// A data folder set to a home folder: other programs' unfinished downloads around it
// survive a start; the game's own leftover in its download folder goes.
TEST_F(NothingLost, OtherProgramsPartFilesSurviveAStart) {
  const fs::path home = folder.path();
  fs::create_directories(home / "Saved");
  fs::create_directories(home / "Letters" / "old");
  const char* foreign[] = {"Saved/film.mkv.part", "Letters/old/draft.part3", "notes.part",
                           ".short.part2"};
  for (const char* name : foreign) std::ofstream(home / name) << "someone else's";
  const fs::path ours = home / ".short.tovo-part4";
  std::ofstream(ours) << "half a song";

  int code = -1;
  const std::string output = Launch({"--autoplay", "--song", "no-such-song"}, &code);
  EXPECT_EQ(code, 1) << output.substr(0, 2000);
  for (const char* name : foreign) EXPECT_TRUE(fs::exists(home / name)) << name;
  EXPECT_FALSE(fs::exists(ours));
}

// Three rows of one code and two of another: the run's line reads the row the run
// wrote, and after a relaunch the three stars, the best score and the locks are the same.
TEST_F(NothingLost, RepeatedCodesKeepAThreeStarRunOverARelaunch) {
  tovo::GameData catalog = GameRig::ShortCatalog(server.url(""), {"short", "short", "short", "dup2", "dup2"});
  for (auto& song : catalog.tracks) song->urlAudio = server.url("") + "/audio/short";
  server.Route("/dravel.json", Fault::Serve, catalog.ToJson(), "application/json");

  int code = -1;
  const std::string first = Launch({"--autoplay", "--song", "short", "--runs", "1"}, &code);
  ASSERT_EQ(code, 0) << first.substr(0, 3000);
  auto runs = RunLines(first);
  ASSERT_FALSE(runs.empty()) << first.substr(0, 3000);
  EXPECT_EQ(runs.back()["stars"], "3");
  EXPECT_EQ(runs.back()["star_saved"], "3");
  EXPECT_EQ(runs.back()["best"], runs.back()["score"]);
  EXPECT_NE(first.find("Catalog: duplicate code 'short' ignored"), std::string::npos);

  auto rows = Stored("short");
  ASSERT_EQ(rows.size(), 1u);
  const int best = rows[0]->bestScore;
  ASSERT_GT(best, 0);
  auto locked = Stored("dup2");
  ASSERT_EQ(locked.size(), 1u);
  ASSERT_EQ(locked[0]->unlockType, tovo::UnlockType::MONEY);

  // A relaunch that reaches the menu and saves.
  const std::string second = Launch({"--autoplay", "--song", "no-such-song"}, &code);
  EXPECT_EQ(code, 1) << second.substr(0, 2000);
  rows = Stored("short");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]->star, 3);
  EXPECT_EQ(rows[0]->bestScore, best);
  locked = Stored("dup2");
  ASSERT_EQ(locked.size(), 1u);
  EXPECT_EQ(locked[0]->unlockType, tovo::UnlockType::MONEY) << "no unlock without coins";
}

// The catalog moves a song's audio to another address without a newer update time: the
// next play downloads it from there instead of playing the cached copy of the old one.
TEST_F(NothingLost, AChangedAudioAddressIsFetchedAgain) {
  int code = -1;
  std::string output = Launch({"--autoplay", "--song", "short", "--runs", "1"}, &code);
  ASSERT_EQ(code, 0) << output.substr(0, 3000);
  ASSERT_EQ(server.requests("/audio/short"), 1);

  tovo::GameData moved = GameRig::ShortCatalog(server.url(""), {"short"});
  moved.tracks[0]->urlAudio = server.url("") + "/audio/short-v2";
  server.Route("/audio/short-v2", Fault::Serve, GameRig::ShortSong(), "audio/wav");
  server.Route("/dravel.json", Fault::Serve, moved.ToJson(), "application/json");
  output = Launch({"--autoplay", "--song", "short", "--runs", "1"}, &code);
  ASSERT_EQ(code, 0) << output.substr(0, 3000);
  EXPECT_EQ(server.requests("/audio/short-v2"), 1) << output.substr(0, 3000);
  EXPECT_EQ(server.requests("/audio/short"), 1);
  ASSERT_FALSE(RunLines(output).empty());
  EXPECT_EQ(RunLines(output).back()["completed"], "true");
}

// A catalog of 20,000 songs, launched twice: the second launch reads back a profile of
// them all, and its log still stays small (long lines are cut, the file is capped).
TEST_F(NothingLost, ALaunchWithTwentyThousandSongsWritesUnderAMegabyteOfLog) {
  std::vector<std::string> codes;
  for (int i = 0; i < 20000; ++i) codes.push_back("song-" + std::to_string(i));
  const std::string catalog = GameRig::ShortCatalog(server.url(""), codes).ToJson();
  ASSERT_LT(static_cast<int64_t>(catalog.size()), tovo::DataHelper::kMaxCatalogBytes)
      << "the catalog must fit the catalog limit";
  server.Route("/dravel.json", Fault::Serve, catalog, "application/json");
  std::string documents[2];
  int launchCounts[2] = {0, 0};
  for (int launch = 0; launch < 2; ++launch) {
    SCOPED_TRACE(launch == 0 ? "first launch" : "relaunch");
    int code = -1;
    const std::string output = Launch({"--autoplay", "--song", "no-such-song"}, &code);
    EXPECT_EQ(code, 1) << output.substr(0, 2000);
    EXPECT_NE(output.find("Loading data from server done!"), std::string::npos) << output.substr(0, 2000);
    const auto logBytes = fs::file_size(folder.path() / "tovo.log");
    std::printf("20,000 songs, launch %d: %ju bytes of log\n", launch + 1, static_cast<uintmax_t>(logBytes));
    EXPECT_LT(logBytes, 1u << 20);
    bool persistent = false;
    const auto profile = StoreFile::LoadProfile(folder.path(), documents[launch], persistent);
    ASSERT_TRUE(profile.has_value());
    launchCounts[launch] = profile->playCount;
  }
  EXPECT_EQ(Stored("song-19999").size(), 1u);
  // The relaunch brought nothing new: the document of 20,000 songs stayed as the first
  // launch wrote it, and only the launch was saved beside it.
  EXPECT_EQ(documents[1], documents[0]);
  EXPECT_EQ(launchCounts[1], launchCounts[0] + 1);
}

}  // namespace
}  // namespace hardening
