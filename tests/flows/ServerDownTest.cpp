// A launch without the content server: the shipped catalog fills the list, after the
// server wait runs out when the server never answers, at once when it cannot be reached.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameHarness.h"
#include "data/DataHelper.h"
#include "data/DemoSongs.h"
#include "ui/UIManager.h"

namespace flows {
namespace {

using tovo::UIState;

enum class Outage { Stalls, Refuses, Offline };

struct OutageCase {
  const char* name;
  Outage outage;
  const char* serverLine;        // what the log says of the server
  double idleAfter, idleBefore;  // game seconds from launch to the menu
};

void ExpectShippedCatalog(const OutageCase& c) {
  GameHarness h;
  switch (c.outage) {
    case Outage::Stalls:
      // Headers come, the body never does: nothing is awaited that pacing could help.
      h.SetCatalogUrl(h.server().url("/stall"));
      h.SetPacing(false);
      break;
    case Outage::Refuses:
      h.SetCatalogUrl(GameHarness::RefusedUrl("/dravel.json"));
      break;
    case Outage::Offline:
      h.SetOffline(true);
      break;
  }
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 5.0)) << h.Describe();
  const double idle = *h.TimeOf(UIState::IDLE);
  EXPECT_GE(idle, c.idleAfter) << h.Describe();
  EXPECT_LT(idle, c.idleBefore) << h.Describe();
  EXPECT_TRUE(h.Logged(c.serverLine)) << h.Describe();
  EXPECT_TRUE(h.Logged("Loading data from local done!"));
  EXPECT_FALSE(h.Logged("Loading data from server done!"));
  if (c.outage == Outage::Stalls) {
    // The wait counts 0.1 s steps and gives up at the 31st.
    auto timeout = h.LoggedAt("Loading data from server failed: Timeout!");
    ASSERT_TRUE(timeout);
    EXPECT_GT(*timeout, 3.05);
    EXPECT_LT(*timeout, 3.6);
    int steps = 0;
    for (const auto& line : h.log()) steps += line.rfind("elapsed: ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(steps, 31) << "the 31st step of 0.1 s is the first above 3";
  } else {
    EXPECT_FALSE(h.Logged("Loading data from server failed: Timeout!"));
  }

  std::vector<std::string> expected = {"select_file"};
  for (const tovo::DemoSong& song : tovo::DemoSongs::All()) expected.push_back(song.code);
  EXPECT_EQ(h.ListCodes(), expected);
  auto second = h.Song(tovo::DemoSongs::All()[1].code);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->unlockType, tovo::UnlockType::MONEY);
  EXPECT_EQ(second->unlockValue, 10);
  EXPECT_EQ(h.Stored().songList.size(), expected.size()) << "the menu's arrival saved the list";
}

TEST(ServerDownTest, ShippedCatalogIsUsedWithinTheServerWait) {
  const OutageCase cases[] = {
      // About 3.1 s of server wait, then the shipped copy's half-second settle.
      {"Stalls", Outage::Stalls, "Loading data from server failed: Timeout!", 3.5, 4.2},
      // The server's answer is an error at once: only the settle.
      {"Refuses", Outage::Refuses, "Loading data from server failed!", 0.45, 0.9},
      {"Offline", Outage::Offline, "LoadingDataFromServer: no internet", 0.45, 0.9},
  };
  for (const OutageCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectShippedCatalog(c);
  }
}

// Neither the server nor a shipped copy: the loading panel stays for about 3.6 seconds and
// the menu keeps the list as it was saved.
TEST(ServerDownTest, WithoutAShippedCopyTheSavedListStays) {
  GameHarness h;
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0));
  const std::vector<std::string> saved = h.ListCodes();
  ASSERT_EQ(saved.size(), 5u);

  h.SetOffline(true);
  h.Relaunch();
  ASSERT_TRUE(tovo::DataHelper::instance);
  tovo::DataHelper::instance->dataDefault.reset();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 5.0)) << h.Describe();
  const double idle = *h.TimeOf(UIState::IDLE);
  EXPECT_GT(idle, 3.5);
  EXPECT_LT(idle, 4.2);
  EXPECT_EQ(h.LoadingContent(), "Loading...");
  EXPECT_EQ(h.ListCodes(), saved);
}

}  // namespace
}  // namespace flows
