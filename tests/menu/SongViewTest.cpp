/*
 * Checks how one song cell turns a song's data into a frame, an icon, texts and panels, and how it
 * reacts to later changes. A test binds a song with SetData and then reads the cell's widgets
 * back. Changes made to a song that is already bound are picked up on the next engine tick without
 * a new SetData, so the tests edit the fixture's rows directly and then tick.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MenuFixture.h"
#include "gameplay/SpriteManager.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"

namespace menutest {
namespace {

// A song cell on its own, with named (empty) sprites so its choices can be read back.
class SongViewTest : public MenuFixture {
 protected:
  SongViewTest() {
    auto* sprites = engine.scene().Create("SpriteManager")->AddComponent<tovo::SpriteManager>();
    std::vector<engine::SpritePtr> named;
    for (const char* n : {"Khung_Blue", "Khung_Green", "Khung_Orange", "Khung_Purple", "Disc", "Diamond", "video",
                          "Music Item", "Language Item", "Star-yellow", "Star-black"}) {
      auto s = std::make_shared<engine::Sprite>();
      s->name = n;
      named.push_back(s);
    }
    sprites->SetContent({}, named);
    cell = tovo::UISongView::Build(root->transform(), 120);
  }
  // A missing image and an image without a sprite give the same placeholder text, so a failed
  // lookup shows up as a readable mismatch and not as a null dereference.
  static std::string NameOf(const engine::UIImage* img) {
    return img && img->sprite() ? img->sprite()->name : std::string("<none>");
  }
  // Degrees around z. The spin test relies on this running past a full turn without wrapping.
  float Spin() const { return cell->itemImgRect->transform()->localEulerAngles().z; }

  tovo::UISongView* cell = nullptr;
};

TEST_F(SongViewTest, EachKindOfSongHasItsLook) {
  struct Case {
    std::shared_ptr<SongData> song;
    const char* frame;
    const char* icon;
    engine::Vector2 position, size;  // for an 80-pixel cell
    const char* price;
    bool panels;
  };
  auto localAdvert = Local(7, "local_ad", "Local");
  localAdvert->unlockType = UnlockType::ADS;  // a local song never shows a lock
  const Case cases[] = {
      {Row(-1), "Khung_Orange", "Language Item", {0, 0}, {35, 35}, "", false},
      {Row(4), "Khung_Green", "Music Item", {0, 0}, {35, 35}, "", true},
      {localAdvert, "Khung_Green", "Music Item", {0, 0}, {35, 35}, "", true},
      {Row(3), "Khung_Orange", "video", {0, 8}, {35, 25}, "AD", false},
      {Row(2), "Khung_Blue", "Diamond", {0, 8}, {25, 25}, "100", false},
      {Row(1), "Khung_Purple", "Disc", {0, 0}, {50, 50}, "", true},
  };
  // The table is for an 80-pixel cell and the fixture builds one of 120, so everything grows by
  // 1.5: the video icon's size {35, 25} becomes {52.5, 37.5} and its offset {0, 8} becomes {0,
  // 12}.
  const float scale = 120.0f / 80.0f;
  // One cell serves all the cases, so it must also clear what the song before left behind, such as
  // the price "100" before the disc row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.song->code);
    c.song->bestScore = 42;
    cell->SetData(c.song);
    EXPECT_EQ(NameOf(cell->panelImage), c.frame);
    EXPECT_EQ(NameOf(cell->itemImg), c.icon);
    EXPECT_EQ(cell->itemImgRect->anchoredPosition(), c.position * scale);
    EXPECT_EQ(cell->itemImgRect->sizeDelta(), c.size * scale);
    EXPECT_EQ(cell->moneyTxt->text(), c.price);
    EXPECT_EQ(cell->nameTxt->text(), c.song->name);
    EXPECT_EQ(cell->scoreTxt->text(), "42");
    EXPECT_EQ(cell->scorePanel->activeSelf(), c.panels);
    EXPECT_EQ(cell->starPanel->activeSelf(), c.panels);
    // isLock follows unlockType alone, so it is true for the local advert song even though that
    // song has the unlocked look.
    EXPECT_EQ(cell->isLock, c.song->unlockType != UnlockType::NONE);
  }
}

TEST_F(SongViewTest, StarsFillFromTheLeft) {
  const char* yellow = "Star-yellow";
  const char* black = "Star-black";
  const std::vector<std::vector<const char*>> expected = {
      {black, black, black}, {yellow, black, black}, {yellow, yellow, black}, {yellow, yellow, yellow}};
  ASSERT_EQ(cell->starImages.size(), 3u);
  // The star count is also the index into expected: 2 stars give yellow, yellow, black.
  for (int stars = 0; stars <= 3; ++stars) {
    Row(1)->star = stars;
    cell->SetData(Row(1));
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(NameOf(cell->starImages[i]), expected[static_cast<size_t>(stars)][i]);
  }
}

TEST_F(SongViewTest, SongUnlockedWhileShownTurnsIntoADisc) {
  cell->SetData(Row(2));
  engine.Tick();
  EXPECT_EQ(NameOf(cell->panelImage), "Khung_Blue");
  // Only the song changes here; the cell has to notice by itself on the next tick.
  Row(2)->unlockType = UnlockType::NONE;
  engine.Tick();
  EXPECT_FALSE(cell->isLock);
  EXPECT_EQ(NameOf(cell->panelImage), "Khung_Purple");
  EXPECT_EQ(NameOf(cell->itemImg), "Disc");
  EXPECT_EQ(cell->itemImgRect->sizeDelta(), (engine::Vector2{75, 75}));
  EXPECT_EQ(cell->moneyTxt->text(), "");
}

TEST_F(SongViewTest, MenuSongDiscTurnsOnAndOnAndStopsWhereItIs) {
  cell->SetData(Row(1));
  Row(1)->isMusicBackground = true;
  engine.Tick();
  EXPECT_TRUE(cell->isMusicPlaying);
  // -540 degrees in 7.5 seconds is 72 degrees a second, or one turn in 5 seconds. The tolerance of
  // 4 degrees allows for about 0.055 seconds of frame timing.
  RunFor(7.5);
  EXPECT_NEAR(Spin(), -540.0f, 4.0f) << "past one full turn, without jumping back";
  Row(1)->isMusicBackground = false;
  engine.Tick();
  const float stopped = Spin();
  RunFor(1);
  EXPECT_FLOAT_EQ(Spin(), stopped);

  cell->SetData(Row(1));
  EXPECT_FLOAT_EQ(Spin(), 0) << "a rebound cell starts upright";
}

// The playing flag follows the song even while it is locked; only the turning is held back, so the
// two are checked apart.
TEST_F(SongViewTest, LockedMenuSongDoesNotSpin) {
  cell->SetData(Row(2));
  Row(2)->isMusicBackground = true;
  engine.Tick();
  EXPECT_TRUE(cell->isMusicPlaying);
  RunFor(1);
  EXPECT_FLOAT_EQ(Spin(), 0);
}

TEST_F(SongViewTest, ButtonsReportTheSongsId) {
  std::vector<std::string> calls;
  cell->cellButtonMusicClicked = [&](int id) { calls.push_back("music " + std::to_string(id)); };
  cell->cellButtonPlayClicked = [&](int id) { calls.push_back("play " + std::to_string(id)); };
  cell->SetData(Row(3));
  cell->CellButtonMusic_OnClick();
  cell->CellButtonPlay_OnClick();
  // Without a song there is no id to report, so the second play click must add nothing to the
  // journal.
  cell->SetData(nullptr);
  cell->CellButtonPlay_OnClick();
  EXPECT_EQ(calls, (std::vector<std::string>{"music 3", "play 3"}));
}

}  // namespace
}  // namespace menutest
