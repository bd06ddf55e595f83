/*
 * Gives callers without a window usable sizes and a screenshot that reports failure.
 */
#include "platform/render/NullRenderer.h"

#include "platform/engine/Log.h"

namespace engine {

std::shared_ptr<Texture> NullRenderer::CreateTexture(const Image& image) {
  return std::make_shared<Texture>(image.width(), image.height());
}

// Estimates one line: "abc" at size 20 gives 33 by 25. A newline counts as a glyph and adds no
// height.
Vector2 NullRenderer::MeasureText(std::string_view text, float size, bool bold) {
  size_t glyphs = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++glyphs;  // count UTF-8 lead bytes only
  }
  return {static_cast<float>(glyphs) * size * (bold ? 0.58f : 0.55f), size * 1.25f};
}

bool NullRenderer::SaveScreenshot(const std::string& path) {
  Log::Format("Screenshot not written (no window): {}", path);
  return false;
}

}  // namespace engine
