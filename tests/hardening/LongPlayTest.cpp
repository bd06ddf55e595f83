// Many autoplay runs in one process, menu to game over and back, on one short song:
// memory must not grow from run to run. The CI-sized version plays 12 runs; with
// TOVO_LONG_PLAY=1 it plays 100 (about ten minutes in a sanitised build).
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "FaultServer.h"
#include "GameRig.h"
#include "MemoryUse.h"
#include "TempFolder.h"
#include "app/RunDirector.h"
#include "ui/UIManager.h"

namespace hardening {
namespace {

using tovo::UIManager;
using tovo::UIState;

constexpr int64_t kMiB = int64_t{1} << 20;

struct Sample {
  int64_t resident, heap;
};

TEST(LongPlay, MemoryStaysFlatOverManyRuns) {
  const bool longPlay = std::getenv("TOVO_LONG_PLAY") && std::string(std::getenv("TOVO_LONG_PLAY")) == "1";
  const int runs = longPlay ? 100 : 12;
  // The first runs fill caches, pools and the allocator's own free lists.
  const int baseline = longPlay ? 10 : 4;

  TempFolder folder("long-play");
  FaultServer server;
  server.Route("/dravel.json", FaultServer::Fault::Serve, GameRig::ShortCatalog(server.url(""), {"tune"}).ToJson(),
               "application/json");
  server.Route("/audio/tune", FaultServer::Fault::Serve, GameRig::ShortSong(), "audio/wav");

  GameRig rig;
  tovo::AppOptions options;
  options.catalogUrl = server.url("/dravel.json");
  options.autoplay = true;
  options.song = "tune";
  options.runs = runs;
  options.seed = 7;
  rig.Launch(folder.path(), options);
  ASSERT_NE(rig.director(), nullptr);

  // After each run the game goes back to the menu (IDLE); that is where it is measured.
  std::vector<Sample> afterRun;
  int idles = 0;
  UIManager::UIStateChanged.Subscribe(
      [&](UIState s, UIState) {
        if (s == UIState::IDLE && idles++ > 0) afterRun.push_back({MemoryUse::Resident(), MemoryUse::LiveHeap()});
      },
      &afterRun);
  const bool finished = rig.RunUntil([&] { return rig.director()->finished(); }, runs * 60.0);
  UIManager::UIStateChanged.UnsubscribeAll(&afterRun);
  ASSERT_TRUE(finished) << rig.LastLines(30);
  EXPECT_EQ(rig.director()->exitCode(), 0) << rig.LastLines(30);
  // The last run ends the session at its game-over screen, without a return to the menu.
  ASSERT_GE(static_cast<int>(afterRun.size()), runs - 1) << rig.LastLines(30);
  afterRun.push_back({MemoryUse::Resident(), MemoryUse::LiveHeap()});

  const Sample& base = afterRun[baseline - 1];
  const Sample& last = afterRun[runs - 1];
  std::printf("long play: %d runs; after run %d: resident %.2f MiB, heap %.2f MiB; after run %d: resident %.2f MiB "
              "(%+.2f), heap %.2f MiB (%+.2f)\n",
              runs, baseline, base.resident / double(kMiB), base.heap / double(kMiB), runs,
              last.resident / double(kMiB), (last.resident - base.resident) / double(kMiB), last.heap / double(kMiB),
              (last.heap - base.heap) / double(kMiB));
  EXPECT_LT(last.heap - base.heap, 2 * kMiB) << "the heap grows from run to run";
  rig.Shutdown();
}

}  // namespace
}  // namespace hardening
