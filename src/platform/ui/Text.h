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
  // One line that never runs past its rectangle: after any best fit, a text still too
  // wide is cut by its measured width and ends in an ellipsis ("…"). text() stays whole.
  bool ellipsis = false;
  // A dark rim around the glyphs, `outlineWidth` canvas pixels wide, so the text reads
  // over any picture behind it (0: none).
  float outlineWidth = 0;
  Color outlineColor{0, 0, 0, 0.8f};

  void Draw(Renderer& renderer, const UIDrawArgs& args) override;

  // The font size the text is drawn at in a box of the given size (canvas pixels,
  // before any scale), measured again only when the text, box or settings change.
  float FittedSize(Renderer& renderer, Vector2 box);
  // What is drawn in a box of that width at that size: the text, or with `ellipsis` its
  // longest beginning that fits followed by "…". Measured again only on a change.
  const std::string& ShownText(Renderer& renderer, float boxWidth, float size);
  // `text` as it fits in `width` at `size`: whole, or its longest beginning that fits
  // followed by "…" (never cut inside a character).
  static std::string CutToWidth(Renderer& renderer, std::string_view text, float width, float size, bool bold);

 private:
  std::string text_;
  uint64_t version_ = 0;
  uint64_t fitVersion_ = UINT64_MAX;
  Vector2 fitBox_{};
  float fitFrom_ = 0, fitMin_ = 0, fitSize_ = 0;
  bool fitBold_ = false;
  std::string shown_;
  uint64_t shownVersion_ = UINT64_MAX;
  float shownWidth_ = 0, shownSize_ = 0;
  bool shownBold_ = false;
};

}  // namespace engine
