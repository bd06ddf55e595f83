/*
 * Rasterises convex polygons and stretched texel boxes into a caller's 32-bit pixel block, row by
 * row. Begin sets the target and sizes the row buffers, so it comes before any drawing and again
 * for each frame. Both shapes reduce to a clipped run of columns per row, whose premultiplied
 * texels Span tints and then copies, blends or adds to the target. Boxes take the cheapest of
 * three routes that fits: a straight copy, a kept resampled picture, or resampling one row at a
 * time.
 */
#include "platform/render/SoftwareRaster.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

enum Mode { kCopy = 0, kBlend = 1, kAdd = 2 };

// Stretched boxes at least this large are resampled once and kept.
constexpr int kCacheArea = 160 * 160;

// Mixes two pixels with w in 0..256, two channels per multiply in 16-bit lanes. The weights sum to
// 256, so a lane peaks at 255·256 = 65280 and cannot carry into its neighbour; w = 256 returns b
// exactly.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t iw = 256 - w;
  uint32_t rb = (((a & 0x00FF00FFu) * iw + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
  uint32_t ag = (((a >> 8) & 0x00FF00FFu) * iw + ((b >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
  return rb | ag;
}

// d·(255 − a)/255 for the four channels of d at once, rounded.
inline uint32_t Scale255(uint32_t d, uint32_t inv) {
  // With a channel of 200 and inv 127: 25400 + 128 = 25528, plus its high byte 99 is 25627, and
  // the shift leaves 100 for an exact 99.6.
  uint32_t rb = (d & 0x00FF00FFu) * inv + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  uint32_t ag = ((d >> 8) & 0x00FF00FFu) * inv + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return rb | ag;
}

inline uint8_t Byte(float v) { return static_cast<uint8_t>(Clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

uint64_t RasterImage::NextSerial() {
  // Counting starts at 1, which sets these numbers apart from the serial 0 of an unused cache
  // slot. Relaxed order is enough, as only the uniqueness of the number matters.
  static std::atomic<uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void RasterImage::Premultiply(const uint8_t* rgba, size_t count, uint32_t* out) {
  // c·a/255 rounded, without a division: (x + 128 + ((x + 128) >> 8)) >> 8 is exact for x ≤ 255·255.
  auto mul = [](uint32_t c, uint32_t a) {
    uint32_t x = c * a + 128;
    return (x + (x >> 8)) >> 8;
  };
  for (size_t i = 0; i < count; ++i, rgba += 4) {
    uint32_t a = rgba[3];
    if (a == 255) {
      out[i] = 0xFF000000u | uint32_t{rgba[0]} << 16 | uint32_t{rgba[1]} << 8 | rgba[2];
    } else {
      out[i] = a << 24 | mul(rgba[0], a) << 16 | mul(rgba[1], a) << 8 | mul(rgba[2], a);
    }
  }
}

void SoftwareRaster::Begin(uint32_t* pixels, int pitchPixels, int width, int height) {
  pixels_ = pixels;
  pitch_ = pitchPixels;
  width_ = width;
  height_ = height;
  // Marks a new frame for the cache. The first call makes it 1, so slots still at 0 count as
  // unused in this frame and can be filled.
  ++tick_;
  cacheHits_ = 0;
  if (static_cast<int>(line_.size()) < width) {
    line_.resize(static_cast<size_t>(width));
    colIndex_.resize(static_cast<size_t>(width));
    colWeight_.resize(static_cast<size_t>(width));
  }
  // A kept copy is clipped to the screen, so room for a whole screen means a new
  // picture never allocates inside a frame of play.
  const size_t screen = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (Stretch& s : cache_) {
    if (s.pixels.capacity() < screen) s.pixels.reserve(screen);
  }
}

void SoftwareRaster::Clear(Color c) {
  if (!pixels_) return;
  uint32_t v = 0xFF000000u | uint32_t{Byte(c.r)} << 16 | uint32_t{Byte(c.g)} << 8 | Byte(c.b);
  for (int y = 0; y < height_; ++y) std::fill_n(pixels_ + static_cast<size_t>(y) * pitch_, width_, v);
}

SoftwareRaster::Tint SoftwareRaster::MakeTint(Color c) {
  Tint t;
  float a = Clamp(c.a, 0.0f, 1.0f);
  // Factors run to 256 rather than 255 so that a shift by 8 undoes the multiply: 255·256 >> 8 is
  // 255. Red 1 and green 0.5 at alpha 0.5 give a = 128, r = 128, g = 64.
  auto k = [](float v) { return static_cast<uint32_t>(Clamp(v, 0.0f, 1.0f) * 256.0f + 0.5f); };
  t.a = k(a);
  t.r = k(c.r * a);
  t.g = k(c.g * a);
  t.b = k(c.b * a);
  t.white = t.a == 256 && t.r == 256 && t.g == 256 && t.b == 256;
  return t;
}

// Draws columns x0 to x1 − 1 of one row. src is indexed by screen column just as row is, so a
// caller whose texels start elsewhere passes a pointer moved back by the first column. The scalar
// loop finishes what the groups of four leave, or does the whole run without SSE2.
template <int M>
void SoftwareRaster::Span(uint32_t* row, int x0, int x1, const uint32_t* src, const Tint& t) {
  int x = x0;
#if defined(__SSE2__)
  // Four pixels at a time in 16-bit lanes; bytes in memory are B, G, R, A.
  const __m128i zero = _mm_setzero_si128();
  const __m128i tint = _mm_set_epi16(static_cast<short>(t.a), static_cast<short>(t.r), static_cast<short>(t.g),
                                     static_cast<short>(t.b), static_cast<short>(t.a), static_cast<short>(t.r),
                                     static_cast<short>(t.g), static_cast<short>(t.b));
  const __m128i c255 = _mm_set1_epi16(255), c128 = _mm_set1_epi16(128);
  const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  // 255·256 = 65280 still fits an unsigned 16-bit lane, so the low half of the product is all of
  // it, provided the shift is the logical one.
  auto modulate = [&](__m128i v) { return t.white ? v : _mm_srli_epi16(_mm_mullo_epi16(v, tint), 8); };
  for (; x + 4 <= x1; x += 4) {
    __m128i s4 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    __m128i* out = reinterpret_cast<__m128i*>(row + x);
    __m128i slo = modulate(_mm_unpacklo_epi8(s4, zero)), shi = modulate(_mm_unpackhi_epi8(s4, zero));
    if constexpr (M == kCopy) {
      _mm_storeu_si128(out, _mm_or_si128(_mm_packus_epi16(slo, shi), alphaBytes));
    } else if constexpr (M == kBlend) {
      __m128i d4 = _mm_loadu_si128(out);
      auto over = [&](__m128i sv, __m128i dv) {
        __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(sv, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        __m128i k = _mm_add_epi16(_mm_mullo_epi16(dv, _mm_sub_epi16(c255, a)), c128);
        k = _mm_srli_epi16(_mm_add_epi16(k, _mm_srli_epi16(k, 8)), 8);
        return _mm_add_epi16(sv, k);
      };
      __m128i lo = over(slo, _mm_unpacklo_epi8(d4, zero)), hi = over(shi, _mm_unpackhi_epi8(d4, zero));
      _mm_storeu_si128(out, _mm_packus_epi16(lo, hi));
    } else {
      __m128i d4 = _mm_loadu_si128(out);
      // Alpha is zeroed before the add, which leaves the target's own alpha as it was.
      __m128i add = _mm_andnot_si128(alphaBytes, _mm_packus_epi16(slo, shi));
      _mm_storeu_si128(out, _mm_adds_epu8(d4, add));
    }
  }
#endif
  for (; x < x1; ++x) {
    uint32_t s = src[x];
    if (!t.white) {
      uint32_t a = ((s >> 24) * t.a) >> 8, r = (((s >> 16) & 255u) * t.r) >> 8;
      uint32_t g = (((s >> 8) & 255u) * t.g) >> 8, b = ((s & 255u) * t.b) >> 8;
      s = a << 24 | r << 16 | g << 8 | b;
    }
    if constexpr (M == kCopy) {
      row[x] = s | 0xFF000000u;
    } else if constexpr (M == kBlend) {
      uint32_t a = s >> 24;
      if (a == 0) continue;
      // A plain 32-bit add works while no colour exceeds its alpha: a channel is then at most a +
      // (255 − a) = 255, with no carry into the next.
      row[x] = a == 255 ? s : s + Scale255(row[x], 255 - a);
    } else {
      if ((s & 0x00FFFFFFu) == 0) continue;
      uint32_t d = row[x];
      uint32_t r = std::min(255u, ((d >> 16) & 255u) + ((s >> 16) & 255u));
      uint32_t g = std::min(255u, ((d >> 8) & 255u) + ((s >> 8) & 255u));
      uint32_t b = std::min(255u, (d & 255u) + (s & 255u));
      row[x] = (d & 0xFF000000u) | r << 16 | g << 8 | b;
    }
  }
}

// For each row, finds where the edges cross the line through the pixel centres, fetches the texels
// between into line_ and lets Span draw them. Either winding works, because the gradients keep the
// sign of the area.
void SoftwareRaster::FillPolygon(const RasterVertex* v, int n, const RasterImage* tex, Color tint, BlendMode blend) {
  if (!pixels_ || n < 3 || n > kMaxPolygon || tint.a <= 0.0f) return;
  if (tex && (!tex->pixels || tex->width <= 0 || tex->height <= 0)) return;
  float ymin = v[0].y, ymax = v[0].y;
  for (int i = 1; i < n; ++i) ymin = std::min(ymin, v[i].y), ymax = std::max(ymax, v[i].y);
  // Rounding up y − 0.5 picks the first row whose centre is at or past the edge. From 2.5 to 5.5
  // this draws rows 2, 3 and 4; row 5, centred on 5.5, is left to the shape below.
  const int ys = std::max(0, static_cast<int>(std::ceil(ymin - 0.5f)));
  const int ye = std::min(height_, static_cast<int>(std::ceil(ymax - 0.5f)));
  if (ys >= ye) return;

  // The texture position is a plane over the screen: gradients from the widest corner triangle.
  float best = 0;
  int bi = 1;
  for (int i = 1; i + 1 < n; ++i) {
    float a = (v[i].x - v[0].x) * (v[i + 1].y - v[0].y) - (v[i + 1].x - v[0].x) * (v[i].y - v[0].y);
    if (std::fabs(a) > std::fabs(best)) best = a, bi = i;
  }
  if (std::fabs(best) < 1e-6f) return;
  const RasterVertex &p0 = v[0], &p1 = v[bi], &p2 = v[bi + 1];
  const float dx1 = p1.x - p0.x, dy1 = p1.y - p0.y, dx2 = p2.x - p0.x, dy2 = p2.y - p0.y, inv = 1.0f / best;
  auto grad = [&](float a0, float a1, float a2, float& gx, float& gy) {
    // Change per pixel of the plane through three corners. It is applied to u·q, v·q and q, which
    // are linear on screen where u and v under perspective are not.
    gx = ((a1 - a0) * dy2 - (a2 - a0) * dy1) * inv;
    gy = ((a2 - a0) * dx1 - (a1 - a0) * dx2) * inv;
  };
  float ux, uy, vx, vy, qx, qy;
  grad(p0.uq, p1.uq, p2.uq, ux, uy);
  grad(p0.vq, p1.vq, p2.vq, vx, vy);
  grad(p0.q, p1.q, p2.q, qx, qy);
  bool flat = true;
  for (int i = 0; i < n; ++i) flat = flat && v[i].q == 1.0f;

  const Tint t = MakeTint(tint);
  int mode = blend == BlendMode::Additive ? kAdd : kBlend;
  // With full alpha and an opaque source the target's share is 255 − 255 = 0, so a copy gives the
  // same colours without reading the target.
  if (mode == kBlend && t.a == 256 && (!tex || tex->opaque)) mode = kCopy;
  const uint32_t solid = 0xFFFFFFFFu;
  const int tw = tex ? tex->width : 1, th = tex ? tex->height : 1;
  // Keeps the truncated position on the last texel: a width of 64 clamps to 63.999, which becomes
  // 63.
  const float maxU = tw - 0.001f, maxV = th - 0.001f;

  for (int y = ys; y < ye; ++y) {
    const float yc = y + 0.5f;
    float xl = 1e30f, xr = -1e30f;
    for (int i = 0; i < n; ++i) {
      const RasterVertex& a = v[i];
      const RasterVertex& b = v[i + 1 == n ? 0 : i + 1];
      // An end exactly on the line counts as above it. Horizontal edges then have both ends on one
      // side and are skipped, so b.y − a.y below is not zero.
      if ((a.y <= yc) == (b.y <= yc)) continue;
      float x = a.x + (yc - a.y) * (b.x - a.x) / (b.y - a.y);
      xl = std::min(xl, x);
      xr = std::max(xr, x);
    }
    if (xl > xr) continue;
    const int xs = std::max(0, static_cast<int>(std::ceil(xl - 0.5f)));
    const int xe = std::min(width_, static_cast<int>(std::ceil(xr - 0.5f)));
    if (xs >= xe) continue;
    uint32_t* line = line_.data();
    if (!tex) {
      std::fill(line + xs, line + xe, solid);
    } else {
      const float fx = xs + 0.5f - p0.x, fy = yc - p0.y;
      float uq = p0.uq + ux * fx + uy * fy, vq = p0.vq + vx * fx + vy * fy, q = p0.q + qx * fx + qy * fy;
      const uint32_t* px = tex->pixels;
      if (flat) {
        for (int x = xs; x < xe; ++x, uq += ux, vq += vx) {
          int tu = static_cast<int>(Clamp(uq, 0.0f, maxU)), tv = static_cast<int>(Clamp(vq, 0.0f, maxV));
          line[x] = px[static_cast<size_t>(tv) * tw + tu];
        }
      } else {
        // Exact at every 16th pixel, straight in between: the bend of a 16-pixel piece is
        // far below a texel at any depth the camera shows.
        constexpr int kStep = 16;
        float k = 1.0f / q;
        float u0 = Clamp(uq * k, 0.0f, maxU), v0 = Clamp(vq * k, 0.0f, maxV);
        for (int x = xs; x < xe;) {
          const int n = std::min(kStep, xe - x);
          // A run of 40 pixels goes in pieces of 16, 16 and 8. u and v are divided out at each
          // piece's far end, which becomes the next one's start.
          uq += ux * n, vq += vx * n, q += qx * n;
          k = 1.0f / q;
          const float u1 = Clamp(uq * k, 0.0f, maxU), v1 = Clamp(vq * k, 0.0f, maxV);
          // 16.16 fixed point along the piece.
          int32_t fu = static_cast<int32_t>(u0 * 65536.0f), fv = static_cast<int32_t>(v0 * 65536.0f);
          // Both ends are clamped and the step is truncated towards zero, so the positions between
          // them stay inside the texture.
          const int32_t du = static_cast<int32_t>((u1 - u0) * 65536.0f / n), dv = static_cast<int32_t>((v1 - v0) * 65536.0f / n);
          for (int i = 0; i < n; ++i, ++x, fu += du, fv += dv) {
            line[x] = px[static_cast<size_t>(fv >> 16) * tw + (fu >> 16)];
          }
          u0 = u1, v0 = v1;
        }
      }
    }
    uint32_t* row = pixels_ + static_cast<size_t>(y) * pitch_;
    if (mode == kCopy) {
      Span<kCopy>(row, xs, xe, line, t);
    } else if (mode == kBlend) {
      Span<kBlend>(row, xs, xe, line, t);
    } else {
      Span<kAdd>(row, xs, xe, line, t);
    }
  }
}

// Bilinear scaling of the part of the screen box inside cx0..cx1 and cy0..cy1, whose first pixel
// lands at out[0]. A call with columns false reuses the column table, so it relies on an earlier
// call with the same horizontal box.
void SoftwareRaster::Resample(const RasterImage& tex, float x0, float y0, float x1, float y1, float sx, float sy,
                              float sw, float sh, int cx0, int cy0, int cx1, int cy1, uint32_t* out, int outPitch,
                              bool columns) {
  // Texel centres sit at half steps; outside the box's texels the edge texel repeats.
  const float kx = sw / (x1 - x0), ky = sh / (y1 - y0);
  const int rx0 = std::max(0, static_cast<int>(std::floor(sx))),
            rx1 = std::min(tex.width - 1, static_cast<int>(std::ceil(sx + sw)) - 1);
  const int ry0 = std::max(0, static_cast<int>(std::floor(sy))),
            ry1 = std::min(tex.height - 1, static_cast<int>(std::ceil(sy + sh)) - 1);
  if (rx1 < rx0 || ry1 < ry0) return;
  for (int x = columns ? cx0 : cx1; x < cx1; ++x) {
    // Two texels over four pixels: kx is 0.5 and u comes to −0.25, 0.25, 0.75, 1.25. After
    // clamping, the columns take texels 0, 0, 0, 1 with right weights 0, 64, 192, 0.
    float u = sx + (x + 0.5f - x0) * kx - 0.5f;
    u = Clamp(u, static_cast<float>(rx0), static_cast<float>(rx1));
    int i = std::min(static_cast<int>(u), rx1);
    colIndex_[static_cast<size_t>(x)] = i;
    // The last texel gets weight 0, so the row loop does not read i + 1 past the box.
    colWeight_[static_cast<size_t>(x)] = i < rx1 ? static_cast<uint16_t>((u - i) * 256.0f + 0.5f) : 0;
  }
  for (int y = cy0; y < cy1; ++y) {
    float vv = Clamp(sy + (y + 0.5f - y0) * ky - 0.5f, static_cast<float>(ry0), static_cast<float>(ry1));
    int j = std::min(static_cast<int>(vv), ry1);
    uint32_t wy = j < ry1 ? static_cast<uint32_t>((vv - j) * 256.0f + 0.5f) : 0;
    const uint32_t* r0 = tex.pixels + static_cast<size_t>(j) * tex.width;
    const uint32_t* r1 = wy ? r0 + tex.width : r0;
    uint32_t* o = out + static_cast<size_t>(y - cy0) * outPitch - cx0;
    for (int x = cx0; x < cx1; ++x) {
      int i = colIndex_[static_cast<size_t>(x)];
      uint32_t wx = colWeight_[static_cast<size_t>(x)];
      uint32_t top = wx ? Lerp(r0[i], r0[i + 1], wx) : r0[i];
      if (wy) {
        uint32_t bottom = wx ? Lerp(r1[i], r1[i + 1], wx) : r1[i];
        top = Lerp(top, bottom, wy);
      }
      o[x] = top;
    }
  }
}

// Finds the kept copy of this exact stretch or makes one in the least recently used slot. Tint is
// not part of the key, since copies hold untinted texels and Span applies it later. The pointer
// holds until a later call refills that slot. Null means every slot was used this frame, as when a
// fourth large picture is drawn, and the caller resamples by row instead.
const SoftwareRaster::Stretch* SoftwareRaster::Resampled(const RasterImage& tex, float x0, float y0, float x1,
                                                         float y1, float sx, float sy, float sw, float sh, int cx0,
                                                         int cy0, int cx1, int cy1) {
  const float key[8] = {x0, y0, x1, y1, sx, sy, sw, sh};
  Stretch* slot = nullptr;
  for (Stretch& s : cache_) {
    if (s.serial == tex.serial && std::memcmp(s.key, key, sizeof key) == 0 && s.x == cx0 && s.y == cy0 &&
        s.w == cx1 - cx0 && s.h == cy1 - cy0) {
      s.lastUsed = tick_;
      ++cacheHits_;
      return &s;
    }
    if (!slot || s.lastUsed < slot->lastUsed) slot = &s;
  }
  // A picture drawn twice in one frame never evicts the other copy it needs.
  if (slot->lastUsed == tick_) return nullptr;
  slot->serial = tex.serial;
  std::memcpy(slot->key, key, sizeof key);
  slot->x = cx0, slot->y = cy0, slot->w = cx1 - cx0, slot->h = cy1 - cy0;
  slot->lastUsed = tick_;
  slot->pixels.resize(static_cast<size_t>(slot->w) * slot->h);
  Resample(tex, x0, y0, x1, y1, sx, sy, sw, sh, cx0, cy0, cx1, cy1, slot->pixels.data(), slot->w, true);
  return slot;
}

void SoftwareRaster::CopyRect(float x0, float y0, float x1, float y1, const RasterImage* tex, float sx, float sy,
                              float sw, float sh, Color tint, BlendMode blend) {
  if (!pixels_ || tint.a <= 0.0f || x1 <= x0 || y1 <= y0) return;
  // On a 64th of a pixel: a box that holds still on screen (up to float noise in the
  // camera's sums) is the same box every frame, so its resampled copy is kept.
  auto snap = [](float v) { return std::round(v * 64.0f) / 64.0f; };
  // 10.003 becomes 640 / 64 = 10. Snapping can close up a very thin box, hence the second size
  // check.
  x0 = snap(x0), y0 = snap(y0), x1 = snap(x1), y1 = snap(y1);
  if (x1 <= x0 || y1 <= y0) return;
  if (tex && (!tex->pixels || tex->width <= 0 || tex->height <= 0 || sw <= 0 || sh <= 0)) return;
  const int cx0 = std::max(0, static_cast<int>(std::ceil(x0 - 0.5f)));
  const int cx1 = std::min(width_, static_cast<int>(std::ceil(x1 - 0.5f)));
  const int cy0 = std::max(0, static_cast<int>(std::ceil(y0 - 0.5f)));
  const int cy1 = std::min(height_, static_cast<int>(std::ceil(y1 - 0.5f)));
  if (cx0 >= cx1 || cy0 >= cy1) return;
  const Tint t = MakeTint(tint);
  int mode = blend == BlendMode::Additive ? kAdd : kBlend;
  if (mode == kBlend && t.a == 256 && (!tex || tex->opaque)) mode = kCopy;
  auto span = [&](uint32_t* row, const uint32_t* src) {
    if (mode == kCopy) {
      Span<kCopy>(row, cx0, cx1, src, t);
    } else if (mode == kBlend) {
      Span<kBlend>(row, cx0, cx1, src, t);
    } else {
      Span<kAdd>(row, cx0, cx1, src, t);
    }
  };
  if (!tex) {
    std::fill(line_.begin() + cx0, line_.begin() + cx1, 0xFFFFFFFFu);
    for (int y = cy0; y < cy1; ++y) span(pixels_ + static_cast<size_t>(y) * pitch_, line_.data());
    return;
  }
  const float kx = sw / (x1 - x0), ky = sh / (y1 - y0);
  // One texel a pixel, on whole texels: a plain copy.
  const float ox = sx + (cx0 + 0.5f - x0) * kx - 0.5f, oy = sy + (cy0 + 0.5f - y0) * ky - 0.5f;
  // ox and oy are the texel indexes under the first drawn pixel. With sx = 16 and an unscaled box
  // starting at column 100, ox is 16 + 0.5 − 0.5 = 16.
  if (std::fabs(kx - 1) < 1e-3f && std::fabs(ky - 1) < 1e-3f && std::fabs(ox - std::round(ox)) < 0.02f &&
      std::fabs(oy - std::round(oy)) < 0.02f) {
    const int tx = static_cast<int>(std::round(ox)), ty = static_cast<int>(std::round(oy));
    // A block reaching outside the texture falls through to the resampling below, which repeats
    // edge texels.
    if (tx >= 0 && ty >= 0 && tx + (cx1 - cx0) <= tex->width && ty + (cy1 - cy0) <= tex->height) {
      for (int y = cy0; y < cy1; ++y) {
        const uint32_t* src = tex->pixels + static_cast<size_t>(ty + y - cy0) * tex->width + tx - cx0;
        span(pixels_ + static_cast<size_t>(y) * pitch_, src);
      }
      return;
    }
  }
  if ((cx1 - cx0) * (cy1 - cy0) >= kCacheArea) {
    if (const Stretch* s = Resampled(*tex, x0, y0, x1, y1, sx, sy, sw, sh, cx0, cy0, cx1, cy1)) {
      for (int y = cy0; y < cy1; ++y) {
        span(pixels_ + static_cast<size_t>(y) * pitch_, s->pixels.data() + static_cast<size_t>(y - cy0) * s->w - cx0);
      }
      return;
    }
  }
  uint32_t* line = line_.data();
  for (int y = cy0; y < cy1; ++y) {
    // The first row builds the column table and the rest share it. The pitch can be 0 because each
    // call writes a single row.
    Resample(*tex, x0, y0, x1, y1, sx, sy, sw, sh, cx0, y, cx1, y + 1, line + cx0, 0, y == cy0);
    span(pixels_ + static_cast<size_t>(y) * pitch_, line);
  }
}

}  // namespace engine
