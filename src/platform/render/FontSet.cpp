/*
 * Picks a face for each character and, where the game's own face falls short, builds the text
 * surface from several faces. The constructor opens the game's faces, and Get sizes one of them
 * before use. RenderWithFallback splits text into runs through FaceFor, which goes to FallbackFor
 * and, when the caches cannot answer, to Find. Fallback faces stay open in fallbacks_ until
 * destruction, and the caches refer to them by index. Sizes are set on shared font objects, so a
 * returned font keeps its size only until the next request for that face.
 */
#include "platform/render/FontSet.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/engine/Log.h"
#include "platform/render/FontLookup.h"

namespace engine {

namespace {

constexpr int kOpenSize = 32;

// The next character of UTF-8 text; a byte that starts no valid sequence reads as itself.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  // The lead byte's high bits give the length. For C3 A9, 0xC3 >> 5 is 6, so two bytes are read: 3
  // from the lead, then (3 << 6) | 0x29 = 0xE9.
  const size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  if (len == 1 || i + len > s.size()) {
    ++i;
    return c;
  }
  uint32_t cp = len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      // Steps over the lead byte alone, so the byte that broke the sequence is read afresh as a
      // possible start.
      ++i;
      return c;
    }
    cp = (cp << 6) | (b & 0x3Fu);
  }
  i += len;
  return cp;
}

// Marks and joiners belong to the character before them, whatever face has them.
bool Joins(uint32_t cp) {
  return (cp >= 0x0300 && cp <= 0x036F) || cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F) ||
         (cp >= 0x1F3FB && cp <= 0x1F3FF) || (cp >= 0xE0020 && cp <= 0xE007F);
}

bool RightToLeft(uint32_t cp) { return (cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF); }

}  // namespace

TTF_Font* FontSet::Sized(Fallback& f, int pixelSize) {
  // The size is recorded only when the change succeeds, so a failed one is tried again at the next
  // use.
  if (f.font && f.size != pixelSize && TTF_SetFontSize(f.font, pixelSize) == 0) f.size = pixelSize;
  return f.font;
}

// Fontconfig may name a file that is already in the list, so path and face index are compared
// before anything is opened. The result is -1 when the face did not open or lacks the character.
int FontSet::Find(uint32_t cp, bool bold) {
  const FontFile file = FallbackFontFile(cp, bold);
  if (file.path.empty()) return -1;
  for (size_t i = 0; i < fallbacks_.size(); ++i) {
    if (fallbacks_[i].path == file.path && fallbacks_[i].index == file.index) {
      return fallbacks_[i].font && TTF_GlyphIsProvided32(fallbacks_[i].font, cp) ? static_cast<int>(i) : -1;
    }
  }
  Fallback f;
  f.path = file.path;
  f.index = file.index;
  f.font = TTF_OpenFontIndex(f.path.c_str(), kOpenSize, f.index);
  if (f.font) {
    f.size = kOpenSize;
    Log::Format("Font fallback: {}", f.path);
  } else {
    // Kept, so the file is not opened again for the next character it claims.
    Log::Format("Font fallback {} not opened: {}", f.path, TTF_GetError());
  }
  const bool serves = f.font && TTF_GlyphIsProvided32(f.font, cp);
  // The list only grows, so indexes kept in blocks_ stay valid where pointers would not survive a
  // reallocation.
  fallbacks_.push_back(std::move(f));
  return serves ? static_cast<int>(fallbacks_.size() - 1) : -1;
}

int FontSet::FallbackFor(uint32_t cp, bool bold) {
  // A block is 128 characters, with the weight in the lowest bit. U+4E2D >> 7 is 156, giving key
  // 312 for regular and 313 for bold.
  const uint32_t key = (cp >> 7) << 1 | (bold ? 1u : 0u);
  const uint32_t charKey = cp << 1 | (bold ? 1u : 0u);
  if (auto it = blocks_.find(key); it != blocks_.end()) {
    Fallback& f = fallbacks_[static_cast<size_t>(it->second)];
    // A face that served one character of the block may lack another, so it is asked each time. If
    // it lacks this one, a successful search below replaces the block's entry.
    if (f.font && TTF_GlyphIsProvided32(f.font, cp)) return it->second;
  }
  if (unserved_.count(charKey)) return -1;
  const int found = Find(cp, bold);
  if (found < 0) {
    unserved_.insert(charKey);
  } else {
    blocks_[key] = found;
  }
  return found;
}

std::string FontSet::FallbackPathFor(uint32_t codepoint, bool bold) {
  TTF_Font* own = Get(bold, kOpenSize);
  if (!own || TTF_GlyphIsProvided32(own, codepoint)) return {};
  const int i = FallbackFor(codepoint, bold);
  return i < 0 ? std::string() : fallbacks_[static_cast<size_t>(i)].path;
}

TTF_Font* FontSet::FaceFor(uint32_t codepoint, bool bold, int pixelSize) {
  TTF_Font* own = Get(bold, pixelSize);
  if (!own || TTF_GlyphIsProvided32(own, codepoint)) return own;
  const int i = FallbackFor(codepoint, bold);
  return i < 0 ? own : Sized(fallbacks_[static_cast<size_t>(i)], pixelSize);
}

SDL_Surface* FontSet::RenderWithFallback(std::string_view text, bool bold, int pixelSize, int align) {
  TTF_Font* own = Get(bold, pixelSize);
  if (!own) return nullptr;
  bool lacking = false;
  for (size_t i = 0; i < text.size() && !lacking;) {
    const uint32_t cp = NextCodepoint(text, i);
    // Control characters and joiners do not count as lacking; alone they never bring in the
    // fallback path.
    lacking = cp >= 0x20 && !Joins(cp) && !TTF_GlyphIsProvided32(own, cp);
  }
  if (!lacking) return nullptr;

  // Each line is cut into runs of one face; the runs are drawn apart and set side by
  // side on a common baseline.
  struct Run {
    SDL_Surface* surface;
    int ascent;
  };
  struct Line {
    std::vector<Run> runs;
    int width = 0, ascent = 0, descent = 0;
  };
  std::vector<Line> lines(1);
  std::string piece;
  // Draws the collected piece as one run and gives its surface to the last line, which holds it
  // until the final loop frees it. The direction is put back afterwards because the font object is
  // shared with other drawing.
  auto flush = [&](TTF_Font* font, bool rtl) {
    if (piece.empty() || !font) return;
    TTF_SetFontDirection(font, rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, piece.c_str(), SDL_Color{255, 255, 255, 255});
    TTF_SetFontDirection(font, TTF_DIRECTION_LTR);
    piece.clear();
    if (!s) return;
    int ascent = TTF_FontAscent(font);
    // A bitmap face (colour emoji) comes in its one size: scaled to the line's height.
    const int want = TTF_FontHeight(own);
    // Up to half again the game face's height is left alone. With want at 40 the limit is 60, so a
    // 136 by 128 surface is scaled to 42 by 40.
    if (s->h > want * 3 / 2) {
      const int w = std::max(1, s->w * want / s->h);
      SDL_Surface* scaled = SDL_CreateRGBSurfaceWithFormat(0, w, want, 32, SDL_PIXELFORMAT_ARGB8888);
      if (scaled) {
        // Without blending, the pixels are copied with their alpha instead of being mixed into the
        // new surface.
        SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
        SDL_Rect to{0, 0, w, want};
        SDL_BlitScaled(s, nullptr, scaled, &to);
        SDL_FreeSurface(s);
        s = scaled;
        ascent = TTF_FontAscent(own);
      }
    }
    Line& line = lines.back();
    line.runs.push_back({s, ascent});
    line.width += s->w;
    line.ascent = std::max(line.ascent, ascent);
    line.descent = std::max(line.descent, s->h - ascent);
  };
  TTF_Font* current = nullptr;
  bool currentRtl = false;
  for (size_t i = 0; i < text.size();) {
    const size_t start = i;
    const uint32_t cp = NextCodepoint(text, i);
    if (cp == '\n') {
      flush(current, currentRtl);
      current = nullptr;
      lines.emplace_back();
      continue;
    }
    // Spaces and joiners stay with the current face, so they neither split a run nor part a mark
    // from its base. At the start of a line there is no current face, and they are looked up like
    // other characters.
    TTF_Font* face = current && (Joins(cp) || cp == ' ') ? current : FaceFor(cp, bold, pixelSize);
    const bool rtl = face == current && (Joins(cp) || cp == ' ') ? currentRtl : RightToLeft(cp);
    // A change of direction cuts the run even within one face, since a run is drawn in a single
    // direction.
    if (face != current || rtl != currentRtl) {
      flush(current, currentRtl);
      current = face;
      currentRtl = rtl;
    }
    piece.append(text.substr(start, i - start));
  }
  flush(current, currentRtl);

  int width = 1, height = 0;
  const int gap = TTF_FontLineSkip(own);
  for (Line& l : lines) {
    // A line without runs takes the game face's measures, so a blank line keeps its height.
    if (l.runs.empty()) {
      l.ascent = TTF_FontAscent(own);
      l.descent = TTF_FontHeight(own) - l.ascent;
    }
    width = std::max(width, l.width);
    height += std::max(l.ascent + l.descent, gap);
  }
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, std::max(height, 1), 32, SDL_PIXELFORMAT_ARGB8888);
  if (out) SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, 255, 255, 255, 0));
  int y = 0;
  for (Line& l : lines) {
    // The widest line sets the width. In a surface 100 wide, a line of 60 starts at 0, 20 or 40
    // for left, centre or right.
    int x = align < 0 ? 0 : align > 0 ? width - l.width : (width - l.width) / 2;
    for (Run& r : l.runs) {
      if (out) {
        SDL_SetSurfaceBlendMode(r.surface, SDL_BLENDMODE_NONE);
        // Lowers a run by the ascent it lacks: with a line ascent of 30 and a run ascent of 24, it
        // starts 6 pixels down and the baselines meet.
        SDL_Rect at{x, y + l.ascent - r.ascent, r.surface->w, r.surface->h};
        SDL_BlitSurface(r.surface, nullptr, out, &at);
      }
      x += r.surface->w;
      // Freed even when the output surface could not be made. The returned surface belongs to the
      // caller.
      SDL_FreeSurface(r.surface);
    }
    y += std::max(l.ascent + l.descent, gap);
  }
  return out;
}

FontSet::FontSet() {
  if (!TTF_WasInit() && TTF_Init() != 0) {
    Log::Format("Text disabled: font library failed to start ({})", TTF_GetError());
    return;
  }
  const char* forced = std::getenv("TOVO_FONT");
  if (forced && *forced) {
    regular_ = TTF_OpenFont(forced, kOpenSize);
    if (regular_) {
      regularPath_ = boldPath_ = forced;
    } else {
      Log::Format("TOVO_FONT {} does not open ({}); using the face fontconfig finds", forced, TTF_GetError());
    }
  }
  // Skipped when the forced font opened; bold_ then stays null and Get serves bold requests from
  // the regular face.
  if (!regular_) {
    const FontFile regular = GameFontFile(false);
    const FontFile bold = GameFontFile(true);
    regularPath_ = regular.path;
    regularIndex_ = regular.index;
    boldPath_ = bold.path;
    boldIndex_ = bold.index;
    if (!regularPath_.empty()) regular_ = TTF_OpenFontIndex(regularPath_.c_str(), kOpenSize, regularIndex_);
    if (!boldPath_.empty()) bold_ = TTF_OpenFontIndex(boldPath_.c_str(), kOpenSize, boldIndex_);
    if (!regular_ && bold_) {
      // Opened a second time rather than shared, because the destructor closes both pointers and
      // each keeps its own size.
      regular_ = TTF_OpenFontIndex(boldPath_.c_str(), kOpenSize, boldIndex_);
      regularPath_ = boldPath_;
    }
  }
  if (!regular_) {
    Log::Write(regularPath_.empty() ? "Text disabled: no font found (set TOVO_FONT to a .ttf file)"
                                    : "Text disabled: the font " + regularPath_ + " does not open (" +
                                          TTF_GetError() + "); set TOVO_FONT to a .ttf file");
    return;
  }
  regularSize_ = boldSize_ = kOpenSize;
  Log::Format("Font: {} (bold: {})", regularPath_, bold_ ? boldPath_ : regularPath_);
}

FontSet::~FontSet() {
  for (Fallback& f : fallbacks_) {
    if (f.font) TTF_CloseFont(f.font);
  }
  if (regular_) TTF_CloseFont(regular_);
  if (bold_) TTF_CloseFont(bold_);
}

TTF_Font* FontSet::Get(bool bold, int pixelSize) {
  TTF_Font* font = bold && bold_ ? bold_ : regular_;
  if (!font) return nullptr;
  // Each face has its own size record, chosen by the font actually used, so a bold request served
  // by the regular face updates the regular size.
  int& current = font == bold_ ? boldSize_ : regularSize_;
  if (current != pixelSize && TTF_SetFontSize(font, pixelSize) == 0) current = pixelSize;
  return font;
}

}  // namespace engine
