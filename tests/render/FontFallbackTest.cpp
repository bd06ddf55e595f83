/*
 * Checks that FontSet finds a face for each character of song names in many scripts, and that
 * mixed text is drawn with a fallback face only when needed. The first test splits names into code
 * points and asks for their faces; the second renders text and inspects the size and pixels of the
 * surfaces.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <string>

#include "platform/render/FontSet.h"

using engine::FontSet;

namespace {

// Every character of `text`, each as UTF-8 and its code point.
std::vector<std::pair<std::string, uint32_t>> Characters(const std::string& text) {
  // The lead byte alone decides the length, so the text must be valid UTF-8. For U+65E5, bytes E6
  // 97 A5, the lead gives 6, then 6 << 6 | 0x17 is 0x197, and 0x197 << 6 | 0x25 is 0x65E5.
  std::vector<std::pair<std::string, uint32_t>> out;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    out.emplace_back(text.substr(i, len), cp);
    i += len;
  }
  return out;
}

// Song names in any script find a face that has their characters, so they draw as
// text, not as boxes.
TEST(FontFallbackTest, NamesInEveryScriptFindAFace) {
  FontSet fonts;
  ASSERT_TRUE(fonts.ok());
  const char* names[] = {
      "\u65E5\u672C\u306E\u6B4C",               // Japanese
      "\u4E2D\u6587\u6B4C\u66F2",               // Chinese
      "\uD55C\uAD6D \uB178\uB798",              // Korean
      "\u0623\u063A\u0646\u064A\u0629",         // Arabic
      "\u041F\u0435\u0441\u043D\u044F",         // Cyrillic
      "\u05E9\u05D9\u05E8",                     // Hebrew
      "\u0917\u093E\u0928\u093E",               // Devanagari
      "\U0001F60E \U0001F381 \U0001F3B5",       // emoji
  };
  for (const char* name : names) {
    for (const auto& [text, cp] : Characters(name)) {
      if (cp == ' ') continue;
      TTF_Font* face = fonts.FaceFor(cp, false, 32);
      ASSERT_NE(face, nullptr);
      // A face being returned is not enough; it must really contain the glyph.
      EXPECT_TRUE(TTF_GlyphIsProvided32(face, cp)) << name << ": U+" << std::hex << cp << " has no face";
    }
  }
}

TEST(FontFallbackTest, OnlyTextTheGameFaceLacksTakesTheFallbackWay) {
  FontSet fonts;
  ASSERT_TRUE(fonts.ok());
  // Null here means that no fallback is needed, not that rendering failed.
  EXPECT_EQ(fonts.RenderWithFallback("Neon Drive 123", false, 32, 0), nullptr) << "the usual way";
  SDL_Surface* mixed = fonts.RenderWithFallback("Tokyo \u6771\u4EAC", true, 32, 0);
  ASSERT_NE(mixed, nullptr);
  // Rendered with the same flag and size, so its width marks where the fallback part of `mixed`
  // begins.
  SDL_Surface* latin = TTF_RenderUTF8_Blended(fonts.Get(true, 32), "Tokyo ", SDL_Color{255, 255, 255, 255});
  ASSERT_NE(latin, nullptr);
  EXPECT_GT(mixed->w, latin->w + 32) << "two wide characters follow the Latin part";
  // Ink in the part drawn by the fallback face.
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(mixed, SDL_PIXELFORMAT_ARGB8888, 0);
  int ink = 0;
  for (int y = 0; y < argb->h; ++y) {
    // Rows are `pitch` bytes apart, which may be more than four times the width, so the step is
    // made in bytes before the cast.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
    // Alpha is the top byte in ARGB8888; starting at the Latin width keeps the Latin letters out
    // of the count.
    for (int x = latin->w; x < argb->w; ++x) ink += (row[x] >> 24) > 128;
  }
  EXPECT_GT(ink, 100);
  // Two lines stay two lines.
  SDL_Surface* two = fonts.RenderWithFallback("\u6771\u4EAC\n\u5927\u962A", false, 32, 0);
  ASSERT_NE(two, nullptr);
  // More than one and a half times the height of a single line proves that the newline was kept.
  EXPECT_GT(two->h, mixed->h * 3 / 2);
  SDL_FreeSurface(two);
  SDL_FreeSurface(argb);
  SDL_FreeSurface(latin);
  SDL_FreeSurface(mixed);
}

}  // namespace
