/*
 * Draws a UI text, shrunk or cut to its rectangle when asked. Draw settles the font size first
 * (FittedSize), then the string for that size (ShownText, through CutToWidth), and scales to the
 * canvas only when handing both to the renderer. Size and string are each cached under the text
 * version and the inputs they came from, so an unchanged text is not measured again every frame.
 */
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Text::SetText(std::string_view s) {
  // Setting the same text again leaves the version alone, so both caches stay valid.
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
  // A minimum above fontSize must not enlarge the text: fontSize 8 with minFontSize 10 gives a
  // floor of 8.
  const float floor = std::min(minFontSize, fontSize);
  Vector2 m = renderer.MeasureText(text_, size, bold);
  if ((m.x > box.x || m.y > box.y) && m.x > 0 && m.y > 0) {
    // Text grows about linearly with the font size; a few whole steps mend rounding.
    float factor = std::min(box.x / m.x, box.y / m.y);
    // Size 28 measuring 400 wide in a box of 300 gives a factor of 0.75 and size 21. The floor
    // wins over the fit, so the text may still overflow at its smallest size.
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

namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026

// Characters of a UTF-8 text, and the byte where a given one starts.
size_t CharCount(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

size_t ByteOfChar(std::string_view s, size_t chars) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (n == chars) return i;
      ++n;
    }
  }
  return s.size();
}

}  // namespace

std::string Text::CutToWidth(Renderer& renderer, std::string_view text, float width, float size, bool bold) {
  if (text.empty() || renderer.MeasureText(text, size, bold).x <= width) return std::string(text);
  // The longest beginning that fits with the ellipsis after it, found by halving.
  std::string candidate;
  size_t lo = 0, hi = CharCount(text);
  while (lo < hi) {
    // Rounded up so that lo = mid always advances: with lo 0 and hi 1, rounding down would give 0
    // and loop forever.
    const size_t mid = (lo + hi + 1) / 2;
    candidate.assign(text.substr(0, ByteOfChar(text, mid)));
    candidate += kEllipsis;
    if (renderer.MeasureText(candidate, size, bold).x <= width) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  // If nothing fits, lo is 0 and the ellipsis stands alone, even when it is itself wider than the
  // box.
  std::string cut(text.substr(0, ByteOfChar(text, lo)));
  while (!cut.empty() && cut.back() == ' ') cut.pop_back();
  cut += kEllipsis;
  return cut;
}

const std::string& Text::ShownText(Renderer& renderer, float boxWidth, float size) {
  if (!ellipsis || text_.empty()) return text_;
  if (shownVersion_ == version_ && shownWidth_ == boxWidth && shownSize_ == size && shownBold_ == bold) return shown_;
  shownVersion_ = version_;
  shownWidth_ = boxWidth;
  shownSize_ = size;
  shownBold_ = bold;
  shown_ = CutToWidth(renderer, text_, boxWidth, size, bold);
  return shown_;
}

void Text::Draw(Renderer& renderer, const UIDrawArgs& args) {
  if (text_.empty()) return;
  Color c = Final(color(), args);
  if (c.a <= 0) return;
  ScreenBox box = ToScreenBox(args.toCanvas, args.rect, args.canvasHeight);
  const float fitted = FittedSize(renderer, args.rect.size());
  float size = fitted * args.toCanvas.ScaleY();
  if (size <= 0) return;
  // Measured in canvas pixels, as the box is.
  const std::string& shown = ShownText(renderer, args.rect.width, fitted);
  if (outlineWidth > 0) {
    // The same glyphs in the rim's colour, shifted round the eight points of the compass.
    Color rim = outlineColor;
    // The rim fades together with the text.
    rim.a *= c.a;
    const float d = outlineWidth * args.toCanvas.ScaleY();
    // 0.7071 is about 1/√2, which keeps the diagonal copies as far out as the straight ones.
    const float diagonal = d * 0.7071f;
    const float offsets[8][2] = {{d, 0}, {-d, 0}, {0, d}, {0, -d}, {diagonal, diagonal}, {-diagonal, diagonal},
                                 {diagonal, -diagonal}, {-diagonal, -diagonal}};
    for (const auto& o : offsets) {
      renderer.DrawText(shown, box.x + o[0], box.y + o[1], box.w, box.h, size, rim, alignment, bold);
    }
  }
  renderer.DrawText(shown, box.x, box.y, box.w, box.h, size, c, alignment, bold);
}

}  // namespace engine
