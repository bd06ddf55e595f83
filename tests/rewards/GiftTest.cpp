/*
 * Tests the gift panel: a free coin gift with a cooldown, and one gift for each song that is
 * unlocked by watching an advert. Opening the panel builds the list from the profile, and a tap
 * passes a gift id to CellButtonReceiveClicked, which pays out or asks for an advert. An advert
 * ends in two steps: Complete or Close sets the outcome and DeliverAdverts hands it to the
 * screens, so its effects are checked after both. The cooldown compares a stored time with the
 * clock, which stands still until SetNow moves it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScreenFixture.h"
#include "data/StoredDate.h"
#include "platform/ui/RecyclingListView.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "rewards/GiftTimer.h"
#include "rewards/UIGiftManager.h"
#include "rewards/UIGiftView.h"
#include "ui/UIBase.h"

namespace screentest {
namespace {

using tovo::GiftType;
using tovo::TimeSpan;
using tovo::UnlockType;

class GiftTest : public ScreenFixture {
 protected:
  // The panel is built before a test adds its songs. That works because the list is made on
  // opening, not here.
  GiftTest() {
    timer = engine.scene().Create("GiftTimer")->AddComponent<tovo::GiftTimer>();
    gifts = tovo::UIGiftManager::Build(root);
    engine.Tick();  // the panel's first frame puts it away
  }

  // As the header's gift button does.
  void Open() {
    gifts->UIbase->Show(false);
    Run(0.1);
  }
  // Gives null when the row has no cell at the moment. Cells are recycled, so fetch one again
  // after the list changes and don't keep the pointer.
  tovo::UIGiftView* Cell(int row) const {
    return dynamic_cast<tovo::UIGiftView*>(gifts->scroller->GetCellViewAtDataIndex(row));
  }
  // A missing cell yields a text no gift shows, so the comparison fails with a message instead of
  // crashing.
  std::string Detail(int row) const { return Cell(row) ? Cell(row)->detailTxt->text() : "<no cell>"; }
  // The frame after the change lets the cells refresh their countdown text.
  void SetNow(tovo::DateTime t) {
    tovo::DateTime::SetNowOverride(t);
    Run(1.0 / 60.0);
  }
  std::vector<int> Ids() const {
    std::vector<int> ids;
    for (const auto& g : gifts->data) ids.push_back(g.id);
    return ids;
  }

  tovo::GiftTimer* timer = nullptr;
  tovo::UIGiftManager* gifts = nullptr;
};

TEST_F(GiftTest, ProfileWithoutAdvertSongsListsTheFreeGiftAlone) {
  AddSong("a", "Free Song", UnlockType::NONE);
  AddSong("b", "Coin Song", UnlockType::MONEY);
  Open();
  // The free gift has id 1. Songs that are already free or cost coins are not gifts.
  ASSERT_EQ(Ids(), std::vector<int>{1});
  const tovo::GiftData& free = gifts->data[0];
  EXPECT_EQ(free.giftType, GiftType::TIME);
  EXPECT_EQ(free.rewardType, tovo::RewardType::MONEY);
  EXPECT_EQ(free.rewardValue, 5);
  ASSERT_NE(Cell(0), nullptr);
  EXPECT_EQ(Cell(0)->nameTxt->text(), "5 COINS");
  EXPECT_EQ(Detail(0), "FREE");
  EXPECT_EQ(Cell(0)->panelImage->sprite()->name, "Blue");
}

TEST_F(GiftTest, FreeGiftPaysThenCountsItsCooldownDown) {
  Open();
  gifts->CellButtonReceiveClicked(1);
  EXPECT_EQ(User().money, 5);
  auto due = tovo::StoredDate::Read(engine::PlayerPrefs::GetString(tovo::GiftTimer::NextRewardTimePPK));
  ASSERT_TRUE(due.has_value());
  // The cooldown is six hours from the moment of the tap.
  EXPECT_EQ(*due, kMonday + TimeSpan(6, 0, 0));

  SetNow(kMonday + TimeSpan(0, 0, 1));
  EXPECT_EQ(Detail(0), "REWARD IN 05:59:59");
  SetNow(kMonday + TimeSpan(4, 50, 20));
  // 6:00:00 less 4:50:20 leaves 1:09:40.
  EXPECT_EQ(Detail(0), "REWARD IN 01:09:40");

  // Due again once the interval has passed.
  SetNow(kMonday + TimeSpan(6, 0, 0));
  // The exact moment counts as due; no further second has to pass.
  EXPECT_EQ(Detail(0), "FREE");
  gifts->CellButtonReceiveClicked(1);
  EXPECT_EQ(User().money, 10);
}

TEST_F(GiftTest, CooldownCarriesOverFromAnEarlierLaunch) {
  struct Case {
    const char* what;
    std::string stored;
    std::string shown;
  };
  // A time ahead resumes its countdown, while a time gone by or one that can't be read makes the
  // gift free.
  const std::vector<Case> cases = {
      {"due in two hours", tovo::StoredDate::Write(kMonday + TimeSpan(2, 0, 0)), "REWARD IN 02:00:00"},
      {"due an hour ago", tovo::StoredDate::Write(kMonday - TimeSpan(1, 0, 0)), "FREE"},
      {"damaged", "12ab", "FREE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::PlayerPrefs::SetString(tovo::GiftTimer::NextRewardTimePPK, c.stored);
    // A timer picks up the stored time when it is made, so the preference is written first. The
    // old one must be gone at once, since a second timer beside it would be discarded.
    engine.scene().DestroyImmediate(timer->gameObject());
    timer = engine.scene().Create("GiftTimer")->AddComponent<tovo::GiftTimer>();
    Open();
    EXPECT_EQ(Detail(0), c.shown);
  }
}

TEST_F(GiftTest, TapDuringTheCooldownOnlyPlaysTheSound) {
  Open();
  gifts->CellButtonReceiveClicked(1);
  // Kept to show that a tap during the cooldown doesn't start the six hours over.
  const std::string stored = engine::PlayerPrefs::GetString(tovo::GiftTimer::NextRewardTimePPK);
  SetNow(kMonday + TimeSpan(1, 0, 0));
  const int sounds = ButtonSounds();
  gifts->CellButtonReceiveClicked(1);
  EXPECT_EQ(ButtonSounds(), sounds + 1);
  EXPECT_EQ(User().money, 5);
  EXPECT_EQ(engine::PlayerPrefs::GetString(tovo::GiftTimer::NextRewardTimePPK), stored);
}

TEST_F(GiftTest, ClockSetBackMoreThanADayShowsOnlyTheHoursOfTheDay) {
  Open();
  gifts->CellButtonReceiveClicked(1);
  SetNow(kMonday - TimeSpan(2, 0, 0, 0));
  // The gift is due in 2 days and 6 hours, or 54 hours. The text leaves out whole days, so 54 - 48
  // = 6 hours are shown.
  EXPECT_EQ(Detail(0), "REWARD IN 06:00:00");
}

TEST_F(GiftTest, EachAdvertSongBecomesAGiftFromIdThreeOn) {
  AddSong("a", "Night Drive", UnlockType::ADS);
  AddSong("b", "Coin Song", UnlockType::MONEY);
  AddSong("c", "Sunrise", UnlockType::ADS);
  Open();
  // Advert songs are numbered from 3 in the order of the song list. The coin song between them
  // takes no number, so "Sunrise" gets 4.
  EXPECT_EQ(Ids(), (std::vector<int>{1, 3, 4}));
  const tovo::GiftData& first = gifts->data[1];
  EXPECT_EQ(first.giftType, GiftType::ADS);
  EXPECT_EQ(first.rewardType, tovo::RewardType::SONG);
  EXPECT_EQ(first.songCode, "a");
  EXPECT_EQ(first.detail, "WATCH ADS");
  EXPECT_EQ(Cell(1)->nameTxt->text(), "NIGHT DRIVE");
  EXPECT_EQ(Detail(1), "WATCH ADS");
  EXPECT_EQ(Cell(1)->panelImage->sprite()->name, "Purple");
  EXPECT_EQ(Cell(2)->nameTxt->text(), "SUNRISE");
}

TEST_F(GiftTest, WatchedAdvertUnlocksTheSongAndRemovesItsGift) {
  auto song = AddSong("a", "Night Drive", UnlockType::ADS);
  AddSong("c", "Sunrise", UnlockType::ADS);
  Open();
  gifts->CellButtonReceiveClicked(3);
  EXPECT_EQ(ads->rewardedShows, 1);
  ads->Complete();
  DeliverAdverts();
  EXPECT_EQ(song->unlockType, UnlockType::NONE);
  // The remaining gift keeps id 4 and doesn't move up to 3.
  EXPECT_EQ(Ids(), (std::vector<int>{1, 4}));
  EXPECT_EQ(tovo::UIToast::Current(), "'Night Drive' has been unlocked.");
  EXPECT_EQ(gifts->scroller->NumberOfCells(), 2);

  // An advert another screen asked for is none of the panel's business.
  log.lines.clear();
  engine::AdService::ShowRewardedAd();
  ads->Complete();
  DeliverAdverts();
  EXPECT_EQ(log.Count("Toast: 'Night Drive' has been unlocked."), 0);
  EXPECT_EQ(Ids(), (std::vector<int>{1, 4}));
}

TEST_F(GiftTest, AdvertProblemsAreToldAndTheSongStaysLocked) {
  auto song = AddSong("a", "Night Drive", UnlockType::ADS);
  Open();
  // With no advert to show, the tap ends in a toast and a log line.
  ads->rewardedReady = false;
  gifts->CellButtonReceiveClicked(3);
  EXPECT_EQ(tovo::UIToast::Current(), "Videos Ads is not valid!");
  EXPECT_TRUE(log.Contains("Reward Ads is not valid!"));

  ads->rewardedReady = true;
  gifts->CellButtonReceiveClicked(3);
  // Closing early is delivered as a failure: the player is told, and song and gift stay as they
  // were.
  ads->Close();
  DeliverAdverts();
  EXPECT_EQ(tovo::UIToast::Current(), "Rewarded Ads is failed. Please try again.");
  EXPECT_EQ(song->unlockType, UnlockType::ADS);
  EXPECT_EQ(Ids(), (std::vector<int>{1, 3}));
}

TEST_F(GiftTest, CompletedAdvertWithNoAdvertGiftSelectedChangesNothing) {
  auto song = AddSong("a", "Night Drive", UnlockType::ADS);
  Open();
  // The first round has nothing selected, the second has the free gift selected. In neither may a
  // finished advert unlock the song.
  for (bool selectFree : {false, true}) {
    if (selectFree) gifts->CellButtonReceiveClicked(1);
    engine::AdService::ShowRewardedAd();
    ads->Complete();
    DeliverAdverts();
    EXPECT_EQ(song->unlockType, UnlockType::ADS);
    EXPECT_EQ(Ids(), (std::vector<int>{1, 3}));
  }
}

TEST_F(GiftTest, MissingSongsAndGiftsOnlyWriteALogLine) {
  AddSong("a", "Night Drive", UnlockType::ADS);
  Open();
  gifts->CellButtonReceiveClicked(3);
  ads->Close();
  DeliverAdverts();
  // No gift has id 9, so this logs the id and also clears the selection left by the tap on 3.
  gifts->CellButtonReceiveClicked(9);
  EXPECT_TRUE(log.Contains("Song '9' is not existed!"));
  EXPECT_FALSE(gifts->selectedData.has_value()) << "an unknown id clears the selection";

  gifts->CellButtonReceiveClicked(3);
  // The song vanishes between the request and the outcome. The gift still holds its code "a", the
  // lookup fails, and the list stays unchanged.
  User().songList.clear();
  ads->Complete();
  DeliverAdverts();
  EXPECT_TRUE(log.Contains("Unlock failed. Song 'a' is not found."));
  EXPECT_EQ(Ids(), (std::vector<int>{1, 3}));
}

TEST_F(GiftTest, AWatchedAdvertUnlocksItsSongEvenWhenThePanelClosedMeanwhile) {
  auto song = AddSong("a", "Night Drive", UnlockType::ADS);
  Open();
  gifts->CellButtonReceiveClicked(3);
  gifts->CloseBtn_OnClick();
  Run(0.1);
  EXPECT_FALSE(gifts->gameObject()->activeSelf());
  // The outcome arrives while the panel is inactive, so the panel has to go on listening for
  // adverts after it is closed.
  ads->Complete();
  DeliverAdverts();
  EXPECT_EQ(song->unlockType, UnlockType::NONE) << "the player watched it";
  EXPECT_FALSE(gifts->selectedData.has_value()) << "nothing is left waiting for a later advert";
}

TEST_F(GiftTest, ReopeningRebuildsTheListFromTheProfile) {
  AddSong("a", "Night Drive", UnlockType::ADS);
  Open();
  gifts->CloseBtn_OnClick();
  Run(0.1);
  // Added while the panel is closed, so only a rebuild on opening can bring it into the list.
  AddSong("c", "Sunrise", UnlockType::ADS);
  Open();
  EXPECT_EQ(Ids(), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(Detail(2), "WATCH ADS");
}

TEST_F(GiftTest, CellTapReportsItsGiftId) {
  AddSong("a", "Night Drive", UnlockType::ADS);
  Open();
  Cell(0)->CellButtonReceive_OnClick();
  EXPECT_EQ(User().money, 5);
  // Row 1 has to report gift id 3, not its row number.
  Cell(1)->CellButtonReceive_OnClick();
  EXPECT_EQ(ads->rewardedShows, 1);
  ASSERT_TRUE(gifts->selectedData.has_value());
  EXPECT_EQ(gifts->selectedData->id, 3);
}

TEST_F(GiftTest, OneTimerPerProcess) {
  engine::GameObject* second = engine.scene().Create("GiftTimer2");
  second->AddComponent<tovo::GiftTimer>();
  EXPECT_EQ(tovo::GiftTimer::Instance(), timer);
  // The second timer never becomes the instance, but its object is removed only by the time a
  // frame has run, so the lookup by name comes after this.
  Run(1.0 / 60.0);
  EXPECT_EQ(tovo::GiftTimer::Instance(), timer);
  EXPECT_EQ(engine.scene().Find("GiftTimer2"), nullptr);
}

}  // namespace
}  // namespace screentest
