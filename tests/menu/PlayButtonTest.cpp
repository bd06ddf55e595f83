/*
 * Presses the play button of each kind of row and checks what follows: a free song starts the
 * game, a coin song is bought, an advert song waits for its advert, and the row with id -1 opens
 * the file chooser. While an advert runs, selectedData holds what was asked for, and the outcome
 * decides whether it is unlocked, started or dropped. A test scripts that outcome with Complete or
 * Close and then calls DeliverAdverts, without which the menu does not hear of it.
 */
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

// The whole short path: one click sound, the song made current, the profile stored, and no
// selection left because nothing has to be waited for.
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
  // The price is 100. 99 and 0 are refused and leave the coins alone, 500 leaves 400, and exactly
  // 100 is enough and leaves 0.
  const Case cases[] = {
      {99, 99, false, "Money is not enough!"},
      {0, 0, false, "Money is not enough!"},
      {500, 400, true, "'Coin Song' has been unlocked."},
      {100, 0, true, "'Coin Song' has been unlocked."},  // exactly the price: the last case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.money);
    // An earlier case may have unlocked the song, so each one locks it again.
    Row(2)->unlockType = UnlockType::MONEY;
    manager->userData.money = c.money;
    // Emptied so that a profile found afterwards can only have been written by this press.
    engine::PlayerPrefs::DeleteAll();
    // The log is never cleared during a test, so a refusal is counted against the number before
    // it.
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

  // Relies on the last case having unlocked the song. The coins are at 0 by then, so this press
  // also shows that playing costs nothing more.
  menu->CellButtonPlayClicked(2);
  EXPECT_EQ(UIManager::State(), UIState::LOADINGGAME) << "the second press plays the unlocked song";
  EXPECT_EQ(UIManager::CurrentSong(), Row(2));
}

TEST_F(PlayButtonTest, AdvertLockedSongUnlocksAndStartsOnceTheAdvertCompletes) {
  menu->CellButtonPlayClicked(3);
  EXPECT_EQ(ads->rewardedShows, 1);
  // Remembers the song while the advert runs, because the outcome itself does not say which song
  // it was for.
  EXPECT_EQ(menu->selectedData, Row(3));
  EXPECT_EQ(UIManager::State(), UIState::IDLE);

  ads->Complete();
  DeliverAdverts();
  EXPECT_EQ(Toast(), "'Advert Song' has been unlocked.");
  EXPECT_EQ(UIManager::State(), UIState::LOADINGGAME);
  EXPECT_EQ(UIManager::CurrentSong(), Row(3));
  // The reward does both steps at once, unlike coins, where unlocking and playing take a press
  // each.
  EXPECT_EQ(Row(3)->unlockType, UnlockType::NONE);
  EXPECT_EQ(SavedRow(Saved(), 3)->unlockType, UnlockType::NONE);
  EXPECT_EQ(menu->selectedData, nullptr);
}

TEST_F(PlayButtonTest, NoAdvertReadyLeavesTheSongSelected) {
  ads->rewardedReady = false;
  menu->CellButtonPlayClicked(3);
  // The toast and the log line have different wording, so each is checked by its own text.
  EXPECT_EQ(Toast(), "Videos Ads is not valid!");
  EXPECT_EQ(CountLog("Reward Ads is not valid!"), 1);
  EXPECT_EQ(ads->rewardedShows, 0);
  EXPECT_EQ(menu->selectedData, Row(3));
}

TEST_F(PlayButtonTest, ClosedAdvertLeavesNothingForALaterOneOfAnotherScreen) {
  menu->CellButtonPlayClicked(3);
  ads->Close();
  DeliverAdverts();
  EXPECT_EQ(Toast(), "Rewarded Ads is failed. Please try again.");
  EXPECT_EQ(Row(3)->unlockType, UnlockType::ADS);
  // Clearing the selection on a closed advert is what keeps the next reward from being taken for
  // this song.
  EXPECT_EQ(menu->selectedData, nullptr);

  // Another screen's advert (the free coins, say) completes while the menu is up.
  engine::AdService::ShowRewardedAd();
  ads->Complete();
  DeliverAdverts();
  // The reward arrives while nothing is selected, so the menu has no song to unlock.
  EXPECT_EQ(Row(3)->unlockType, UnlockType::ADS);
  EXPECT_EQ(UIManager::State(), UIState::IDLE);

  // Asked for again, it unlocks and starts the song.
  menu->CellButtonPlayClicked(3);
  ads->Complete();
  DeliverAdverts();
  EXPECT_EQ(UIManager::State(), UIState::LOADINGGAME);
  EXPECT_EQ(UIManager::CurrentSong(), Row(3));
}

TEST_F(PlayButtonTest, AnAdvertThatAnswersAfterTheMenuWentAwayUnlocksButStartsNothing) {
  menu->CellButtonPlayClicked(3);
  menu->Hide();
  // Long enough for the animated hide to finish and make the menu inactive, which the next line
  // insists on.
  RunFor(1.2);
  ASSERT_FALSE(menu->gameObject()->activeInHierarchy());
  ads->Complete();
  DeliverAdverts();
  EXPECT_EQ(Row(3)->unlockType, UnlockType::NONE) << "the player watched it";
  EXPECT_EQ(SavedRow(Saved(), 3)->unlockType, UnlockType::NONE);
  // The unlock is kept, but a hidden menu must not pull the player out of another screen into a
  // game.
  EXPECT_EQ(UIManager::State(), UIState::IDLE);
  EXPECT_EQ(menu->selectedData, nullptr);
}

TEST_F(PlayButtonTest, PlayMySongOpensTheFilePickerAfterTheAdvert) {
  // The id -1 belongs to the row that adds a song of the player's own, so the reward opens the
  // chooser instead of a game.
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
  // Cleared once the chooser has been opened, which is why the second advert below adds no further
  // entry.
  EXPECT_EQ(menu->selectedData, nullptr);
  EXPECT_EQ(UIManager::State(), UIState::IDLE);

  engine::AdService::ShowRewardedAd();
  ads->Complete();
  DeliverAdverts();
  EXPECT_EQ(picker->shows.size(), 1u) << "a later advert does not open it again";
}

TEST_F(PlayButtonTest, PlayMySongOpensTheChooserAtOnceWhenNoAdvertCanPlay) {
  struct Case {
    const char* name;
    bool advertsOff;
    bool ready;
  };
  // Each case switches off just one condition: adverts disabled with one ready, then enabled with
  // none ready. Either one alone has to lead straight to the chooser.
  for (Case c : {Case{"adverts off", true, true}, Case{"none ready", false, false}}) {
    SCOPED_TRACE(c.name);
    // Made anew in each round, so the second one does not inherit the disabled flag. It hides the
    // fixture's member of the same name.
    engine::AdSettings settings;
    settings.disabled = c.advertsOff;
    engine::AdService::Configure(settings);
    ads->rewardedReady = c.ready;
    const size_t before = picker->shows.size();
    const int shows = ads->rewardedShows;
    menu->CellButtonPlayClicked(-1);
    EXPECT_EQ(ads->rewardedShows, shows) << "no advert is asked for";
    ASSERT_EQ(picker->shows.size(), before + 1);
    EXPECT_EQ(picker->shows.back().fileType, "audio/*");
    // For a song locked by an advert this toast would be right, but here the player gets the
    // chooser and nothing was refused.
    EXPECT_NE(Toast(), "Videos Ads is not valid!");
  }
}

TEST_F(PlayButtonTest, AWatchedAdvertHoldsForPlayMySongUntilASongIsAdded) {
  menu->CellButtonPlayClicked(-1);
  ads->Complete();
  DeliverAdverts();
  ASSERT_EQ(picker->shows.size(), 1u);
  // The credit is earned by watching to the end and outlives the opening of the chooser. It is
  // spent only when a song has really been added.
  EXPECT_TRUE(menu->HasPickCredit());

  // The file is refused: trying again costs no second advert.
  menu->PickerHelper_OnPickFailed("not-audio: notes.txt");
  menu->CellButtonPlayClicked(-1);
  // Still 1, so the second press used the credit and went straight to the chooser.
  EXPECT_EQ(ads->rewardedShows, 1);
  EXPECT_EQ(picker->shows.size(), 2u);

  // A cancel keeps it too; a song added uses it up.
  menu->PickerHelper_OnPickFailed("cancelled: no file was chosen");
  EXPECT_TRUE(menu->HasPickCredit());
  menu->PickerHelper_OnPickCompleted("/data/music/tune.mp3");
  EXPECT_FALSE(menu->HasPickCredit());
  menu->CellButtonPlayClicked(-1);
  EXPECT_EQ(ads->rewardedShows, 2) << "the next song is an advert again";
  // Still 2, because the chooser now waits for the new advert.
  EXPECT_EQ(picker->shows.size(), 2u);

  // A skipped advert opens nothing and leaves nothing waiting.
  ads->Close();
  DeliverAdverts();
  EXPECT_EQ(picker->shows.size(), 2u);
  // Only a completed advert earns the credit, so after a skipped one the next press asks for an
  // advert again.
  EXPECT_FALSE(menu->HasPickCredit());
  EXPECT_EQ(menu->selectedData, nullptr);
}

TEST_F(PlayButtonTest, ARefusedPickSaysWhyOnScreen) {
  struct Case {
    const char* message;
    const char* toast;  // empty: the toast line stays as it was
  };
  // The word before the colon picks the toast. Three kinds carry the text after it along, busy and
  // failed have fixed wording, and a message of no known kind gets the general one. A cancel was
  // the player's own wish and shows nothing.
  const Case cases[] = {
      {"not-audio: notes.txt", "not an audio file: notes.txt"},
      {"no-chooser: install zenity or kdialog", "no file chooser: install zenity or kdialog"},
      {"unreadable: gone.mp3", "cannot open: gone.mp3"},
      {"busy: a file chooser is already open", "A file chooser is already open."},
      {"failed: the file chooser failed (exit 3)", "File Picker is failed!"},
      {"Something the helper said in its own words", "File Picker is failed!"},
      {"cancelled: no file was chosen", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Puts a known text on screen, so a message that shows nothing can be told from one that
    // repeats the last toast.
    tovo::UIToast::Log("before", 2);
    menu->PickerHelper_OnPickFailed(c.message);
    // An empty string starts with its terminating zero, so the condition is false for it and
    // "before" is expected.
    EXPECT_EQ(Toast(), *c.toast ? c.toast : "before");
    EXPECT_EQ(CountLog(std::string("PickerHelper_OnPickFailed ") + c.message), 1);
  }
}

TEST_F(PlayButtonTest, WhileASongLoadsOnlyTheLogHears) {
  UIManager::SetState(UIState::LOADINGGAME);
  const int toasts = Toasts();
  menu->CellButtonPlayClicked(1);
  // Even an unknown id gets only the loading line, so the state is checked before the song is
  // looked up, and before the click sounds.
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

  // Row returns the list's own object, so this empties the code in the profile. A song without a
  // code is treated like one that does not exist.
  Row(1)->code.clear();
  menu->CellButtonPlayClicked(1);
  EXPECT_EQ(Toast(), "Song '1' is not existed!");
  EXPECT_EQ(UIManager::State(), UIState::IDLE);
  // Unlike a press during loading, a press on a missing song still clicks: one for each of the
  // two.
  EXPECT_EQ(Clicks(), 2);
}

TEST_F(PlayButtonTest, SongWithoutAudioDoesNotStart) {
  Row(1)->urlAudio.clear();
  menu->CellButtonPlayClicked(1);
  EXPECT_EQ(Toast(), "An error occurred. Please try again!");
  EXPECT_EQ(UIManager::State(), UIState::IDLE);
  // The song is refused before it becomes the current one, so nothing half started is left behind.
  EXPECT_EQ(UIManager::CurrentSong(), nullptr);
}

TEST_F(PlayButtonTest, TheCellsPlayButtonReportsItsSong) {
  tovo::UISongView* cell = CellOf(1);
  ASSERT_NE(cell, nullptr);
  ASSERT_EQ(cell->data, Row(1));
  // Goes through the cell, which has to pass on the id of the song it shows.
  cell->CellButtonPlay_OnClick();
  EXPECT_EQ(UIManager::CurrentSong(), Row(1));
}

}  // namespace
}  // namespace menutest
