// A catalog name of the longest a record keeps, everywhere the game shows it: each place
// cuts it by its measured width with an ellipsis, and the record keeps the whole name.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "MenuFixture.h"
#include "data/TextBounds.h"
#include "platform/render/SdlRenderer.h"
#include "platform/render/Window.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "render/HeadlessWindow.h"
#include "ui/UIGameOver.h"
#include "ui/UIMainHeaderView.h"
#include "ui/UISongView.h"
#include "ui/UIToast.h"

namespace menutest {
namespace {

// One character on screen but three bytes in UTF-8, so the byte counts in this test take it as 3.
const std::string kEllipsis = "\xE2\x80\xA6";

bool EndsInEllipsis(const std::string& s) {
  // The length check must come first: for a shorter string the unsigned subtraction would wrap
  // round, and compare would throw for a start past the end.
  return s.size() >= kEllipsis.size() && s.compare(s.size() - kEllipsis.size(), kEllipsis.size(), kEllipsis) == 0;
}

// What a text draws, and whether it stays inside its box.
struct Drawn {
  std::string text;
  bool fits;
};

// Takes the same steps for each label: fit the font size to the box, ask for the text shown at
// that size, then measure that text. The size has to be the same in all three, or the width would
// belong to different glyphs. Half a pixel is allowed for rounding.
Drawn DrawnIn(engine::Renderer& renderer, engine::Text& t) {
  const engine::Rect box = t.rectTransform()->GetScreenRect();
  const float size = t.FittedSize(renderer, {box.width, box.height});
  const std::string& shown = t.ShownText(renderer, box.width, size);
  return {shown, renderer.MeasureText(shown, size, t.bold).x <= box.width + 0.5f};
}

class LongNameTest : public MenuFixture {};

TEST_F(LongNameTest, IsCutToItsRoomInTheListTheHeaderGameOverAndTheToast) {
  std::string name;
  while (name.size() < tovo::TextBounds::kNameChars) name += "Midnight Neon Drive ";
  // The phrase is 20 characters long, so the loop can overshoot; this trims the name to exactly
  // the limit.
  name.resize(tovo::TextBounds::kNameChars);
  std::unique_ptr<engine::Window> window(engine::OpenHeadlessWindow(540, 960));
  ASSERT_TRUE(window->ok());
  engine::Renderer& renderer = *window->renderer();

  // The cell takes the name through the record, the other two get it as plain text. So the last
  // check also shows that SetData left the record's name alone.
  auto song = std::make_shared<SongData>();
  song->code = "long";
  song->name = name;
  tovo::UISongView* cell = tovo::UISongView::Build(root->transform(), 120);
  cell->SetData(song);
  tovo::UIMainHeaderView* header = tovo::UIMainHeaderView::Build(root->transform(), 400);
  header->songNameTxt->SetText(name);
  tovo::UIGameOver* over = tovo::UIGameOver::Build(root);
  over->nameTxt->SetText(name);

  for (auto [where, text] : {std::pair{"list", cell->nameTxt}, std::pair{"header", header->songNameTxt},
                             std::pair{"game over", over->nameTxt}}) {
    SCOPED_TRACE(where);
    const Drawn drawn = DrawnIn(renderer, *text);
    EXPECT_TRUE(EndsInEllipsis(drawn.text)) << drawn.text;
    EXPECT_TRUE(drawn.fits);
    // More than 12 bytes, less 3 for the ellipsis, means that at least 10 bytes of the name itself
    // are shown.
    EXPECT_GT(drawn.text.size(), 12u) << "as much of the name as the room holds";
  }
  const std::string quoted = tovo::UIToast::Name(name);
  EXPECT_TRUE(EndsInEllipsis(quoted));
  EXPECT_LE(renderer.MeasureText(quoted, 32, false).x, 280.5f);
  EXPECT_EQ(tovo::UIToast::Name("Neon Drive"), "Neon Drive") << "a name with room is left whole";
  EXPECT_EQ(song->name, name) << "the record keeps the whole name";
}

}  // namespace
}  // namespace menutest
