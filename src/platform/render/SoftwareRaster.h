#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/Renderer.h"

namespace engine {

// A texture's pixels for drawing on the CPU: premultiplied ARGB (0xAARRGGBB), rows
// top down. `serial` is unique for the life of the program, so caches never mistake a
// new texture for a freed one at the same address.
struct RasterImage {
  const uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  uint64_t serial = 0;
  bool opaque = false;

  static uint64_t NextSerial();
  // Straight-alpha RGBA bytes (as painted) to premultiplied ARGB.
  static void Premultiply(const uint8_t* rgba, size_t count, uint32_t* out);
};

// A polygon corner: screen position in output pixels and, for perspective, the texture
// position divided by depth (u·q, v·q, in texels) with q = 1/depth; q = 1 for flat art.
struct RasterVertex {
  float x = 0, y = 0, uq = 0, vq = 0, q = 1;
};

// Draws the frame into a block of 32-bit pixels in memory: the software renderer's own
// path, which needs no scratch surface per draw and maps perspective exactly, so a
// floor plane is one polygon rather than a thousand triangles.
//
// A pixel is drawn when its centre lies inside the shape, with edges owned on their
// top-left side, so shapes that share an edge (the patches of a panel, the two halves
// of a quad) meet with neither a gap nor a pixel blended twice. Polygons sample the
// nearest texel; axis-aligned boxes are scaled with bilinear filtering.
class SoftwareRaster {
 public:
  static constexpr int kMaxPolygon = 12;

  void Begin(uint32_t* pixels, int pitchPixels, int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  void Clear(Color c);

  // A convex polygon of up to kMaxPolygon corners; with no texture it is filled with the tint.
  void FillPolygon(const RasterVertex* v, int n, const RasterImage* texture, Color tint, BlendMode blend);
  // The texel box (sx, sy, sw, sh) of `texture` stretched over the screen box [x0, x1) × [y0, y1).
  void CopyRect(float x0, float y0, float x1, float y1, const RasterImage* texture, float sx, float sy, float sw,
                float sh, Color tint, BlendMode blend);

  // Large stretched pictures are resampled once and kept while their place on screen
  // holds (a backdrop, drawn the same way every frame); how many such copies are kept.
  static constexpr int kStretchCacheSlots = 3;
  int stretchCacheHits() const { return cacheHits_; }

 private:
  struct Tint {
    uint32_t r = 256, g = 256, b = 256, a = 256;  // premultiplied factors, 0..256
    bool white = true;
  };
  static Tint MakeTint(Color c);
  template <int Mode>
  void Span(uint32_t* row, int x0, int x1, const uint32_t* src, const Tint& t);

  struct Stretch {
    uint64_t serial = 0;
    float key[8] = {};
    int x = 0, y = 0, w = 0, h = 0;  // the screen box it covers, clipped
    uint64_t lastUsed = 0;
    std::vector<uint32_t> pixels;
  };
  const Stretch* Resampled(const RasterImage& tex, float x0, float y0, float x1, float y1, float sx, float sy,
                           float sw, float sh, int cx0, int cy0, int cx1, int cy1);
  void Resample(const RasterImage& tex, float x0, float y0, float x1, float y1, float sx, float sy, float sw,
                float sh, int cx0, int cy0, int cx1, int cy1, uint32_t* out, int outPitch, bool columns);

  uint32_t* pixels_ = nullptr;
  int pitch_ = 0, width_ = 0, height_ = 0;
  uint64_t tick_ = 0;
  int cacheHits_ = 0;
  Stretch cache_[kStretchCacheSlots];
  std::vector<uint32_t> line_;           // one row of fetched texels
  std::vector<int> colIndex_;            // bilinear: left texel of each column
  std::vector<uint16_t> colWeight_;      // bilinear: weight of the right texel, 0..256
};

}  // namespace engine
