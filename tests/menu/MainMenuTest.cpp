/*
 * Checks the built song menu from the player's side: its rows, the reload on arrival, the way back
 * to the top, adverts on opening, taps and closing. OpenMenu from the fixture brings the menu up,
 * and the tests then move time by hand with Tick and RunFor. Where chance decides, the generator
 * is seeded right before the call that draws, so the outcome is known beforehand.
 */
#include <gtest/gtest.h>

#include <string>

#include "MenuFixture.h"
#include "platform/engine/Input.h"
#include "platform/engine/Random.h"
#include "platform/ui/EventSystem.h"
#include "ui/UIMainHeaderView.h"

namespace menutest {
namespace {

using MainMenuTest = MenuFixture;

// One header plus the fixture's five songs make six cells. The header has data index 0, so song
// row r sits at data index r + 1, which CellOf adds.
TEST_F(MainMenuTest, TheListIsTheHeaderThenEverySongInProfileOrder) {
  OpenMenu();
  engine::RecyclingListView& list = *menu->scroller;
  ASSERT_EQ(list.NumberOfCells(), 6);
  EXPECT_EQ(menu->GetCellViewSize(list, 0), 300);
  EXPECT_EQ(menu->GetCellViewSize(list, 1), 120);
  EXPECT_NE(dynamic_cast<tovo::UIMainHeaderView*>(list.GetCellViewAtDataIndex(0)), nullptr);
  for (int row = 0; row < 5; ++row) {
    ASSERT_NE(CellOf(row), nullptr) << row;
    EXPECT_EQ(CellOf(row)->data, manager->userData.songList[static_cast<size_t>(row)]);
  }
  EXPECT_EQ(menu->contentRect, list.content());
}

// The pushed song reaches the profile but not the list, which stays at 1 + 5 cells until the state
// comes back to IDLE and then has 1 + 6.
TEST_F(MainMenuTest, EveryArrivalInTheMenuShowsTheProfileAgain) {
  OpenMenu();
  manager->userData.songList.push_back(Song(9, "late", "Late Song"));
  EXPECT_EQ(menu->scroller->NumberOfCells(), 6) << "only an arrival reloads";
  // OpenMenu left the state at IDLE, so it has to go elsewhere first to make the second IDLE an
  // arrival.
  UIManager::SetState(UIState::INIT);
  UIManager::SetState(UIState::IDLE);
  EXPECT_EQ(menu->scroller->NumberOfCells(), 7);
}

TEST_F(MainMenuTest, SnapHomeShowsPast320AndScrollsBackInOneSecond) {
  // Added before OpenMenu so the first load includes them: 25 songs of 120 plus the header of 300
  // give 3300 units of cells, enough to scroll to 1500.
  for (int i = 10; i < 30; ++i) manager->userData.songList.push_back(Song(i, "s" + std::to_string(i), "Song"));
  OpenMenu();
  ASSERT_NE(menu->snapHomeBtn, nullptr);
  EXPECT_FALSE(menu->snapHomeBtn->activeSelf());
  menu->scroller->SetScrollPosition(320);
  engine.Tick();
  EXPECT_FALSE(menu->snapHomeBtn->activeSelf());
  menu->scroller->SetScrollPosition(321);
  engine.Tick();
  EXPECT_TRUE(menu->snapHomeBtn->activeSelf());

  menu->scroller->SetScrollPosition(1500);
  menu->btnSnapHome_OnClick();
  RunFor(0.5);
  const float halfway = menu->scroller->scrollPosition();
  EXPECT_GT(halfway, 0);
  EXPECT_LT(halfway, 750) << "an ease-out covers more than half the way in half the time";
  // 0.5 + 0.55 s is slightly more than the one-second scroll, so a frame of rounding cannot leave
  // it unfinished.
  RunFor(0.55);
  EXPECT_EQ(menu->scroller->scrollPosition(), 0);
  EXPECT_FALSE(menu->snapHomeBtn->activeSelf());
}

// The first seed whose first draw from 0..9 is (or is not) at most 3.
uint64_t SeedFor(bool interstitial) {
  // Tries seeds without an upper limit. Four of the ten values count as a hit, so both outcomes
  // turn up within a few seeds. The generator is left one draw further on, so a caller has to seed
  // it again.
  for (uint64_t seed = 1;; ++seed) {
    engine::Random::InitState(seed);
    if ((engine::Random::RangeInclusive(0, 9) <= 3) == interstitial) return seed;
  }
}

TEST_F(MainMenuTest, SomeOpeningsShowAnInterstitialAfterThreeAndAHalfSeconds) {
  for (bool expected : {true, false}) {
    SCOPED_TRACE(expected);
    const uint64_t seed = SeedFor(expected);
    // The provider's count runs on through both rounds, so each round compares with its own
    // starting value.
    const int before = ads->interstitialShows;
    engine::Random::InitState(seed);
    tovo::UIMainMenu* m = tovo::UIMainMenu::Build(root);
    engine.Tick();
    // Seeded again because building and ticking may have used up draws, and the first draw in Show
    // has to be the one SeedFor looked at.
    engine::Random::InitState(seed);
    m->Show();
    RunFor(3.4);
    EXPECT_EQ(ads->interstitialShows, before);
    // 3.4 s is just short of the delay and 3.6 s just past it.
    RunFor(0.2);
    EXPECT_EQ(ads->interstitialShows, before + (expected ? 1 : 0));
    engine.scene().Destroy(m->gameObject());
    engine.Tick();
  }
}

// Finds a button by name under `parent`.
engine::RectTransform* Named(engine::Transform* parent, const std::string& name) {
  // Searches depth first: a child is compared, then everything below it, then its next sibling.
  // The parent itself is not compared, and no match gives null.
  for (engine::Transform* c : parent->children()) {
    if (c->gameObject()->name() == name) return engine::RectTransform::OfChild(c);
    if (engine::RectTransform* found = Named(c, name)) return found;
  }
  return nullptr;
}

TEST_F(MainMenuTest, TapsOnTheBuiltScreenReachTheButtons) {
  engine.scene().Create("EventSystem")->AddComponent<engine::EventSystem>();
  OpenMenu();
  // The point is read once, so press and release land on the same spot, and each phase gets a
  // frame of its own. A null target ends only the lambda, not the test.
  auto tap = [this](engine::RectTransform* target) {
    ASSERT_NE(target, nullptr);
    const engine::Vector2 at = target->GetScreenPoint();
    engine::Input::PushPointer({engine::PointerPhase::Down, at});
    engine.Tick();
    engine::Input::PushPointer({engine::PointerPhase::Up, at});
    engine.Tick();
  };
  // In the fixture's list the row numbers 1 to 4 equal the song ids, so CellOf(4) and Row(4) mean
  // the same song.
  tap(Named(CellOf(4)->transform(), "MusicButton"));
  EXPECT_TRUE(Row(4)->isMusicBackground) << "the badge previews the song";
  tap(Named(CellOf(1)->transform(), "PlayButton"));
  EXPECT_EQ(UIManager::CurrentSong(), Row(1));
  EXPECT_EQ(Clicks(), 2);
}

TEST_F(MainMenuTest, ShowForgetsTheSelectionAndHideSlidesAway) {
  OpenMenu();
  // Song 3 is locked by an advert, so pressing it leaves it selected and gives Show something to
  // clear.
  menu->CellButtonPlayClicked(3);
  ASSERT_EQ(menu->selectedData, Row(3));
  menu->Show();
  EXPECT_EQ(menu->selectedData, nullptr);

  menu->Hide();
  RunFor(0.5);
  EXPECT_TRUE(menu->gameObject()->activeSelf()) << "the hide is animated";
  RunFor(0.6);
  EXPECT_FALSE(menu->gameObject()->activeSelf());
}

}  // namespace
}  // namespace menutest
