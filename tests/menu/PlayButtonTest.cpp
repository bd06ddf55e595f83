#include <gtest/gtest.h>

#include "MenuFixture.h"

namespace menutest {
namespace {

class PlayButtonTest : public MenuFixture {
 protected:
  void SetUp() override { OpenMenu(); }
  // One look for the adverts' outcomes, as the advert service makes every 2 seconds.
  void DeliverAdverts() { engine::AdService::Update(2.0); }
};

TEST_F(PlayButtonTest, FreeSongStartsTheGameAndIsSaved) {
  menu->CellButtonPlayClicked(1);
  EXPECT_EQ(UIManager::State(), UIState::LOADINGGAME);
  EXPECT_EQ(UIManager::CurrentSong(), Row(1));
  EXPECT_EQ(menu->selectedData, nullptr);
  EXPECT_EQ(Clicks(), 1);
  EXPECT_EQ(CountLog("Button Play of 'free' is clicked!"), 1);
  auto saved = SavedRow(Saved(), 1);
  ASSERT_NE(saved, nullptr) << "the profile is saved on starting a game";
  EXPECT_EQ(saved->unlockType, UnlockType::NONE);
}

TEST_F(PlayButtonTest, CoinUnlockNeedsTheFullPriceAndASecondPress) {
  struct Case {
    int money;
    int moneyAfter;
    bool unlocked;
    const char* toast;
  };
  const Case cases[] = {
      {99, 99, false, "Money is not enough!"},
      {0, 0, false, "Money is not enough!"},
      {500, 400, true, "'Coin Song' has been unlocked."},
      {100, 0, true, "'Coin Song' has been unlocked."},  // exactly the price: the last case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.money);
    Row(2)->unlockType = UnlockType::MONEY;
    manager->userData.money = c.money;
    engine::PlayerPrefs::DeleteAll();
    const int logged = CountLog("Money is not enough!");

    menu->CellButtonPlayClicked(2);
    EXPECT_EQ(manager->userData.money, c.moneyAfter);
    EXPECT_EQ(Row(2)->unlockType, c.unlocked ? UnlockType::NONE : UnlockType::MONEY);
    EXPECT_EQ(Toast(), c.toast);
    EXPECT_EQ(UIManager::State(), UIState::IDLE) << "unlocking does not start the game";
    if (c.unlocked) {
      EXPECT_EQ(Saved().money, c.moneyAfter) << "an unlock is saved at once";
    } else {
      EXPECT_EQ(CountLog("Money is not enough!"), logged + 1);
      EXPECT_FALSE(engine::PlayerPrefs::HasKey(tovo::UserData::kPrefsKey));
    }
  }

  menu->CellButtonPlayClicked(2);
  EXPECT_EQ(UIManager::State(), UIState::LOADINGGAME) << "the second press plays the unlocked song";
  EXPECT_EQ(UIManager::CurrentSong(), Row(2));
}

TEST_F(PlayButtonTest, AdvertLockedSongUnlocksAndStartsOnceTheAdvertCompletes) {
  menu->CellButtonPlayClicked(3);
  EXPECT_EQ(ads->rewardedShows, 1);
  EXPECT_EQ(menu->selectedData, Row(3));
  EXPECT_EQ(UIManager::State(), UIState::IDLE);

  ads->Complete();
  DeliverAdverts();
  EXPECT_EQ(Toast(), "'Advert Song' has been unlocked.");
  EXPECT_EQ(UIManager::State(), UIState::LOADINGGAME);
  EXPECT_EQ(UIManager::CurrentSong(), Row(3));
  EXPECT_EQ(Row(3)->unlockType, UnlockType::NONE);
  EXPECT_EQ(SavedRow(Saved(), 3)->unlockType, UnlockType::NONE);
  EXPECT_EQ(menu->selectedData, nullptr);
}

TEST_F(PlayButtonTest, NoAdvertReadyLeavesTheSongSelected) {
  ads->rewardedReady = false;
  menu->CellButtonPlayClicked(3);
  EXPECT_EQ(Toast(), "Videos Ads is not valid!");
  EXPECT_EQ(CountLog("Reward Ads is not valid!"), 1);
  EXPECT_EQ(ads->rewardedShows, 0);
  EXPECT_EQ(menu->selectedData, Row(3));
}

TEST_F(PlayButtonTest, ClosedAdvertKeepsTheSelectionForALaterCompletedOne) {
  menu->CellButtonPlayClicked(3);
  ads->Close();
  DeliverAdverts();
  EXPECT_EQ(Toast(), "Rewarded Ads is failed. Please try again.");
  EXPECT_EQ(Row(3)->unlockType, UnlockType::ADS);
  EXPECT_EQ(menu->selectedData, Row(3));

  // Another screen's advert (the free coins, say) completes while the menu is up.
  engine::AdService::ShowRewardedAd();
  ads->Complete();
  DeliverAdverts();
  EXPECT_EQ(Row(3)->unlockType, UnlockType::NONE);
  EXPECT_EQ(UIManager::State(), UIState::LOADINGGAME);
  EXPECT_EQ(UIManager::CurrentSong(), Row(3));
}

TEST_F(PlayButtonTest, AHiddenMenuIgnoresAdverts) {
  menu->CellButtonPlayClicked(3);
  menu->Hide();
  RunFor(1.2);
  ASSERT_FALSE(menu->gameObject()->activeInHierarchy());
  ads->Complete();
  DeliverAdverts();
  EXPECT_EQ(Row(3)->unlockType, UnlockType::ADS);
  EXPECT_EQ(UIManager::State(), UIState::IDLE);
}

TEST_F(PlayButtonTest, PlayMySongOpensTheFilePickerAfterTheAdvert) {
  menu->CellButtonPlayClicked(-1);
  EXPECT_EQ(ads->rewardedShows, 1);
  EXPECT_TRUE(picker->shows.empty()) << "the picker waits for the advert's end";
  ads->Complete();
  DeliverAdverts();
  ASSERT_EQ(picker->shows.size(), 1u);
  EXPECT_EQ(picker->shows[0].title, "Select MP3 file");
  EXPECT_EQ(picker->shows[0].fileType, "audio/*");
  EXPECT_TRUE(picker->shows[0].copyToLocal);
  EXPECT_EQ(picker->shows[0].fileName, "");
  EXPECT_EQ(menu->selectedData, nullptr);
  EXPECT_EQ(UIManager::State(), UIState::IDLE);

  engine::AdService::ShowRewardedAd();
  ads->Complete();
  DeliverAdverts();
  EXPECT_EQ(picker->shows.size(), 1u) << "a later advert does not open it again";
}

TEST_F(PlayButtonTest, WhileASongLoadsOnlyTheLogHears) {
  UIManager::SetState(UIState::LOADINGGAME);
  const int toasts = Toasts();
  menu->CellButtonPlayClicked(1);
  menu->CellButtonPlayClicked(99);
  EXPECT_EQ(CountLog("Song is loading...."), 2);
  EXPECT_EQ(Clicks(), 0);
  EXPECT_EQ(Toasts(), toasts);
  EXPECT_EQ(menu->selectedData, nullptr);
}

TEST_F(PlayButtonTest, UnknownIdOrRowWithoutCodeIsReported) {
  menu->CellButtonPlayClicked(99);
  EXPECT_EQ(Toast(), "Song '99' is not existed!");
  EXPECT_EQ(CountLog("Song '99' is not existed!"), 1);

  Row(1)->code.clear();
  menu->CellButtonPlayClicked(1);
  EXPECT_EQ(Toast(), "Song '1' is not existed!");
  EXPECT_EQ(UIManager::State(), UIState::IDLE);
  EXPECT_EQ(Clicks(), 2);
}

TEST_F(PlayButtonTest, SongWithoutAudioDoesNotStart) {
  Row(1)->urlAudio.clear();
  menu->CellButtonPlayClicked(1);
  EXPECT_EQ(Toast(), "An error occurred. Please try again!");
  EXPECT_EQ(UIManager::State(), UIState::IDLE);
  EXPECT_EQ(UIManager::CurrentSong(), nullptr);
}

TEST_F(PlayButtonTest, TheCellsPlayButtonReportsItsSong) {
  tovo::UISongView* cell = CellOf(1);
  ASSERT_NE(cell, nullptr);
  ASSERT_EQ(cell->data, Row(1));
  cell->CellButtonPlay_OnClick();
  EXPECT_EQ(UIManager::CurrentSong(), Row(1));
}

}  // namespace
}  // namespace menutest
