#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/render/SoftwareRaster.h"

typedef struct SDL_Texture SDL_Texture;
typedef struct SDL_Renderer SDL_Renderer;

namespace engine {

class FontSet;

// Numbers drawn glyph by glyph from a strip of the characters they are made of, one
// strip a font size: a score that changes at every landing, and the percentages on the
// tiles, draw with no new raster and no allocation once their size has been seen. Each
// character is rasterised as a text of its own and laid at the pen position its font
// advances to, as the text rasteriser lays a whole line.
class GlyphAtlas {
 public:
  static constexpr std::string_view kCharacters = "0123456789%";
  static constexpr int kStrips = 96;

  struct Strip {
    int rasterPx = 0;
    bool bold = false;
    bool used = false;
    uint64_t lastUsed = 0;
    int width = 0, height = 0;  // the strip, raster pixels
    int x[kCharacters.size()] = {}, w[kCharacters.size()] = {}, advance[kCharacters.size()] = {};
    std::vector<uint32_t> pixels;  // premultiplied white, for the software path
    RasterImage raster;
    SDL_Texture* texture = nullptr;  // for the SDL path
  };

  GlyphAtlas() = default;
  ~GlyphAtlas();
  GlyphAtlas(const GlyphAtlas&) = delete;
  GlyphAtlas& operator=(const GlyphAtlas&) = delete;

  // One line of at most 32 of the atlas's characters.
  static bool Covers(std::string_view text);
  static int Index(char c);
  // The strip of a size when it is made already.
  const Strip* Find(int rasterPx, bool bold, uint64_t frame);
  // The strip of a size, made now when missing (which may free the one unused longest); null when there is no font. `renderer`
  // may be null (no SDL texture is made).
  const Strip* Get(FontSet& fonts, SDL_Renderer* renderer, bool software, int rasterPx, bool bold, uint64_t frame);
  // Width of a line laid out with the strip, raster pixels; glyph i starts at Pen(i).
  static int Width(const Strip& s, std::string_view text);
  void Clear();

 private:
  bool Make(Strip& s, FontSet& fonts, SDL_Renderer* renderer, bool software);
  void Release(Strip& s);
  Strip strips_[kStrips];
};

}  // namespace engine
