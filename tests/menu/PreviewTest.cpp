/*
 * Presses the music button of the rows and checks which song becomes the menu music, marked by
 * isMusicBackground. A preview is accepted only for an unlocked song that is not playing already,
 * and at least five seconds after the last accepted one, whose time lastPlayAction keeps. Cells
 * and header show the outcome, and the tests run the virtual clock to get past the wait.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MenuFixture.h"
#include "platform/engine/Time.h"
#include "platform/ui/Text.h"
#include "ui/UIMainHeaderView.h"

namespace menutest {
namespace {

class PreviewTest : public MenuFixture {
 protected:
  void SetUp() override {
    // Previews of catalog songs read the (empty) cache only: no download in a test.
    for (auto& s : manager->userData.songList) {
      // Has to happen before the menu opens. The local song keeps its path, since it is read from
      // disk in any case.
      if (!s->isLocal) s->urlAudio.clear();
    }
    OpenMenu();
  }
  // The id has to be in the list, because Row gives null for an unknown one.
  bool IsMenuSong(int id) { return Row(id)->isMusicBackground; }
};

TEST_F(PreviewTest, FirstPreviewAfterStartIsAcceptedAndTheNextWaitsFiveSeconds) {
  // Shows that the clock is still below the five-second wait. The first press passes all the same
  // because lastPlayAction starts at -5, so even at time 0 five seconds have gone by.
  ASSERT_LT(engine::Time::time(), 1.0f);
  menu->CellButtonMusicClicked(4);
  EXPECT_TRUE(IsMenuSong(4));
  EXPECT_FLOAT_EQ(menu->lastPlayAction, engine::Time::time());
  EXPECT_TRUE(static_cast<bool>(manager->playMusicRoutine)) << "the song is loaded as menu music";

  // 4.5 s is too early; with the 0.6 s further down it makes 5.1 s, just past the wait.
  RunFor(4.5);
  menu->CellButtonMusicClicked(1);
  EXPECT_EQ(Toast(), "Please wait a second.");
  EXPECT_FALSE(IsMenuSong(1));
  EXPECT_TRUE(IsMenuSong(4));

  RunFor(0.6);
  menu->CellButtonMusicClicked(1);
  EXPECT_TRUE(IsMenuSong(1));
  EXPECT_FALSE(IsMenuSong(4)) << "one menu song at a time";
  EXPECT_EQ(Clicks(), 3) << "every press clicks";
}

TEST_F(PreviewTest, LockedSongIsNotPreviewed) {
  menu->CellButtonMusicClicked(4);
  RunFor(5.1);
  const float accepted = menu->lastPlayAction;
  menu->CellButtonMusicClicked(2);
  EXPECT_EQ(Toast(), "Please unlock 'Coin Song' song to enjoying it.");
  EXPECT_FALSE(IsMenuSong(2));
  EXPECT_FLOAT_EQ(menu->lastPlayAction, accepted) << "a refused preview does not start the wait";
  // Accepted without another wait: 5.1 s have passed since song 4, and the refusal did not move
  // lastPlayAction.
  menu->CellButtonMusicClicked(1);
  EXPECT_TRUE(IsMenuSong(1));
}

TEST_F(PreviewTest, TheMenuSongAgainOnlyClicks) {
  menu->CellButtonMusicClicked(4);
  RunFor(5.1);
  const float accepted = menu->lastPlayAction;
  const int toasts = Toasts();
  // Empties the handle, so a new load would show up as a filled one.
  manager->playMusicRoutine.Reset();
  menu->CellButtonMusicClicked(4);
  EXPECT_EQ(Clicks(), 2);
  EXPECT_EQ(Toasts(), toasts);
  EXPECT_FLOAT_EQ(menu->lastPlayAction, accepted);
  EXPECT_FALSE(static_cast<bool>(manager->playMusicRoutine)) << "nothing is loaded again";
  EXPECT_TRUE(IsMenuSong(4));
}

TEST_F(PreviewTest, PlayMySongMusicButtonOnlyClicks) {
  menu->CellButtonMusicClicked(-1);
  EXPECT_EQ(Clicks(), 1);
  EXPECT_EQ(Toasts(), 0);
  // Still the starting value, so no preview was accepted and the next real one need not wait.
  EXPECT_FLOAT_EQ(menu->lastPlayAction, -5);
  for (auto& s : manager->userData.songList) EXPECT_FALSE(s->isMusicBackground) << s->code;
}

TEST_F(PreviewTest, TheCellsDiscSpinsAndTheHeaderNamesTheSong) {
  tovo::UISongView* mine = CellOf(4);
  tovo::UISongView* free = CellOf(1);
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(free, nullptr);
  free->CellButtonMusic_OnClick();
  // Gets past the wait, or the second press would be refused.
  RunFor(5.1);
  mine->CellButtonMusic_OnClick();
  EXPECT_TRUE(mine->isMusicPlaying) << "the pressed cell follows at once";
  ASSERT_NE(tovo::UIMainHeaderView::instance, nullptr);
  EXPECT_EQ(tovo::UIMainHeaderView::instance->songNameTxt->text(), "My Song");
  EXPECT_TRUE(free->isMusicPlaying) << "the others follow on their next frame";

  // A cell that was not pressed compares itself with its song once per frame, so the old disc
  // stops here.
  engine.Tick();
  EXPECT_FALSE(free->isMusicPlaying);
  // Read after the frame that stopped the disc, so any later turn would show as a difference.
  const float stopped = free->itemImgRect->transform()->localEulerAngles().z;
  RunFor(2.5);
  // 360 degrees in 5 s are 72 a second, so 2.5 s give 180, negative for clockwise. One frame is
  // 1.2 degrees, and the tolerance of 4 allows for about three.
  EXPECT_NEAR(mine->itemImgRect->transform()->localEulerAngles().z, -180.0f, 4.0f) << "a clockwise turn per 5 s";
  EXPECT_FLOAT_EQ(free->itemImgRect->transform()->localEulerAngles().z, stopped) << "a stopped disc stays put";
}

}  // namespace
}  // namespace menutest
