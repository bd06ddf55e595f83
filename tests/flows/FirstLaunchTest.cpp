// A first launch with the content server up: the catalog becomes the player's list.
#include <gtest/gtest.h>

#include "FlowContent.h"
#include "GameHarness.h"
#include "data/UnlockType.h"
#include "ui/UIMainMenu.h"
#include "ui/UIManager.h"
#include "ui/UISongView.h"

namespace flows {
namespace {

using tovo::UIState;
using tovo::UnlockType;

// Follows one launch through the places where the list shows up: the player's songs, the rows and
// cell of the menu, and the stored profile.
TEST(FirstLaunchTest, CatalogBecomesTheListInIdOrderWithTheLockPattern) {
  GameHarness h;
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 2.0)) << h.Describe();
  EXPECT_TRUE(h.Logged("Loading data from server done!"));
  EXPECT_FALSE(h.Logged("Loading data from local..."));

  // The catalog is served in the order 30, 10, 20, 40, so this order proves the sort. The entry
  // for the player's own file has id -1 and comes first.
  const std::vector<std::string> expected = {"select_file", FlowContent::kFirst, FlowContent::kSecond,
                                             FlowContent::kThird, FlowContent::kFourth};
  EXPECT_EQ(h.ListCodes(), expected);
  auto pick = h.Song("select_file");
  ASSERT_TRUE(pick);
  EXPECT_EQ(pick->id, -1);
  EXPECT_EQ(pick->name, "Play My Song");
  EXPECT_EQ(pick->unlockType, UnlockType::NONE);

  struct Row {
    const char* code;
    int id;
    UnlockType type;
    int price;
  };
  // Lock and price follow the place in the list, with prices rising by 10. The catalog itself says
  // ADS, 999 and 3 stars for every song, so any of those values here would mean that the server's
  // fields leaked through.
  const Row rows[] = {{FlowContent::kFirst, 10, UnlockType::NONE, 0},
                      {FlowContent::kSecond, 20, UnlockType::MONEY, 10},
                      {FlowContent::kThird, 30, UnlockType::ADS, 20},
                      {FlowContent::kFourth, 40, UnlockType::NONE, 30}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.code);
    auto s = h.Song(r.code);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->id, r.id);
    EXPECT_EQ(s->unlockType, r.type);
    EXPECT_EQ(s->unlockValue, r.price);
    EXPECT_EQ(s->star, 0);
    EXPECT_EQ(s->bestScore, 0);
    EXPECT_FALSE(s->isMusicBackground);
    EXPECT_EQ(s->urlAudio, h.BaseUrl() + FlowContent::AudioPath(r.code));
  }

  // The menu shows the same rows, and the arrival in the menu stored them.
  ASSERT_TRUE(h.scene().mainMenu);
  EXPECT_EQ(h.scene().mainMenu->data.size(), expected.size());
  tovo::UISongView* cell = h.SongCell(FlowContent::kSecond);
  ASSERT_TRUE(cell);
  ASSERT_TRUE(cell->data);
  EXPECT_EQ(cell->data->code, FlowContent::kSecond);
  const tovo::UserData stored = h.Stored();
  ASSERT_EQ(stored.songList.size(), expected.size());
  // Index 2 because select_file takes 0 and the first song takes 1.
  EXPECT_EQ(stored.songList[2]->code, FlowContent::kSecond);
  EXPECT_EQ(stored.songList[2]->unlockValue, 10);
  h.RunFor(1.0);
  EXPECT_FALSE(h.LoadingVisible()) << "the loading panel slides away on arriving in the menu";
}

}  // namespace
}  // namespace flows
