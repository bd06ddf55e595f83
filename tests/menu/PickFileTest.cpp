/*
 * Hands file paths to the menu as the phone's file chooser would and checks the song that results:
 * its code, shortened name, id, place in the list and stored copy. Most tests call the menu's
 * handlers directly, and the last one sends the messages through the plugin host. An accepted file
 * goes into the profile at index 1, right below the row that opens the chooser, so older additions
 * move down by one each time.
 */
#include <gtest/gtest.h>

#include <string>

#include "MenuFixture.h"
#include "platform/ui/Text.h"

namespace menutest {
namespace {

class PickFileTest : public MenuFixture {
 protected:
  void SetUp() override { OpenMenu(); }
  size_t Count() const { return manager->userData.songList.size(); }
  // The index is not checked and has to be below Count(). The pointer is a copy, so the song stays
  // valid when later picks shift the list.
  std::shared_ptr<SongData> At(size_t i) const { return manager->userData.songList[i]; }
};

TEST_F(PickFileTest, PickedFileBecomesALocalSongRightAfterPlayMySong) {
  const std::string path = "/data/music/A_very_long_song_name_that_goes_on.mp3";
  menu->PickerHelper_OnPickCompleted(path);
  // The checks below read index 1, so the test stops here if nothing was added.
  ASSERT_EQ(Count(), 6u);
  auto song = At(1);
  EXPECT_EQ(song->code, "A_very_long_song_name_that_goes_on") << "the code keeps its underscores";
  // Folder and extension are dropped, underscores become spaces, and the rest is cut to 20
  // characters: "A very long song " is 17, and "nam" fills it up.
  EXPECT_EQ(song->name, "A very long song nam");
  EXPECT_EQ(song->detail, "From Local");
  EXPECT_EQ(song->urlAudio, path);
  EXPECT_TRUE(song->isLocal);
  EXPECT_EQ(song->unlockType, UnlockType::NONE);
  // The lowest id in the fixture's list is -1, and the new song gets one less.
  EXPECT_EQ(song->id, -2) << "below every id in the list, where no catalog id reaches";
  EXPECT_EQ(Toast(), "'A very long song nam' has been added.");
  EXPECT_EQ(CountLog("OnPickerCompleted " + path), 1);

  auto saved = Saved();
  ASSERT_EQ(saved.songList.size(), 6u);
  EXPECT_EQ(saved.songList[1]->code, song->code);
  EXPECT_EQ(menu->data.size(), 6u) << "the list shows the new row";
  // The row's cell is looked at only after a frame has passed.
  engine.Tick();
  ASSERT_NE(CellOf(1), nullptr);
  EXPECT_EQ(CellOf(1)->nameTxt->text(), "A very long song nam");
}

TEST_F(PickFileTest, TheSameFileTwiceIsAddedOnceAndTheListShowsIt) {
  menu->PickerHelper_OnPickCompleted("/data/music/tune.mp3");
  // Folder and extension differ, but both paths reduce to the code "tune", which is what is
  // compared. So the five songs grow by one only.
  menu->PickerHelper_OnPickCompleted("/other/folder/tune.ogg");
  EXPECT_EQ(Count(), 6u) << "the same name counts as the same file";
  EXPECT_EQ(Toast(), "'tune' is already in your songs.");

  // An empty path adds nothing.
  menu->PickerHelper_OnPickCompleted("");
  EXPECT_EQ(Count(), 6u);
}

TEST_F(PickFileTest, PickingAListedSongAgainScrollsToItsRow) {
  // Each pick goes in at index 1 and pushes the earlier ones down, so after 15 picks song0 has
  // moved from 1 to 15 and the list holds 5 + 15 songs.
  for (int i = 0; i < 15; ++i) menu->PickerHelper_OnPickCompleted("/m/song" + std::to_string(i) + ".mp3");
  engine.Tick();
  // song0 came first, so it is now the last of the added songs, far below the screen.
  size_t row = 0;
  for (size_t i = 0; i < Count(); ++i) {
    if (At(i)->code == "song0") row = i;
  }
  ASSERT_EQ(row, 15u);
  // The list has cells only for rows near the view, so null here means the row is not on screen
  // yet.
  EXPECT_EQ(CellOf(static_cast<int>(row)), nullptr) << "out of view at first";

  menu->PickerHelper_OnPickCompleted("/m/song0.mp3");
  EXPECT_EQ(Count(), 20u);
  EXPECT_EQ(Toast(), "'song0' is already in your songs.");
  // Leaves time for the scroll to reach the row.
  RunFor(1.0);
  tovo::UISongView* cell = CellOf(static_cast<int>(row));
  ASSERT_NE(cell, nullptr) << "scrolled into view";
  EXPECT_EQ(cell->nameTxt->text(), "song0");
}

TEST_F(PickFileTest, AddedSongsHaveIdsOfTheirOwnAndTheNewestComesFirst) {
  menu->PickerHelper_OnPickCompleted("/m/first.mp3");
  menu->PickerHelper_OnPickCompleted("/m/second.mp3");
  ASSERT_EQ(Count(), 7u);
  EXPECT_EQ(At(1)->code, "second");
  EXPECT_EQ(At(2)->code, "first");
  EXPECT_NE(At(1)->id, At(2)->id);
  // Compares every pair once, including the row with id -1, whose id an added song must not take.
  for (size_t i = 0; i < Count(); ++i) {
    for (size_t j = i + 1; j < Count(); ++j) EXPECT_NE(At(i)->id, At(j)->id) << At(i)->code << " " << At(j)->code;
  }

  // The buttons now find each song by its own id.
  menu->CellButtonPlayClicked(At(2)->id);
  // If the two added songs shared an id, the lookup could find the newer one at index 1 instead.
  EXPECT_EQ(UIManager::CurrentSong(), At(2));
}

TEST_F(PickFileTest, EachAddedSongGetsAnIdBelowAllOthers) {
  // With -1 as the only id, the next ones are easy to follow: -2, then -3.
  manager->userData.songList = {Song(-1, "select_file", "Play My Song")};
  menu->PickerHelper_OnPickCompleted("/m/only.mp3");
  ASSERT_EQ(Count(), 2u);
  EXPECT_EQ(At(1)->id, -2);
  menu->PickerHelper_OnPickCompleted("/m/next.mp3");
  ASSERT_EQ(Count(), 3u);
  EXPECT_EQ(At(1)->id, -3);
}

TEST_F(PickFileTest, LongNamesAreCutBetweenCharacters) {
  // More than 20 characters of three bytes each: a byte cut could leave half of one.
  const std::string name = "日本語の歌とても長いタイトルですほんとうに";
  menu->PickerHelper_OnPickCompleted("/m/" + name + ".mp3");
  ASSERT_EQ(Count(), 6u);
  EXPECT_EQ(At(1)->name, name.substr(0, 20 * 3));
  // Half a character would not be valid text for the stored JSON, and Saved gives a default
  // profile when reading fails, so six songs mean the round trip worked.
  EXPECT_EQ(Saved().songList.size(), 6u) << "the profile still saves";
}

TEST_F(PickFileTest, PickerResultsArriveThroughThePickerObject) {
  engine::PluginHost::SendMessage("PickerHelper", "OnPickerComplete", "/m/from_phone.mp3");
  engine::PluginHost::SendMessage("PickerHelper", "OnPickerFailure", "cancelled");
  // Messages wait in the host until they are pumped, and both are delivered here in order, so the
  // toast is that of the failure. The first argument of SendMessage is the name of the scene
  // object.
  engine::PluginHost::PumpMessages();
  EXPECT_EQ(At(1)->code, "from_phone");
  EXPECT_EQ(Toast(), "File Picker is failed!");
  EXPECT_EQ(CountLog("PickerHelper_OnPickFailed cancelled"), 1);
}

}  // namespace
}  // namespace menutest
