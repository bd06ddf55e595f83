// The real game binary taking its continues as a slow player would: 4.5 s into each
// offer, by the house advert or with coins, while an interstitial is due at every game
// over. The run goes on to the end of the level and says how many continues it took.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FaultServer.h"
#include "GameProcess.h"
#include "GameRig.h"
#include "TempFolder.h"

namespace hardening {
namespace {

namespace fs = std::filesystem;
using Fault = FaultServer::Fault;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(AutoplayContinueTest, ContinuesTakenLateStillFinishTheLevel) {
  if (GameProcess::Binary().empty()) GTEST_SKIP() << "the game binary is not built next to the tests";
  FaultServer server;
  server.Route("/audio/short", Fault::Serve, GameRig::ShortSong(), "audio/wav");
  server.Route("/dravel.json", Fault::Serve, GameRig::ShortCatalog(server.url(""), {"short"}).ToJson(),
               "application/json");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool completed;
  };
  const Case cases[] = {
      {"by advert", {"--autoplay-continue", "ad"}, true},
      {"with coins", {"--autoplay-continue", "coins"}, true},
      {"by advert, adverts off", {"--autoplay-continue", "ad", "--no-ads"}, false},
      {"never", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder{"continue"};
    std::vector<std::string> args = {"--headless", "--windowed", "90x160", "--data-dir", folder.path().string(),
                                     "--catalog-url", server.url("/dravel.json"), "--seed", "7", "--autoplay",
                                     "--song", "short", "--runs", "1", "--autoplay-miss-after", "3"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    GameProcess game;
    const fs::path out = folder.path() / "game.out";
    ASSERT_TRUE(game.Start(args, out));
    ASSERT_EQ(game.Wait(120), 0) << ReadAll(out).substr(0, 3000);
    const std::string output = ReadAll(out);
    const auto runs = RunLines(output);
    ASSERT_EQ(runs.size(), 1u) << "one line for the whole run, continues and all\n" << output.substr(0, 3000);
    auto run = runs[0];
    EXPECT_EQ(run["completed"], c.completed ? "true" : "false") << output.substr(0, 3000);
    if (c.completed) {
      EXPECT_EQ(run["continues"], "1") << "the driver misses once per run; a continue steers to the end";
      EXPECT_EQ(Count(output, "autoplay: "), 0) << output.substr(0, 3000);
      // The player paid for the continue: no interstitial follows it (and none in a first session).
      EXPECT_NE(output.find(c.args[1] == "ad" ? "Continue taken: advert" : "Continue taken: coins"), std::string::npos)
          << output.substr(0, 3000);
      EXPECT_EQ(output.find("House advert: interstitial shown"), std::string::npos) << output.substr(0, 3000);
      if (c.args[1] == "ad") {
        EXPECT_NE(output.find("House advert: rewarded advert watched"), std::string::npos);
      }
    } else {
      EXPECT_EQ(run["continues"], "0");
    }
  }
}

}  // namespace
}  // namespace hardening
