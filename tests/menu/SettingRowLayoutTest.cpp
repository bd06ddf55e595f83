// The settings rows at the window sizes the game is played at: caption and value are
// measured as the renderer draws them, and never run into each other.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "MenuFixture.h"
#include "platform/render/SdlRenderer.h"
#include "platform/render/Window.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIImage.h"
#include "render/HeadlessWindow.h"
#include "ui/UISettingView.h"

namespace menutest {
namespace {

struct Span {
  float left, right;
};

// Where the glyphs of a one-line text fall across its box, in canvas pixels.
Span DrawnSpan(engine::Renderer& renderer, engine::Text& text) {
  const engine::Rect box = text.rectTransform()->GetScreenRect();
  const float size = text.FittedSize(renderer, {box.width, box.height});
  const float width = renderer.MeasureText(text.ShownText(renderer, box.width, size), size, text.bold).x;
  switch (text.alignment) {
    case engine::TextAlign::Left: return {box.x, box.x + width};
    case engine::TextAlign::Right: return {box.x + box.width - width, box.x + box.width};
    default: return {box.x + (box.width - width) / 2, box.x + (box.width + width) / 2};
  }
}

class SettingRowLayoutTest : public MenuFixture {};

TEST_F(SettingRowLayoutTest, CaptionAndValueNeverOverlapAtEitherWindowSize) {
  struct Row {
    const char* caption;
    const char* value;
  };
  // The rows as the game fills them, the widest values each can take, and a caption
  // longer than any the screen has.
  const Row rows[] = {
      {"SOUND", "OFF"},
      {"LANGUAGE", "ENGLISH"},
      {"Own songs", "Steady tempo"},
      {"Audio offset", "AUTO 11 ms"},
      {"Audio offset", "AUTO 1000 ms"},
      {"REMINDERS", "OFF"},
      {"RATE", ""},
      {"NOTIFICATIONS AND REMINDERS OF FREE COINS", "OFF"},
  };
  const struct {
    int width, height;
  } sizes[] = {{540, 960}, {720, 1280}};
  for (const auto& size : sizes) {
    std::unique_ptr<engine::Window> window(engine::OpenHeadlessWindow(size.width, size.height));
    ASSERT_TRUE(window->ok());
    engine::Renderer& renderer = *window->renderer();
    for (const Row& r : rows) {
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " " + r.caption + " / " + r.value);
      tovo::UISettingView* row = tovo::UISettingView::Build(root->transform(), 100);
      tovo::SettingData data{1, r.caption};
      row->SetData(&data);
      row->detailTxt->SetText(r.value);
      row->Layout();

      const engine::Rect frame = row->panelImage->rectTransform()->GetScreenRect();
      const Span caption = DrawnSpan(renderer, *row->nameTxt);
      EXPECT_LE(caption.right, row->nameTxt->rectTransform()->GetScreenRect().x +
                                   row->nameTxt->rectTransform()->GetScreenRect().width + 0.5f)
          << "the caption stays in its box";
      if (*r.value) {
        const Span value = DrawnSpan(renderer, *row->detailTxt);
        EXPECT_LE(caption.right + 8, value.left) << "caption ends at " << caption.right << ", value starts at "
                                                 << value.left;
        EXPECT_LE(value.right, frame.x + frame.width) << "the value stays on the row";
        const engine::Rect box = row->detailTxt->rectTransform()->GetScreenRect();
        const float fitted = row->detailTxt->FittedSize(renderer, {box.width, box.height});
        EXPECT_EQ(row->detailTxt->ShownText(renderer, box.width, fitted), r.value) << "a value is shown whole";
      } else {
        EXPECT_LE(caption.right, frame.x + frame.width);
      }
      row->gameObject()->SetActive(false);
    }
  }
}

}  // namespace
}  // namespace menutest
