/*
 * Renders the digits and the percent sign once per size and weight into a strip, kept as a texture
 * for an SDL renderer or as pixels for software drawing. Get returns the matching strip or refills
 * one in strips_, so a later Get can overwrite the strip behind an earlier pointer. Covers must
 * accept a text before Width sees it, because Width uses Index without a check.
 */
#include "platform/render/GlyphAtlas.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>

#include "platform/render/FontSet.h"

namespace engine {

GlyphAtlas::~GlyphAtlas() { Clear(); }

// The number must equal the character's position in kCharacters, because Make fills the strip's
// arrays in that order.
int GlyphAtlas::Index(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return c == '%' ? 10 : -1;
}

bool GlyphAtlas::Covers(std::string_view text) {
  if (text.empty() || text.size() > 32) return false;
  for (char c : text) {
    if (Index(c) < 0) return false;
  }
  return true;
}

int GlyphAtlas::Width(const Strip& s, std::string_view text) {
  int pen = 0, right = 0;
  for (char c : text) {
    const int i = Index(c);
    // The right edge is tracked apart from the pen, as a glyph's image can be wider than its
    // advance. Two glyphs 12 wide with an advance of 10 end at 12 and 22, so the width is 22, not
    // 20.
    right = std::max(right, pen + s.w[i]);
    pen += s.advance[i];
  }
  return right;
}

void GlyphAtlas::Release(Strip& s) {
  if (s.texture) SDL_DestroyTexture(s.texture);
  s = Strip{};
}

// Has to run while the renderer that made the textures still exists, since SDL frees a renderer's
// textures along with it.
void GlyphAtlas::Clear() {
  for (Strip& s : strips_) Release(s);
}

const GlyphAtlas::Strip* GlyphAtlas::Find(int rasterPx, bool bold, uint64_t frame) {
  for (Strip& s : strips_) {
    if (s.used && s.rasterPx == rasterPx && s.bold == bold) {
      s.lastUsed = frame;
      return &s;
    }
  }
  return nullptr;
}

const GlyphAtlas::Strip* GlyphAtlas::Get(FontSet& fonts, SDL_Renderer* renderer, bool software, int rasterPx, bool bold,
                                         uint64_t frame) {
  if (const Strip* s = Find(rasterPx, bold, frame)) return s;
  // A free strip, else the one unused longest.
  Strip* slot = nullptr;
  for (Strip& s : strips_) {
    if (!s.used) {
      slot = &s;
      break;
    }
    if (!slot || s.lastUsed < slot->lastUsed) slot = &s;
  }
  Release(*slot);
  slot->rasterPx = rasterPx;
  slot->bold = bold;
  if (!Make(*slot, fonts, renderer, software)) {
    Release(*slot);
    return nullptr;
  }
  // Set only once Make has succeeded, so Find does not return a half-built strip.
  slot->used = true;
  slot->lastUsed = frame;
  return slot;
}

bool GlyphAtlas::Make(Strip& s, FontSet& fonts, SDL_Renderer* renderer, bool software) {
  TTF_Font* font = fonts.Get(s.bold, s.rasterPx);
  if (!font) return false;
  SDL_Surface* glyphs[kCharacters.size()] = {};
  const SDL_Color white{255, 255, 255, 255};
  bool ok = true;
  int width = 0, height = 0;
  for (size_t i = 0; i < kCharacters.size() && ok; ++i) {
    const char text[2] = {kCharacters[i], 0};
    glyphs[i] = TTF_RenderUTF8_Blended(font, text, white);
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    // Four bytes per pixel are required because the rows are read as uint32_t below.
    ok = glyphs[i] && glyphs[i]->format->BytesPerPixel == 4 &&
         TTF_GlyphMetrics32(font, static_cast<Uint32>(kCharacters[i]), &minx, &maxx, &miny, &maxy, &advance) == 0;
    if (!ok) break;
    s.x[i] = width;
    s.w[i] = glyphs[i]->w;
    s.advance[i] = advance;
    width += glyphs[i]->w + 1;  // a clear column between glyphs keeps filtering apart
    height = std::max(height, glyphs[i]->h);
  }
  if (ok && width > 0 && height > 0) {
    s.width = width;
    s.height = height;
    std::vector<uint32_t> alpha(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (size_t i = 0; i < kCharacters.size(); ++i) {
      const SDL_Surface* g = glyphs[i];
      const uint32_t amask = g->format->Amask;
      const int ashift = g->format->Ashift;
      for (int y = 0; y < g->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(g->pixels) + y * g->pitch);
        for (int x = 0; x < g->w; ++x) {
          alpha[static_cast<size_t>(y) * width + s.x[i] + x] = (row[x] & amask) >> ashift;
        }
      }
    }
    if (software) {
      s.pixels.resize(alpha.size());
      for (size_t k = 0; k < alpha.size(); ++k) {
        const uint32_t a = alpha[k];
        // White premultiplied by alpha: 0x80 becomes 0x80808080. The texture further down holds
        // 0x80FFFFFF instead, as SDL_BLENDMODE_BLEND multiplies by alpha itself.
        s.pixels[k] = a << 24 | a << 16 | a << 8 | a;
      }
      // raster only borrows this buffer, so s.pixels must not be resized or replaced while raster
      // is in use.
      s.raster.pixels = s.pixels.data();
      s.raster.width = width;
      s.raster.height = height;
      s.raster.serial = RasterImage::NextSerial();
    }
    if (renderer && !software) {
      std::vector<uint32_t> straight(alpha.size());
      for (size_t k = 0; k < alpha.size(); ++k) straight[k] = alpha[k] << 24 | 0xFFFFFFu;
      s.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width, height);
      if (s.texture) {
        SDL_UpdateTexture(s.texture, nullptr, straight.data(), width * 4);
        SDL_SetTextureBlendMode(s.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(s.texture, SDL_ScaleModeLinear);
      }
      ok = s.texture != nullptr;
    }
  } else {
    ok = false;
  }
  // Failures reach this point too, since the rendering loop breaks instead of returning, so glyphs
  // already rendered are freed.
  for (SDL_Surface* g : glyphs) {
    if (g) SDL_FreeSurface(g);
  }
  return ok;
}

}  // namespace engine
