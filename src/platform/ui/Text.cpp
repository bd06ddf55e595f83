/*
 * Draws a string in its element's box, optionally at a reduced font size. The fitted size is
 * cached with the inputs it came from, and a version number stands in for comparing the text.
 */
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Text::SetText(std::string_view s) {
  // Setting the same text each frame keeps the cached fit.
  if (s == text_) return;
  text_.assign(s);
  ++version_;
}

float Text::FittedSize(Renderer& renderer, Vector2 box) {
  if (!bestFit || text_.empty()) return fontSize;
  if (fitVersion_ == version_ && fitBox_ == box && fitFrom_ == fontSize && fitMin_ == minFontSize &&
      fitBold_ == bold) {
    return fitSize_;
  }
  float size = fontSize;
  // A fontSize below minFontSize is its own floor, so fitting never enlarges text.
  const float floor = std::min(minFontSize, fontSize);
  Vector2 m = renderer.MeasureText(text_, size, bold);
  if ((m.x > box.x || m.y > box.y) && m.x > 0 && m.y > 0) {
    // Text grows about linearly with the font size; a few whole steps mend rounding.
    float factor = std::min(box.x / m.x, box.y / m.y);
    // Text 300 wide at size 28 in a box 200 wide gives 18.67, so 18. At the floor it may still
    // overflow.
    size = std::max(floor, std::floor(size * factor));
    for (int i = 0; i < 8 && size > floor; ++i) {
      m = renderer.MeasureText(text_, size, bold);
      if (m.x <= box.x && m.y <= box.y) break;
      size = std::max(floor, size - 1);
    }
  }
  fitVersion_ = version_;
  fitBox_ = box;
  fitFrom_ = fontSize;
  fitMin_ = minFontSize;
  fitBold_ = bold;
  fitSize_ = size;
  return size;
}

void Text::Draw(Renderer& renderer, const UIDrawArgs& args) {
  if (text_.empty()) return;
  Color c = Final(color(), args);
  if (c.a <= 0) return;
  ScreenBox box = ToScreenBox(args.toCanvas, args.rect, args.canvasHeight);
  // Fitting uses the unscaled box, so a scale animation does not trigger measuring.
  float size = FittedSize(renderer, args.rect.size()) * args.toCanvas.ScaleY();
  if (size <= 0) return;
  renderer.DrawText(text_, box.x, box.y, box.w, box.h, size, c, alignment, bold);
}

}  // namespace engine
