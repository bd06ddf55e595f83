/*
 * Tests the menu's header: the coin counter with its floating label, the reward anchor, the
 * buttons, the shaking gift image and the caption naming the menu song. Most tests change the
 * state the header reads, such as the balance, the gift timer or a song's flag, then tick the
 * engine and check what the header made of it. Timing is checked in frames, because the header
 * looks at the balance only at intervals and then counts towards it over about a second. The last
 * test starts without a header, to cover the static calls made before one exists.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "platform/engine/Tween.h"
#include "rewards/GiftTimer.h"
#include "ui/UIBase.h"
#include "ui/UIMainHeaderView.h"
#include "ui/UIWorld.h"

namespace menutest {
namespace {

using tovo::UIMainHeaderView;

class HeaderViewTest : public MenuFixture {
 protected:
  void SetUp() override {
    OpenMenu();
    header = UIMainHeaderView::instance;
    ASSERT_NE(header, nullptr);
    // The balances expected below are worked out from this starting 500.
    ASSERT_EQ(header->moneyTxt->text(), "500");
  }
  int Counter() const { return std::stoi(header->moneyTxt->text()); }

  // What the counter and the floating label showed, frame by frame.
  struct Watch {
    std::vector<int> counter;
    std::vector<std::string> labels;  // each new label text, in order
    int labelFrame = -1;              // frame of the first label
  };
  // Ticks first and reads afterwards, so entry f of the counter and labelFrame use the same frame
  // numbers. A label left from before is not reported, and two labels in a row with the same text
  // count as one.
  Watch WatchFor(int frames) {
    Watch w;
    std::string last = moneyText->text();
    for (int f = 0; f < frames; ++f) {
      engine.Tick();
      w.counter.push_back(Counter());
      if (moneyText->text() != last) {
        last = moneyText->text();
        w.labels.push_back(last);
        if (w.labelFrame < 0) w.labelFrame = f;
      }
    }
    return w;
  }
  // Gives -1 when the value never shows, so callers must rule that out before doing sums with it.
  static int FirstFrameAt(const std::vector<int>& values, int value) {
    for (size_t i = 0; i < values.size(); ++i) {
      if (values[i] == value) return static_cast<int>(i);
    }
    return -1;
  }

  UIMainHeaderView* header = nullptr;
};

TEST_F(HeaderViewTest, CoinUnlockCountsDownOverOneSecondWithANegativeLabel) {
  menu->CellButtonPlayClicked(2);  // a 100-coin unlock
  ASSERT_EQ(manager->userData.money, 400);
  // Long enough for the wait of up to 31 frames and the count of up to 62, with some frames to
  // spare at the end.
  Watch w = WatchFor(110);
  ASSERT_EQ(w.labels, (std::vector<std::string>{"-100"}));
  EXPECT_LE(w.labelFrame, 31) << "the balance is looked at every half second";
  const int reached = FirstFrameAt(w.counter, 400);
  ASSERT_GE(reached, 0);
  // Counting down, the last whole coin shows a little before the eased second ends.
  EXPECT_GE(reached - w.labelFrame, 48) << "the count takes about one second";
  EXPECT_LE(reached - w.labelFrame, 62);
  int distinct = 0;
  for (size_t i = 1; i < w.counter.size(); ++i) {
    EXPECT_LE(w.counter[i], w.counter[i - 1]) << "frame " << i;
    // Counts the frames on which the number changed; a jump straight from 500 to 400 would give 1.
    distinct += w.counter[i] != w.counter[i - 1] ? 1 : 0;
  }
  EXPECT_GT(distinct, 30) << "it counts rather than jumps";
  EXPECT_EQ(w.counter.back(), 400);
}

TEST_F(HeaderViewTest, GainLabelCarriesAPlusSignAndRisesFromTheCounter) {
  manager->userData.money += 20;
  // Stops about when the label appears, so its position is read before it has risen far.
  Watch w = WatchFor(31);
  ASSERT_EQ(w.labels, (std::vector<std::string>{"+20"}));
  engine::RectTransform* label = tovo::UIMoneyEfx::instance->rect;
  engine::Vector3 counter = tovo::UIWorld::PositionOf(header->moneyTxt->rectTransform());
  engine::Vector3 at = tovo::UIWorld::PositionOf(label);
  EXPECT_NEAR(at.x, counter.x, 0.01f);
  EXPECT_NEAR(at.y, counter.y - 0.3f, 0.01f) << "the label starts just below the counter";
  Watch rest = WatchFor(80);
  // Frame 0 of this second watch is frame 31 of the whole run, so 31 is added before the label's
  // frame is taken off. With the label on frame 30 and 520 first seen at index 59, this gives 59 +
  // 31 - 30 = 60.
  const int reached = FirstFrameAt(rest.counter, 520) + 31 - w.labelFrame;
  EXPECT_NEAR(reached, 60, 2) << "counting up, the target shows as the second ends";
  EXPECT_EQ(rest.counter.back(), 520);
}

TEST_F(HeaderViewTest, TwoChangesInOneIntervalMakeOneCountForTheirSum) {
  // Restarts the interval so that both changes, five frames apart, fall before the same look at
  // the balance. It then sees 500 become 420 and shows one label, -80.
  header->updateElapsed = 0;
  manager->userData.money -= 100;
  WatchFor(5);
  manager->userData.money += 20;
  Watch w = WatchFor(110);
  EXPECT_EQ(w.labels, (std::vector<std::string>{"-80"}));
  EXPECT_EQ(w.counter.back(), 420);
}

TEST_F(HeaderViewTest, AChangeWhileCountingStartsFromThePreviousTarget) {
  manager->userData.money = 400;
  Watch first = WatchFor(31);
  ASSERT_EQ(first.labels.size(), 1u);
  // Ten frames on, the count of about sixty is still under way when the balance changes again.
  WatchFor(10);
  ASSERT_GT(Counter(), 400) << "still counting";
  manager->userData.money = 450;
  Watch second = WatchFor(40);
  // The difference is taken from the old target, 450 - 400, and not from the higher number still
  // on screen.
  ASSERT_EQ(second.labels, (std::vector<std::string>{"+50"}));
  const int restart = second.labelFrame;
  ASSERT_LT(restart + 2, static_cast<int>(second.counter.size()));
  // Leaves room for the first few of the 50 coins, as the new count may already have moved by this
  // frame.
  EXPECT_LE(second.counter[static_cast<size_t>(restart + 2)], 405) << "the new count starts at 400";
  WatchFor(60);
  EXPECT_EQ(Counter(), 450);
}

TEST_F(HeaderViewTest, BindingShowsTheBalanceAtOnce) {
  manager->userData.money = 777;
  menu->scroller->ReloadData();
  EXPECT_EQ(header->moneyTxt->text(), "777");
  // Runs past the half-second look at the balance, so a label that came late would be caught too.
  Watch w = WatchFor(40);
  EXPECT_TRUE(w.labels.empty());
  EXPECT_EQ(w.counter.back(), 777);
}

TEST_F(HeaderViewTest, RewardAnchorScrollsWithTheList) {
  engine::Vector3 anchor = UIMainHeaderView::GetRewardAnchor();
  EXPECT_EQ(anchor, tovo::UIWorld::PositionOf(header->rewardTransform));
  // Twenty more songs make the list long enough to scroll by 100 pixels.
  for (int i = 10; i < 30; ++i) manager->userData.songList.push_back(Song(i, "s" + std::to_string(i), "Song"));
  UIManager::SetState(UIState::INIT);
  UIManager::SetState(UIState::IDLE);
  engine.Tick();
  menu->scroller->SetScrollPosition(100);
  engine.Tick();
  EXPECT_NEAR(UIMainHeaderView::GetRewardAnchor().y, anchor.y + 1.0f, 0.01f) << "100 pixels are one unit";
}

TEST_F(HeaderViewTest, TheSettingsAndGiftButtonsOpenTheirPanels) {
  auto* gift = engine.scene().Create("Gift")->AddComponent<tovo::UIBase>();
  auto* setting = engine.scene().Create("Setting")->AddComponent<tovo::UIBase>();
  // Both panels start hidden, so finding them active later shows that the button opened them.
  gift->gameObject()->SetActive(false);
  setting->gameObject()->SetActive(false);
  manager->uiGift = gift;
  manager->uiSetting = setting;
  header->ButtonSetting_OnClick();
  EXPECT_TRUE(setting->gameObject()->activeSelf());
  header->ButtonGift_OnClick();
  EXPECT_TRUE(gift->gameObject()->activeSelf());
  header->ButtonAvatar_OnClick();
  EXPECT_EQ(CountLog("Avatar is Clicked!"), 1);
}

TEST_F(HeaderViewTest, GiftButtonShakesWhileAGiftWaits) {
  auto* timer = engine.scene().Create("GiftTimer")->AddComponent<tovo::GiftTimer>();
  ASSERT_TRUE(timer->CanRewardNow());
  for (int f = 0; f < 60; ++f) {
    engine.Tick();
    EXPECT_TRUE(header->isGiftShake) << "frame " << f << ": the next shake follows the last at once";
  }
  // Kill returns how many tweens it ended, so 1 proves that shakes do not pile up on the image.
  // The tick after it must start a new one, as the gift is still waiting.
  EXPECT_EQ(engine::Tweens::Kill(header->giftImg), 1) << "one shake at a time";
  engine.Tick();
  EXPECT_TRUE(header->isGiftShake);

  timer->ResetNextRewardTime();  // claimed
  engine.Tick();
  EXPECT_FALSE(header->isGiftShake);
  // Gives a shake that was running at the claim time to finish; the Kill below then finds nothing
  // left.
  RunFor(0.2);
  EXPECT_FALSE(header->isGiftShake);
  EXPECT_EQ(engine::Tweens::Kill(header->giftImg), 0) << "the last shake ended and none followed";
}

// However a shake is cut short, the gift image is back at its place once the gift is
// claimed: it never creeps out of its button over many shakes.
TEST_F(HeaderViewTest, GiftImageAlwaysComesBackHome) {
  auto* timer = engine.scene().Create("GiftTimer")->AddComponent<tovo::GiftTimer>();
  ASSERT_TRUE(timer->CanRewardNow());
  const engine::Vector3 home = header->giftImg->localPosition();
  // An interval of 0 hours makes the gift due at once, 6 hours puts it off. The new interval takes
  // effect through the reset, so the order of the two lines matters.
  auto giftDue = [&](bool due) {
    timer->rewardIntervalHours = due ? 0 : 6;
    timer->ResetNextRewardTime();
  };
  struct Cut {
    const char* name;
    std::function<void()> cut;
  };
  const Cut cuts[] = {
      {"killed", [&] { engine::Tweens::Kill(header->giftImg); }},
      {"rebound", [&] { header->SetData(); }},
      {"claimed", [&] { giftDue(false); }},
  };
  for (const Cut& c : cuts) {
    giftDue(true);
    ASSERT_TRUE(timer->CanRewardNow());
    // Many shakes, each cut in its middle, where the image is furthest off.
    for (int round = 0; round < 20; ++round) {
      engine.Tick();
      engine.Tick();
      ASSERT_TRUE(header->isGiftShake) << c.name;
      c.cut();
      // The "claimed" cut leaves no gift waiting, so it is made due again for the next round;
      // after the other two cuts it still is.
      if (!timer->CanRewardNow()) giftDue(true);
    }
    giftDue(false);
    // Lets a last shake run out, so the position is read at rest.
    RunFor(0.3);
    EXPECT_FALSE(header->isGiftShake) << c.name;
    const engine::Vector3 at = header->giftImg->localPosition();
    // The tolerance is tight because twenty cut shakes would add up even a small leftover shift.
    EXPECT_NEAR(at.x, home.x, 1e-4f) << c.name;
    EXPECT_NEAR(at.y, home.y, 1e-4f) << c.name;
  }
}

// The caption names the menu song from the list, whether or not its cell is built; with
// the game's own music playing it hides.
TEST_F(HeaderViewTest, NowPlayingNamesTheMenuSongOrHides) {
  engine::GameObject* caption = header->nowPlayingTxt->gameObject();
  engine.Tick();
  EXPECT_FALSE(caption->activeSelf()) << "the game's own music: no song to name";
  EXPECT_EQ(header->songNameTxt->text(), "");

  // A song far down the list (no cell of it on screen) becomes the menu music.
  auto extra = Song(9, "far", "Far Away Song");
  manager->userData.songList.push_back(extra);
  // The list holds this same song object, so the flag set after the push is seen there too.
  extra->isMusicBackground = true;
  engine.Tick();
  EXPECT_TRUE(caption->activeSelf());
  EXPECT_EQ(header->songNameTxt->text(), "Far Away Song");
  header->SetData();  // the list rebinds its header
  // The caption is read after another frame, so the rebinding may clear the name as long as the
  // next tick restores it.
  engine.Tick();
  EXPECT_EQ(header->songNameTxt->text(), "Far Away Song");

  extra->isMusicBackground = false;
  engine.Tick();
  EXPECT_FALSE(caption->activeSelf());
  EXPECT_EQ(header->songNameTxt->text(), "");
}

using HeaderAbsentTest = MenuFixture;

// Uses the plain fixture, which has not opened the menu, so there is no header until OpenMenu() is
// called halfway through.
TEST_F(HeaderAbsentTest, WithoutAHeaderTheAnchorIsFixedAndNamesGoNowhere) {
  ASSERT_EQ(UIMainHeaderView::instance, nullptr);
  EXPECT_EQ(UIMainHeaderView::GetRewardAnchor(), (engine::Vector3{-2.5f, 2.5f, 8.0f}));
  UIMainHeaderView::SetSongName("Nobody hears this");
  OpenMenu();
  ASSERT_NE(UIMainHeaderView::instance, nullptr);
  // A name set while no header existed is dropped, not kept for the header that comes later.
  EXPECT_EQ(UIMainHeaderView::instance->songNameTxt->text(), "");
}

}  // namespace
}  // namespace menutest
