/*
 * Finds and opens the fonts for game text and draws strings that the main face cannot cover alone.
 * The constructor picks and opens the regular and bold files, then lists the installed fallback
 * files without opening them. RenderWithFallback looks for a character the main face lacks, splits
 * the text into runs through FaceFor, and joins the rendered runs on one surface. Each font object
 * is shared by all sizes, so a returned pointer keeps the requested size only until that face is
 * asked for at another size.
 */
#include "platform/render/FontSet.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>

#include "platform/engine/Log.h"

namespace engine {

namespace {

constexpr int kOpenSize = 32;

std::string FirstExisting(std::initializer_list<const char*> paths) {
  std::error_code ec;
  for (const char* p : paths) {
    // With the error_code overload, a path that cannot be examined counts as absent instead of
    // throwing.
    if (std::filesystem::is_regular_file(p, ec)) return p;
  }
  return {};
}

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kNoto = "/usr/share/fonts/truetype/noto/";
constexpr const char* kNotoOpen = "/usr/share/fonts/opentype/noto/";

// Which face serves which script is told by the faces themselves (their character
// maps); the order only decides who wins where two have a character.
const std::vector<std::pair<std::string, std::string>>& FallbackChain() {
  static const std::vector<std::pair<std::string, std::string>> chain = [] {
    const std::string d = kDejaVu, n = kNoto, o = kNotoOpen;
    return std::vector<std::pair<std::string, std::string>>{
        {d + "DejaVuSans.ttf", d + "DejaVuSans-Bold.ttf"},
        {n + "NotoSans-Regular.ttf", n + "NotoSans-Bold.ttf"},
        {n + "NotoSansArabic-Regular.ttf", n + "NotoSansArabic-Bold.ttf"},
        {n + "NotoSansHebrew-Regular.ttf", n + "NotoSansHebrew-Bold.ttf"},
        {n + "NotoSansDevanagari-Regular.ttf", n + "NotoSansDevanagari-Bold.ttf"},
        {n + "NotoSansThai-Regular.ttf", n + "NotoSansThai-Bold.ttf"},
        {o + "NotoSansCJK-Regular.ttc", o + "NotoSansCJK-Bold.ttc"},
        {n + "NotoSansSymbols2-Regular.ttf", ""},
        {n + "NotoSansSymbols-Regular.ttf", n + "NotoSansSymbols-Bold.ttf"},
        {n + "NotoColorEmoji.ttf", ""},
    };
  }();
  return chain;
}

// The next character of UTF-8 text; a byte that starts no valid sequence reads as itself.
uint32_t NextCodepoint(std::string_view s, size_t& i) {
  const auto c = static_cast<unsigned char>(s[i]);
  // The lead byte gives the length: 0xC3 >> 5 is 0x6, so two bytes. The bytes C3 A9 then yield
  // (0x03 << 6) | 0x29 = 0xE9. A stray continuation byte gets length 1 and is returned as it is.
  const size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  if (len == 1 || i + len > s.size()) {
    ++i;
    return c;
  }
  uint32_t cp = len == 2 ? (c & 0x1Fu) : len == 3 ? (c & 0x0Fu) : (c & 0x07u);
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      // Only the lead byte is consumed, so the byte that broke the sequence is read afresh on the
      // next call.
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
  // In order: combining diacritics, the zero-width joiner, variation selectors, emoji skin tones
  // and tag characters.
  return (cp >= 0x0300 && cp <= 0x036F) || cp == 0x200D || (cp >= 0xFE00 && cp <= 0xFE0F) ||
         (cp >= 0x1F3FB && cp <= 0x1F3FF) || (cp >= 0xE0020 && cp <= 0xE007F);
}

// Digits and common punctuation fall outside these ranges, so after Hebrew or Arabic text they
// begin a left-to-right run.
bool RightToLeft(uint32_t cp) { return (cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF); }

}  // namespace

std::vector<std::string> FontSet::FallbackPaths(bool bold) const {
  std::vector<std::string> out;
  for (const Fallback& f : fallbacks_) out.push_back(bold && !f.boldPath.empty() ? f.boldPath : f.regularPath);
  return out;
}

TTF_Font* FontSet::Open(Fallback& f, bool bold, int pixelSize) {
  const bool useBold = bold && !f.boldPath.empty();
  TTF_Font*& font = useBold ? f.bold : f.regular;
  bool& tried = useBold ? f.triedBold : f.triedRegular;
  int& size = useBold ? f.boldSize : f.regularSize;
  if (!tried) {
    // Set before the attempt, so a file that fails to open is logged once and not tried again for
    // every later character.
    tried = true;
    const std::string& path = useBold ? f.boldPath : f.regularPath;
    font = TTF_OpenFont(path.c_str(), pixelSize);
    if (font) {
      size = pixelSize;
      Log::Format("Font fallback: {}", path);
    } else {
      Log::Format("Font fallback {} not opened: {}", path, TTF_GetError());
    }
  }
  // If resizing fails, the recorded size stays as it was, so the next call tries again.
  if (font && size != pixelSize && TTF_SetFontSize(font, pixelSize) == 0) size = pixelSize;
  return font;
}

TTF_Font* FontSet::FaceFor(uint32_t codepoint, bool bold, int pixelSize) {
  TTF_Font* own = Get(bold, pixelSize);
  if (!own || TTF_GlyphIsProvided32(own, codepoint)) return own;
  for (Fallback& f : fallbacks_) {
    TTF_Font* font = Open(f, bold, pixelSize);
    if (font && TTF_GlyphIsProvided32(font, codepoint)) return font;
  }
  return own;
}

SDL_Surface* FontSet::RenderWithFallback(std::string_view text, bool bold, int pixelSize, int align) {
  TTF_Font* own = Get(bold, pixelSize);
  if (!own) return nullptr;
  bool lacking = false;
  for (size_t i = 0; i < text.size() && !lacking;) {
    const uint32_t cp = NextCodepoint(text, i);
    // Control characters and joining marks do not count as lacking, so a line break alone does not
    // bring a text onto the fallback path.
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
  // Renders the gathered piece with one face and adds it to the last line. The direction goes back
  // to left-to-right afterwards because the font object is shared with later uses.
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
    // With a wanted height of 40, surfaces taller than 60 are scaled: one of 136 by 128 becomes 42
    // by 40. Slightly taller faces stay as they are.
    if (s->h > want * 3 / 2) {
      const int w = std::max(1, s->w * want / s->h);
      SDL_Surface* scaled = SDL_CreateRGBSurfaceWithFormat(0, w, want, 32, SDL_PIXELFORMAT_ARGB8888);
      if (scaled) {
        // With blending off, the blit copies the alpha as it is instead of mixing the glyph into
        // the empty target.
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
    // A space or joining mark stays with the current face, so a mark is rendered together with its
    // base character. At the start of a line there is no current face, and these go through
    // FaceFor too.
    TTF_Font* face = current && (Joins(cp) || cp == ' ') ? current : FaceFor(cp, bold, pixelSize);
    const bool rtl = face == current && (Joins(cp) || cp == ' ') ? currentRtl : RightToLeft(cp);
    // A change of direction ends the run even within one face, since a run is rendered in a single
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
    if (l.runs.empty()) {
      // A line without runs takes the main face's measures, so blank lines keep their height.
      l.ascent = TTF_FontAscent(own);
      l.descent = TTF_FontHeight(own) - l.ascent;
    }
    width = std::max(width, l.width);
    // This must match the step added to y in the drawing loop below, or lines would run past the
    // surface.
    height += std::max(l.ascent + l.descent, gap);
  }
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, width, std::max(height, 1), 32, SDL_PIXELFORMAT_ARGB8888);
  if (out) SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, 255, 255, 255, 0));
  int y = 0;
  for (Line& l : lines) {
    int x = align < 0 ? 0 : align > 0 ? width - l.width : (width - l.width) / 2;
    for (Run& r : l.runs) {
      // The loop goes on even when the surface could not be created, so that each run is still
      // freed.
      if (out) {
        SDL_SetSurfaceBlendMode(r.surface, SDL_BLENDMODE_NONE);
        // Puts the run on the line's baseline: with a line ascent of 30 and a run ascent of 24, it
        // is drawn 6 pixels lower.
        SDL_Rect at{x, y + l.ascent - r.ascent, r.surface->w, r.surface->h};
        SDL_BlitSurface(r.surface, nullptr, out, &at);
      }
      x += r.surface->w;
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
    // The one file is opened twice below, which gives each weight its own font object and its own
    // size.
    regularPath_ = boldPath_ = forced;
  } else {
    const char* q = "/usr/share/fonts/truetype/quicksand/";
    const char* d = "/usr/share/fonts/truetype/dejavu/";
    std::string qRegular = std::string(q) + "Quicksand-Regular.ttf", qMedium = std::string(q) + "Quicksand-Medium.ttf",
                qBold = std::string(q) + "Quicksand-Bold.ttf", dRegular = std::string(d) + "DejaVuSans.ttf",
                dBold = std::string(d) + "DejaVuSans-Bold.ttf";
    boldPath_ = FirstExisting({qBold.c_str(), dBold.c_str(), dRegular.c_str()});
    // Quicksand's lighter weights are thin on a dark road; Bold reads better than a switch of family.
    regularPath_ = FirstExisting({qMedium.c_str(), qRegular.c_str(), qBold.c_str(), dRegular.c_str()});
  }
  if (!regularPath_.empty()) regular_ = TTF_OpenFont(regularPath_.c_str(), kOpenSize);
  if (!boldPath_.empty()) bold_ = TTF_OpenFont(boldPath_.c_str(), kOpenSize);
  // When only the bold file opens, it also becomes the regular face. Get falls back on regular_
  // and ok() tests it alone, so bold_ may be null but regular_ may not.
  if (!regular_ && bold_) {
    regular_ = TTF_OpenFont(boldPath_.c_str(), kOpenSize);
    regularPath_ = boldPath_;
  }
  if (!regular_) {
    Log::Write("Text disabled: no font found (set TOVO_FONT to a .ttf file)");
    return;
  }
  regularSize_ = boldSize_ = kOpenSize;
  Log::Format("Font: {} (bold: {})", regularPath_, bold_ ? boldPath_ : regularPath_);
  std::error_code ec;
  for (const auto& [regular, bold] : FallbackChain()) {
    // The main regular face is left out, since FaceFor has already asked it before it walks the
    // chain.
    if (regular == regularPath_ || !std::filesystem::is_regular_file(regular, ec)) continue;
    Fallback f;
    f.regularPath = regular;
    if (!bold.empty() && std::filesystem::is_regular_file(bold, ec)) f.boldPath = bold;
    fallbacks_.push_back(std::move(f));
  }
}

FontSet::~FontSet() {
  for (Fallback& f : fallbacks_) {
    if (f.regular) TTF_CloseFont(f.regular);
    if (f.bold) TTF_CloseFont(f.bold);
  }
  if (regular_) TTF_CloseFont(regular_);
  if (bold_) TTF_CloseFont(bold_);
}

TTF_Font* FontSet::Get(bool bold, int pixelSize) {
  TTF_Font* font = bold && bold_ ? bold_ : regular_;
  if (!font) return nullptr;
  // font is not null here, so it cannot equal a missing bold_; a bold request served by the
  // regular face then updates regularSize_.
  int& current = font == bold_ ? boldSize_ : regularSize_;
  // TTF_SetFontSize drops the font's cached glyphs, so it is called only when the size really
  // changes.
  if (current != pixelSize && TTF_SetFontSize(font, pixelSize) == 0) current = pixelSize;
  return font;
}

}  // namespace engine
