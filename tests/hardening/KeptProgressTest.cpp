// The real game binary, launch after launch on one data folder: what a player earned in
// one launch is in the store for the next, whichever way the launch ended.
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FaultServer.h"
#include "GameProcess.h"
#include "GameRig.h"
#include "StoreFile.h"
#include "TempFolder.h"

namespace hardening {
namespace {

namespace fs = std::filesystem;
using Fault = FaultServer::Fault;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The fields of the last "run: ..." line of a launch's output.
std::map<std::string, std::string> LastRun(const std::string& output) {
  std::map<std::string, std::string> fields;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("run: ", 0) != 0) continue;
    fields.clear();
    static const std::regex field("([a-z_]+)=(\\S+)");
    for (std::sregex_iterator it(line.begin(), line.end(), field), end; it != end; ++it) {
      fields[(*it)[1]] = (*it)[2];
    }
  }
  return fields;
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

  // One launch to its end; its output.
  std::string Launch(std::vector<std::string> args, int* code = nullptr) {
    std::vector<std::string> all = {"--headless", "--windowed", "90x160", "--data-dir", folder.path().string(),
                                    "--catalog-url", server.url("/dravel.json"), "--seed", "7"};
    all.insert(all.end(), args.begin(), args.end());
    GameProcess game;
    const fs::path out = folder.path() / ("launch-" + std::to_string(++launches) + ".out");
    EXPECT_TRUE(game.Start(all, out));
    const int rc = game.Wait(120);
    if (code) *code = rc;
    return ReadAll(out);
  }

  std::shared_ptr<tovo::SongData> Stored(const std::string& code) {
    std::string text;
    bool persistent = false;
    auto profile = StoreFile::LoadProfile(folder.path(), text, persistent);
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

}  // namespace
}  // namespace hardening
