#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>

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

// Whether fontconfig knows an installed face with `cp`; with `colour`, a colour face.
bool SomeFaceHas(uint32_t cp, bool colour = false) {
  if (!FcInit()) return false;
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* chars = FcCharSetCreate();
  FcCharSetAddChar(chars, cp);
  FcPatternAddCharSet(pattern, FC_CHARSET, chars);
  if (colour) FcPatternAddBool(pattern, FC_COLOR, FcTrue);
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
  FcFontSet* found = FcFontList(nullptr, pattern, objects);
  const bool any = found && found->nfont > 0;
  if (found) FcFontSetDestroy(found);
  FcObjectSetDestroy(objects);
  FcCharSetDestroy(chars);
  FcPatternDestroy(pattern);
  return any;
}

int InkColumns(SDL_Surface* s, int fromX, int toX) {
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  int columns = 0;
  for (int x = std::max(fromX, 0); x < std::min(toX, argb->w); ++x) {
    for (int y = 0; y < argb->h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
      if ((row[x] >> 24) > 128) {
        ++columns;
        break;
      }
    }
  }
  SDL_FreeSurface(argb);
  return columns;
}

// Song names in any script find a face that has their characters, wherever fontconfig
// knows one, so they draw as text, not as boxes; in both weights.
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
  for (bool bold : {false, true}) {
    for (const char* name : names) {
      for (const auto& [text, cp] : Characters(name)) {
        if (cp == ' ') continue;
        TTF_Font* face = fonts.FaceFor(cp, bold, 32);
        ASSERT_NE(face, nullptr);
        if (SomeFaceHas(cp)) {
          EXPECT_TRUE(TTF_GlyphIsProvided32(face, cp)) << name << ": U+" << std::hex << cp << " has no face";
        } else {
          EXPECT_EQ(face, fonts.Get(bold, 32)) << "no face has U+" << std::hex << cp << ": the game face's box";
        }
      }
    }
  }
}

// A character that no installed face has draws as the missing-glyph box; the rest of its
// line still draws.
TEST(FontFallbackTest, ACharacterNoFaceHasDrawsABoxAndKeepsItsLine) {
  const uint32_t nobody = 0x10FFFD;  // the last private-use character: no font claims it
  ASSERT_FALSE(SomeFaceHas(nobody));
  FontSet fonts;
  ASSERT_TRUE(fonts.ok());
  EXPECT_EQ(fonts.FaceFor(nobody, false, 32), fonts.Get(false, 32));
  EXPECT_TRUE(fonts.FallbackPathFor(nobody, false).empty());
  SDL_Surface* line = fonts.RenderWithFallback("Neon \U0010FFFD Drive", false, 32, -1);
  ASSERT_NE(line, nullptr) << "the game face lacks the character";
  SDL_Surface* neon = TTF_RenderUTF8_Blended(fonts.Get(false, 32), "Neon ", SDL_Color{255, 255, 255, 255});
  ASSERT_NE(neon, nullptr);
  EXPECT_GT(InkColumns(line, 0, neon->w), 20) << "Neon";
  EXPECT_GT(InkColumns(line, neon->w, line->w), 40) << "the box and Drive";
  SDL_FreeSurface(neon);
  SDL_FreeSurface(line);
}

// Where a colour emoji face is installed, emoji draw in its colours, not as white ink.
TEST(FontFallbackTest, EmojiKeepTheirColoursWhereAColourFaceIsInstalled) {
  const uint32_t sunglasses = 0x1F60E;
  if (!SomeFaceHas(sunglasses, true)) GTEST_SKIP() << "no colour emoji face installed";
  FontSet fonts;
  ASSERT_TRUE(fonts.ok());
  SDL_Surface* s = fonts.RenderWithFallback("\U0001F60E", false, 32, 0);
  ASSERT_NE(s, nullptr);
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  int coloured = 0;
  for (int y = 0; y < argb->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) + y * argb->pitch);
    for (int x = 0; x < argb->w; ++x) {
      const uint32_t p = row[x];
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      coloured += (p >> 24) > 128 && (std::abs(r - g) > 40 || std::abs(g - b) > 40);
    }
  }
  EXPECT_GT(coloured, 50) << "from " << fonts.FallbackPathFor(sunglasses, false);
  SDL_FreeSurface(argb);
  SDL_FreeSurface(s);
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

namespace {

// TOVO_FONT comes before what fontconfig finds; a file that does not open is named in the
// log, and the text draws with the face fontconfig finds instead of not at all.
TEST(FontFallbackTest, TovoFontComesFirst) {
  const char* before = std::getenv("TOVO_FONT");
  const std::string saved = before ? before : "";
  std::string dejavu;
  {
    FontSet usual;
    ASSERT_TRUE(usual.ok());
    dejavu = usual.FallbackPathFor(0x0416, false);  // a Cyrillic letter: a face other than the game's own
  }
  if (dejavu.empty()) GTEST_SKIP() << "no face with Cyrillic letters installed";
  setenv("TOVO_FONT", dejavu.c_str(), 1);
  {
    FontSet forced;
    EXPECT_TRUE(forced.ok());
    EXPECT_EQ(forced.regularPath(), dejavu);
    EXPECT_EQ(forced.boldPath(), dejavu);
  }
  setenv("TOVO_FONT", "/nonexistent/face.ttf", 1);
  {
    FontSet missing;
    EXPECT_TRUE(missing.ok());
    EXPECT_NE(missing.regularPath(), "/nonexistent/face.ttf");
    EXPECT_NE(missing.Get(false, 32), nullptr);
  }
  if (before) {
    setenv("TOVO_FONT", saved.c_str(), 1);
  } else {
    unsetenv("TOVO_FONT");
  }
}

}  // namespace
