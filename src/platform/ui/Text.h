#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/render/Renderer.h"
#include "platform/ui/Graphic.h"

namespace engine {

// A line (or box) of text in the element's rectangle. Unlike images, texts do not catch
// pointer events unless asked to: a label over the touch panel must not swallow touches.
class Text : public Graphic {
 public:
  Text() { raycastTarget = false; }

  const std::string& text() const { return text_; }
  void SetText(std::string_view s);

  float fontSize = 28;  // canvas pixels
  TextAlign alignment = TextAlign::Center;
  bool bold = false;
  // Shrinks the font (down to minFontSize) until the text fits its rectangle.
  bool bestFit = false;
  float minFontSize = 10;

  void Draw(Renderer& renderer, const UIDrawArgs& args) override;

  // The font size the text is drawn at in a box of the given size (canvas pixels,
  // before any scale), measured again only when the text, box or settings change.
  float FittedSize(Renderer& renderer, Vector2 box);

 private:
  std::string text_;
  uint64_t version_ = 0;
  uint64_t fitVersion_ = UINT64_MAX;
  Vector2 fitBox_{};
  float fitFrom_ = 0, fitMin_ = 0, fitSize_ = 0;
  bool fitBold_ = false;
};

}  // namespace engine
