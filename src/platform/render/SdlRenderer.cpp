/*
 * Turns sprite, rectangle and text draws into pixels by one of two paths, chosen for each frame in
 * BeginFrame. On the SDL path, triangles that share a texture and blend mode gather in vertices_
 * and indices_ until Use sees a change or something else calls Flush. On the software path,
 * BeginRasterFrame locks a streaming texture and the draws write straight into it through raster_.
 * EndFrame finishes whichever path is active and presents. Text comes from digit strips or from
 * cached rasters, and since making one may free another's texture, the pending batch is flushed
 * first.
 */
#include "platform/render/SdlRenderer.h"

#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <utility>

#include "platform/engine/Log.h"
#include "platform/render/ScreenMesher.h"
#include "platform/render/SdlTexture.h"
#include "platform/render/WorldQuadMesher.h"

namespace engine {

namespace {

// Clamps, then rounds to the nearest step: 0.5 gives 127.5 + 0.5, so 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(Clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

SDL_Color ToSdl(Color c) { return {Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)}; }

// Null when there is nothing to draw from: no sprite, no texture, a texture of another renderer's
// type, or one with neither form. raster() is asked first, so a texture with pixels in memory does
// not have native() called for this check.
const SdlTexture* TextureOf(const Sprite* sprite) {
  if (!sprite || !sprite->texture) return nullptr;
  auto* t = dynamic_cast<const SdlTexture*>(sprite->texture.get());
  return t && (t->raster() || t->native()) ? t : nullptr;
}

// The tolerance suits canvas pixels. For texture coordinates the caller multiplies by 1000 first,
// which makes it 0.00005 of the texture.
bool Near(float a, float b) { return std::fabs(a - b) < 0.05f; }

// A quad that lands axis-aligned on screen is made exactly so, and cut to the canvas:
// the software renderer then copies it as a rectangle (and would otherwise scale all
// of an oversized one before cutting it).
void SnapRectangle(MeshBuffer& m, float width, float height) {
  // Only a single undivided quad qualifies; a mesh that was subdivided or cut into another shape
  // passes through unchanged.
  if (m.vertices.size() != 4 || m.indices.size() != 6) return;
  auto& v = m.vertices;
  float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
  for (auto& q : v) {
    x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
  }
  // At least one pixel each way also keeps the two sides further apart than Near's tolerance and
  // the divisions in `cut` away from zero.
  if (x1 - x0 < 1 || y1 - y0 < 1) return;
  // Texture coordinates at the left/right and top/bottom sides; the texture must
  // follow the axes (u with x, v with y) for this to be a plain copy.
  float uL = 0, uR = 0, vT = 0, vB = 0;
  // Which sides already have a texture coordinate, in the order left, right, top, bottom.
  bool seen[4] = {};
  for (auto& q : v) {
    bool left = Near(q.x, x0), right = Near(q.x, x1), top = Near(q.y, y0), bottom = Near(q.y, y1);
    // Each corner must lie on exactly one vertical and one horizontal side. A corner of a tilted
    // quad lies between the sides, so both flags are false and the mesh is left alone.
    if (left == right || top == bottom) return;
    float& u = left ? uL : uR;
    float& w = top ? vT : vB;
    // The second corner found on a side must agree with the first. A picture turned by 90 degrees
    // has u changing down its left side and is refused here.
    if ((seen[left ? 0 : 1] && !Near(u * 1000, q.u * 1000)) || (seen[top ? 2 : 3] && !Near(w * 1000, q.v * 1000))) return;
    u = q.u, w = q.v, seen[left ? 0 : 1] = seen[top ? 2 : 3] = true;
  }
  // Limits the span a..b to lo..hi and moves the texture coordinates in proportion. A span of
  // -100..300 with coordinates 0..1, cut at 0, has k0 = 100 / 400, so it becomes 0..300 with
  // 0.25..1. A span wholly outside is left as it was and so stays off the canvas.
  auto cut = [](float& a, float& b, float& ta, float& tb, float lo, float hi) {
    float na = std::max(a, lo), nb = std::min(b, hi);
    if (nb <= na) return;
    float k0 = (na - a) / (b - a), k1 = (nb - a) / (b - a);
    float t0 = ta + (tb - ta) * k0, t1 = ta + (tb - ta) * k1;
    a = na, b = nb, ta = t0, tb = t1;
  };
  cut(x0, x1, uL, uR, 0, width);
  cut(y0, y1, vT, vB, 0, height);
  // Corners in turn with the two triangles fanned from the first: the layout SDL's
  // software renderer recognises as a rectangle.
  v[0] = {x0, y0, uL, vT};
  v[1] = {x1, y0, uR, vT};
  v[2] = {x1, y1, uR, vB};
  v[3] = {x0, y1, uL, vB};
  m.indices = {0, 1, 2, 0, 2, 3};
}

}  // namespace

// A null `renderer` is accepted: the members are set up and the drawing methods then do nothing.
// alive_ is shared with every texture made here and tells them whether this object still exists.
SdlRenderer::SdlRenderer(SDL_Renderer* renderer, int canvasWidth, int canvasHeight)
    : renderer_(renderer), canvasWidth_(canvasWidth), canvasHeight_(canvasHeight),
      alive_(std::make_shared<bool>(true)) {
  vertices_.reserve(32768);
  indices_.reserve(65536);
  scratch_.reserve(1024);
  if (!renderer_) return;
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0 || std::strcmp(info.name, "software") == 0;
    Log::Format("Renderer: {}", info.name);
  }
  // From here on SDL takes coordinates in canvas pixels and scales and letterboxes them into the
  // real output.
  SDL_RenderSetLogicalSize(renderer_, canvasWidth_, canvasHeight_);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

// Destroys textures that belong to the SDL_Renderer but not the SDL_Renderer itself, which
// therefore has to outlive this object. Sprites may hold their SdlTexture for longer; they see
// alive_ turn false.
SdlRenderer::~SdlRenderer() {
  textCache_.Clear();
  glyphs_.Clear();
  if (frameTexture_ && renderer_) SDL_DestroyTexture(frameTexture_);
  *alive_ = false;
  // Another renderer may have been made current in the meantime, and that one must stay.
  if (Renderer::Current() == this) Renderer::SetCurrent(nullptr);
}

// Always returns a texture object that keeps the image's size, even when the image is empty or SDL
// could not make its texture; such a texture has no pixels to draw.
std::shared_ptr<Texture> SdlRenderer::CreateTexture(const Image& image) {
  int w = image.width(), h = image.height();
  SDL_Texture* t = nullptr;
  const auto& px = image.pixels();
  bool opaque = w > 0 && h > 0;
  // Looks at every fourth byte, the alpha, and stops at the first that is not 255. Only a fully
  // opaque picture may later be drawn with blending off.
  for (size_t i = 3; i < px.size() && opaque; i += 4) opaque = px[i] == 255;
  // Drawing in software needs only the pixels in memory; SDL's texture waits until asked for.
  const bool lazy = software_ && w > 0 && h > 0;
  if (renderer_ && w > 0 && h > 0 && !lazy) {
    t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) {
      Log::Format("Texture {}x{} not made: {}", w, h, SDL_GetError());
    } else {
      SDL_UpdateTexture(t, nullptr, px.data(), w * 4);
      SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    }
  }
  auto texture = std::make_shared<SdlTexture>(t, w, h, opaque, alive_);
  if (lazy) {
    // The software path wants premultiplied pixels, so it gets a converted copy and the Image need
    // not be kept.
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    RasterImage::Premultiply(px.data(), pixels.size(), pixels.data());
    texture->SetRasterPixels(std::move(pixels));
    if (renderer_) texture->MakeNativeLater(renderer_);
  }
  return texture;
}

// Starts a frame from nothing: the pending batch, the counters and the camera are dropped.
// SetCamera is therefore needed again in each frame before any world quad, or the quad is skipped.
void SdlRenderer::BeginFrame(Color clear) {
  ++frame_;
  stats_ = {};
  hasCamera_ = false;
  vertices_.clear();
  indices_.clear();
  batchTexture_ = nullptr;
  if (!renderer_) return;
  int ow = 0, oh = 0;
  if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) == 0 && ow > 0 && oh > 0) {
    // Output pixels per canvas pixel, by the tighter side. With a 720x1280 canvas, an output of
    // 1080x1280 gives min(1.5, 1) = 1. If the query fails, the previous scale stays in use.
    outputScale_ = std::min(ow / static_cast<float>(canvasWidth_), oh / static_cast<float>(canvasHeight_));
  }
  rasterFrame_ = false;
  if (software_ && rasterOn_ && BeginRasterFrame(clear)) return;
  SDL_SetRenderDrawColor(renderer_, Byte(clear.r), Byte(clear.g), Byte(clear.b), 255);
  SDL_RenderClear(renderer_);
}

// Returns false when this frame has to go through SDL instead. Failing to make the texture turns
// the software path off for later frames too, while a failed lock leaves it on and is tried again
// next frame.
bool SdlRenderer::BeginRasterFrame(Color clear) {
  // The frame covers the letterboxed canvas in output pixels, as SDL places it.
  SDL_Rect viewport{};
  float sx = 1, sy = 1;
  SDL_RenderGetViewport(renderer_, &viewport);
  SDL_RenderGetScale(renderer_, &sx, &sy);
  // SDL reports the viewport in canvas units, so it is multiplied by the scale: 720x1280 at 1.5 is
  // a frame of 1080x1920.
  int w = static_cast<int>(viewport.w * sx), h = static_cast<int>(viewport.h * sy);
  if (w <= 0 || h <= 0) return false;
  if (!frameTexture_ || w != frameWidth_ || h != frameHeight_) {
    if (frameTexture_) SDL_DestroyTexture(frameTexture_);
    frameTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    // A size of 0 after a failure never matches a real one, so no stale size is taken for a usable
    // texture.
    frameWidth_ = frameTexture_ ? w : 0;
    frameHeight_ = frameTexture_ ? h : 0;
    if (!frameTexture_) {
      Log::Format("Drawing through SDL: no {}x{} frame texture ({})", w, h, SDL_GetError());
      rasterOn_ = false;
      return false;
    }
    // The finished frame replaces what lies under it, so nothing has to be mixed when it is
    // copied.
    SDL_SetTextureBlendMode(frameTexture_, SDL_BLENDMODE_NONE);
  }
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(renderer_, &ow, &oh);
  if (ow != w || oh != h) {
    // Bars beside a letterboxed canvas.
    SDL_SetRenderDrawColor(renderer_, Byte(clear.r), Byte(clear.g), Byte(clear.b), 255);
    SDL_RenderClear(renderer_);
  }
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(frameTexture_, nullptr, &pixels, &pitch) != 0 || !pixels) return false;
  // SDL gives the pitch in bytes; the rasteriser counts in pixels of 4 bytes, and the pitch may be
  // wider than the row.
  raster_.Begin(static_cast<uint32_t*>(pixels), pitch / 4, w, h);
  // Locked streaming memory does not promise to hold the last frame, so every pixel has to be
  // written.
  raster_.Clear(clear);
  // Kept apart for x and y, because w and h were each cut to whole pixels and their ratios to the
  // canvas can differ slightly.
  toFrameX_ = w / static_cast<float>(canvasWidth_);
  toFrameY_ = h / static_cast<float>(canvasHeight_);
  rasterFrame_ = true;
  return true;
}

void SdlRenderer::EndFrame() {
  // Sends the last batch, which no later change of texture will push out. It must come before the
  // present and before the counters are copied.
  Flush();
  if (rasterFrame_) {
    // The unlock hands the written pixels to SDL, so it has to precede the copy. With null
    // rectangles the frame fills the viewport, which is the letterboxed canvas.
    SDL_UnlockTexture(frameTexture_);
    SDL_RenderCopy(renderer_, frameTexture_, nullptr, nullptr);
    rasterFrame_ = false;
  }
  if (renderer_) SDL_RenderPresent(renderer_);
  lastStats_ = stats_;
}

// Has to be called before anything is appended, as it may flush and empty the vertex list. When
// the batch goes on, batchOpaque_ is not raised again, since an earlier translucent tint in it may
// have lowered it.
void SdlRenderer::Use(SDL_Texture* texture, BlendMode blend, bool opaque) {
  if (texture == batchTexture_ && blend == batchBlend_) return;
  Flush();
  batchTexture_ = texture;
  batchBlend_ = blend;
  // Additive drawing must mix with what is below, however opaque the texture is.
  batchOpaque_ = opaque && blend == BlendMode::Alpha;
}

// Sends the pending triangles in one call and empties the lists. It is harmless to call with
// nothing pending, and without a renderer it just discards.
void SdlRenderer::Flush() {
  if (indices_.empty() || !renderer_) {
    vertices_.clear();
    indices_.clear();
    return;
  }
  SDL_BlendMode mode = batchBlend_ == BlendMode::Additive ? SDL_BLENDMODE_ADD
                       : batchOpaque_                    ? SDL_BLENDMODE_NONE
                                                         : SDL_BLENDMODE_BLEND;
  // SDL_RenderGeometry takes its blend mode from the texture when there is one, and from the
  // renderer's draw state otherwise.
  if (batchTexture_) {
    SDL_SetTextureBlendMode(batchTexture_, mode);
  } else {
    SDL_SetRenderDrawBlendMode(renderer_, mode);
  }
  SDL_RenderGeometry(renderer_, batchTexture_, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                     static_cast<int>(indices_.size()));
  stats_.triangles += static_cast<int>(indices_.size() / 3);
  ++stats_.batches;
  vertices_.clear();
  indices_.clear();
}

// A mesh numbers its vertices from 0, so its indices are shifted past those already pending: with
// 8 vertices in the batch, triangle 0 1 2 becomes 8 9 10.
void SdlRenderer::Append(const MeshBuffer& mesh, Color tint) {
  int base = static_cast<int>(vertices_.size());
  SDL_Color c = ToSdl(tint);
  // One translucent tint turns blending on for the whole batch. The opaque parts already in it
  // look the same when blended.
  if (c.a < 255) batchOpaque_ = false;
  for (const auto& v : mesh.vertices) vertices_.push_back({{v.x, v.y}, c, {v.u, v.v}});
  for (int i : mesh.indices) indices_.push_back(base + i);
}

// The camera's own screen size is replaced by the canvas size, so world quads project to the same
// canvas pixels the UI uses.
void SdlRenderer::SetCamera(const CameraView& camera) {
  CameraView view = camera;
  view.screenWidth = static_cast<float>(canvasWidth_);
  view.screenHeight = static_cast<float>(canvasHeight_);
  camera_ = CameraBasis(view);
  hasCamera_ = true;
}

void SdlRenderer::DrawWorldQuadRegion(const Sprite& sprite, const Vector3 corners[4], Color tint, TextureRegion region,
                                      BlendMode blend) {
  const SdlTexture* texture = TextureOf(&sprite);
  // World quads have no flat-colour form: without a usable texture nothing is drawn.
  if (!hasCamera_ || !texture || tint.a <= 0.0f) return;
  if (rasterFrame_) {
    RasterWorldQuad(*texture, corners, tint, region, blend);
    return;
  }
  // At least 1, so that a texture of zero size does not divide by zero.
  float tw = static_cast<float>(std::max(sprite.texture->width(), 1));
  float th = static_cast<float>(std::max(sprite.texture->height(), 1));
  float u0 = region.x / tw, u1 = (region.x + region.width) / tw;
  float v0 = region.y / th, v1 = (region.y + region.height) / th;
  // Corners start at the bottom left, but texture rows run downwards, so the first two corners
  // take v1, the region's lower edge.
  const float uv[4][2] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
  mesh_.Clear();
  if (!WorldQuadMesher::Build(camera_, corners, uv, mesh_)) return;
  // Must come before Append, because it only recognises a mesh that holds this one quad.
  SnapRectangle(mesh_, static_cast<float>(canvasWidth_), static_cast<float>(canvasHeight_));
  Use(texture->native(), blend, texture->opaque());
  Append(mesh_, tint);
}

void SdlRenderer::DrawScreenSprite(const Sprite* sprite, float x, float y, float w, float h, Color tint,
                                   float rotationDeg, Vector2 pivot, FillMethod fill, float fillAmount) {
  if (tint.a <= 0.0f) return;
  ScreenSpriteShape shape;
  shape.x = x;
  shape.y = y;
  shape.w = w;
  shape.h = h;
  shape.rotationDeg = rotationDeg;
  shape.pivot = pivot;
  shape.fill = fill;
  shape.fillAmount = fillAmount;
  // One output pixel measured in canvas pixels: at an output scale of 0.5 the seams fall on
  // multiples of 2.
  if (software_) shape.snapStep = 1.0f / outputScale_;
  const SdlTexture* texture = TextureOf(sprite);
  // Without a texture the shape keeps its default region and no borders, and the box is filled
  // with the tint.
  if (texture) {
    float tw = static_cast<float>(std::max(sprite->texture->width(), 1));
    float th = static_cast<float>(std::max(sprite->texture->height(), 1));
    shape.u0 = sprite->x / tw;
    shape.v0 = sprite->y / th;
    shape.u1 = (sprite->x + sprite->width) / tw;
    shape.v1 = (sprite->y + sprite->height) / th;
    shape.regionWidth = static_cast<float>(std::max(sprite->width, 1));
    shape.regionHeight = static_cast<float>(std::max(sprite->height, 1));
    shape.borderLeft = sprite->borderLeft;
    shape.borderRight = sprite->borderRight;
    shape.borderTop = sprite->borderTop;
    shape.borderBottom = sprite->borderBottom;
  }
  mesh_.Clear();
  ScreenMesher::Build(shape, mesh_);
  if (mesh_.indices.empty()) return;
  if (rasterFrame_) {
    // Passing a null image on would fill the box with flat colour, so a sprite whose pixels are
    // not in memory is skipped instead.
    if (texture && !texture->raster()) return;
    RasterMesh(texture ? texture->raster() : nullptr, tint);
    return;
  }
  Use(texture ? texture->native() : nullptr, BlendMode::Alpha, texture && texture->opaque());
  Append(mesh_, tint);
}

void SdlRenderer::DrawScreenRect(float x, float y, float w, float h, Color color) {
  DrawScreenSprite(nullptr, x, y, w, h, color);
}

namespace {

// Font sizes that text is rasterised at. They must stay in ascending order, since RasterSize takes
// the first that is large enough. The gaps widen with size, so growing text passes through few
// rasters.
constexpr int kRasterSteps[] = {8,  9,  10, 11, 12, 13, 14, 15, 16,  17,  18,  20,  22,  24,  26,  28,  30,
                                32, 34, 36, 40, 44, 48, 52, 56, 60,  64,  72,  80,  88,  96,  104, 112, 120,
                                128, 144, 160, 176, 192, 208, 224, 240, 256, 288, 320, 352, 384};

}  // namespace

// Rounds up to a step, so text is normally shrunk a little rather than enlarged: 33 pixels uses
// 34. The 0.01 keeps a size like 32.005 on step 32. Beyond the last step, 384 is used and
// stretched.
int SdlRenderer::RasterSize(float pixels) {
  for (int s : kRasterSteps) {
    if (pixels <= s + 0.01f) return s;
  }
  return kRasterSteps[std::size(kRasterSteps) - 1];
}

// Called by Lookup after a cache miss. It renders the text in white, so one raster serves every
// colour, and stores it in textCache_. Null means there is no font or renderer, and nothing is
// cached then.
const TextCache::Entry* SdlRenderer::Rasterise(std::string_view text, int rasterPx, int wrapPx, TextAlign align,
                                               bool bold) {
  TTF_Font* font = fonts_.Get(bold, rasterPx);
  if (!font || !renderer_) return nullptr;
  Flush();  // an eviction may free a texture the pending batch still uses
  // SDL_ttf needs a string that ends in a zero byte, which a string_view does not promise.
  scratch_.assign(text);
  SDL_Color white{255, 255, 255, 255};
  SDL_Surface* surface = nullptr;
  bool multiline = text.find('\n') != std::string_view::npos;
  // Characters the game's face lacks (a name in another script) come from fallback faces.
  surface = fonts_.RenderWithFallback(text, bold, rasterPx,
                                      align == TextAlign::Left ? -1 : align == TextAlign::Right ? 1 : 0);
  if (!surface && (wrapPx > 0 || multiline)) {
    // Alignment is a setting of the font object, which is used for other texts too, so it is set
    // before each wrapped render.
    TTF_SetFontWrappedAlign(font, align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                  : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                              : TTF_WRAPPED_ALIGN_CENTER);
    // A width of 0 makes SDL_ttf break at newlines alone.
    surface = TTF_RenderUTF8_Blended_Wrapped(font, scratch_.c_str(), white, static_cast<Uint32>(std::max(wrapPx, 0)));
  } else if (!surface) {
    surface = TTF_RenderUTF8_Blended(font, scratch_.c_str(), white);
  }
  TextCache::Entry entry;
  if (surface) {
    // The texture gets its own copy of the pixels, so the surface can be freed below.
    entry.texture = SDL_CreateTextureFromSurface(renderer_, surface);
    entry.width = surface->w;
    entry.height = surface->h;
    if (software_ && surface->w > 0 && surface->h > 0 && surface->format->BytesPerPixel == 4) {
      // Text is white, so its coverage is most of it; a colour face's glyphs (emoji) keep
      // their colours. Premultiplied ARGB.
      entry.pixels.resize(static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h));
      const SDL_PixelFormat& f = *surface->format;
      for (int y = 0; y < surface->h; ++y) {
        // Rows are stepped by the pitch in bytes, which may be more than width times 4.
        const auto* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch);
        uint32_t* out = entry.pixels.data() + static_cast<size_t>(y) * surface->w;
        for (int x = 0; x < surface->w; ++x) {
          const uint32_t p = src[x];
          // The masks and shifts come from the surface, so any channel order works. White at alpha
          // 128 gives 255 * 128 / 255 = 128 in each channel, so 0x80808080.
          const uint32_t a = (p & f.Amask) >> f.Ashift;
          const uint32_t r = ((p & f.Rmask) >> f.Rshift) * a / 255;
          const uint32_t g = ((p & f.Gmask) >> f.Gshift) * a / 255;
          const uint32_t b = ((p & f.Bmask) >> f.Bshift) * a / 255;
          out[x] = a << 24 | r << 16 | g << 8 | b;
        }
      }
      // Points into the entry's own vector. Moving a vector keeps its buffer, so the pointer
      // survives the std::move below; a copied entry would still point at the old one's pixels.
      entry.raster.pixels = entry.pixels.data();
      entry.raster.width = surface->w;
      entry.raster.height = surface->h;
      entry.raster.serial = RasterImage::NextSerial();
    }
    SDL_FreeSurface(surface);
    if (entry.texture) {
      SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
    }
  }
  ++stats_.textRenders;
  // A text that cannot be drawn is cached too, so it is not retried every frame.
  TextCache::Key key{text, rasterPx, wrapPx, static_cast<int>(align), bold};
  return textCache_.Insert(key, std::move(entry), frame_);
}

// Finds or makes the raster for a text: first as a single line, then wrapped if that line is too
// wide and has a space to break at. Text with a newline goes straight to the wrapped form.
// `boxWidth` is in canvas pixels, and 0 or less means no limit.
const TextCache::Entry* SdlRenderer::Lookup(std::string_view text, int rasterPx, float boxWidth, float drawScale,
                                            TextAlign align, bool bold) {
  bool multiline = text.find('\n') != std::string_view::npos;
  // The box width in raster pixels: 200 canvas pixels at a drawScale of 0.5 allow 400.
  int maxPx = boxWidth > 0 ? static_cast<int>(boxWidth / drawScale) : 0;
  if (!multiline) {
    TextCache::Key line{text, rasterPx, 0, static_cast<int>(align), bold};
    const TextCache::Entry* e = textCache_.Find(line, frame_);
    if (!e) e = Rasterise(text, rasterPx, 0, align, bold);
    // One line that fits, or cannot be broken: the shrink-to-fit in DrawText handles it.
    if (!e || maxPx <= 0 || e->width <= maxPx || text.find(' ') == std::string_view::npos) return e;
  }
  // Wrap widths come in steps of 8 pixels so a box that animates does not rasterise every frame.
  int wrapPx = maxPx > 0 ? std::max(8, maxPx / 8 * 8) : 0;
  // A limit of 405 gives 405 / 8 * 8 = 400, so limits from 400 to 407 share one raster. The floor
  // of 8 keeps a very narrow box from reaching 0, which would mean no wrapping.
  TextCache::Key wrapped{text, rasterPx, wrapPx, static_cast<int>(align), bold};
  const TextCache::Entry* e = textCache_.Find(wrapped, frame_);
  return e ? e : Rasterise(text, rasterPx, wrapPx, align, bold);
}

// Null sends the caller to Lookup: the atlas is off, the text has a character it lacks, or no
// strip could be made.
const GlyphAtlas::Strip* SdlRenderer::Digits(std::string_view text, int rasterPx, bool bold) {
  if (!glyphAtlasOn_ || !GlyphAtlas::Covers(text) || !renderer_) return nullptr;
  // A strip that exists is returned before the flush, so drawing known digits does not break the
  // batch.
  if (const GlyphAtlas::Strip* s = glyphs_.Find(rasterPx, bold, frame_)) return s;
  Flush();  // a strip made now may free one the pending batch still uses
  ++stats_.textRenders;
  return glyphs_.Get(fonts_, renderer_, software_, rasterPx, bold, frame_);
}

// Picks a raster, works out its box in canvas pixels, then draws it by the frame's path. Digit
// strips are tried first; they are never wrapped, only shrunk to the box.
void SdlRenderer::DrawText(std::string_view text, float x, float y, float w, float h, float size, Color color,
                           TextAlign align, bool bold) {
  if (text.empty() || size <= 0.5f || color.a <= 0.0f || !renderer_) return;
  int rasterPx = RasterSize(size * outputScale_);
  // Canvas pixels per texture pixel: the raster was made for size × outputScale.
  float drawScale = size / static_cast<float>(rasterPx);
  const GlyphAtlas::Strip* digits = Digits(text, rasterPx, bold);
  const TextCache::Entry* e = digits ? nullptr : Lookup(text, rasterPx, w, drawScale, align, bold);
  // An entry without a texture is a remembered failure, so the text is skipped.
  if (!digits && (!e || !e->texture)) return;
  const int rasterWidth = digits ? GlyphAtlas::Width(*digits, text) : e->width;
  const int rasterHeight = digits ? digits->height : e->height;
  float tw = rasterWidth * drawScale, th = rasterHeight * drawScale;
  if (w > 0 && tw > w) {
    float k = w / tw;
    tw *= k;
    th *= k;
  }
  float x0 = align == TextAlign::Left ? x : align == TextAlign::Right ? (w > 0 ? x + w - tw : x - tw)
                                                                      : (w > 0 ? x + (w - tw) * 0.5f : x - tw * 0.5f);
  float y0 = h > 0 ? y + (h - th) * 0.5f : y - th * 0.5f;
  // True when the raster maps one to one to output pixels, so neither shrunk nor between steps:
  // size 20 at an output scale of 1.5 uses the raster of 30 exactly.
  if (std::fabs(tw * outputScale_ - rasterWidth) < 0.01f) {
    // Unscaled text lands on whole output pixels, which keeps glyphs crisp.
    x0 = std::round(x0 * outputScale_) / outputScale_;
    y0 = std::round(y0 * outputScale_) / outputScale_;
  }
  if (digits) {
    // The scale is taken from tw again, since fitting to the box may have reduced it below
    // drawScale.
    DrawDigits(*digits, text, x0, y0, rasterWidth > 0 ? tw / rasterWidth : 0, color);
    return;
  }
  if (rasterFrame_) {
    if (e->raster.pixels) {
      raster_.CopyRect(x0 * toFrameX_, y0 * toFrameY_, (x0 + tw) * toFrameX_, (y0 + th) * toFrameY_, &e->raster, 0, 0,
                       static_cast<float>(e->width), static_cast<float>(e->height), color, BlendMode::Alpha);
      stats_.triangles += 2;
      ++stats_.batches;
    }
    return;
  }
  SDL_Color c = ToSdl(color);
  // Comes before `base` is read, because a flush in here empties vertices_ and the indices would
  // point past the end.
  Use(e->texture, BlendMode::Alpha);
  int base = static_cast<int>(vertices_.size());
  vertices_.push_back({{x0, y0}, c, {0, 0}});
  vertices_.push_back({{x0 + tw, y0}, c, {1, 0}});
  vertices_.push_back({{x0 + tw, y0 + th}, c, {1, 1}});
  vertices_.push_back({{x0, y0 + th}, c, {0, 1}});
  for (int i : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + i);
}

void SdlRenderer::DrawDigits(const GlyphAtlas::Strip& s, std::string_view text, float x0, float y0, float scale,
                             Color color) {
  // `scale`: canvas pixels per raster pixel.
  const float th = s.height * scale;
  // The pen counts whole raster pixels and is scaled anew for each glyph, so rounding errors do
  // not add up along the line.
  int pen = 0;
  SDL_Color c = ToSdl(color);
  if (!rasterFrame_) Use(s.texture, BlendMode::Alpha);
  const float sw = static_cast<float>(std::max(s.width, 1)), sh = static_cast<float>(std::max(s.height, 1));
  for (char ch : text) {
    // Relies on Digits having accepted the text through GlyphAtlas::Covers, so the index can be
    // used without a check.
    const int i = GlyphAtlas::Index(ch);
    const float gx = x0 + pen * scale, gw = s.w[i] * scale;
    pen += s.advance[i];
    // Comes after the pen has moved, so a character with no picture still takes up its space.
    if (s.w[i] <= 0) continue;
    if (rasterFrame_) {
      if (s.raster.pixels) {
        raster_.CopyRect(gx * toFrameX_, y0 * toFrameY_, (gx + gw) * toFrameX_, (y0 + th) * toFrameY_, &s.raster,
                         static_cast<float>(s.x[i]), 0, static_cast<float>(s.w[i]), static_cast<float>(s.height), color,
                         BlendMode::Alpha);
      }
      continue;
    }
    // The glyph's place in the strip as a share of its width: in a strip 200 wide, a glyph at 40
    // that is 20 wide spans 0.2 to 0.3.
    const float u0 = s.x[i] / sw, u1 = (s.x[i] + s.w[i]) / sw, v1 = s.height / sh;
    int base = static_cast<int>(vertices_.size());
    vertices_.push_back({{gx, y0}, c, {u0, 0}});
    vertices_.push_back({{gx + gw, y0}, c, {u1, 0}});
    vertices_.push_back({{gx + gw, y0 + th}, c, {u1, v1}});
    vertices_.push_back({{gx, y0 + th}, c, {u0, v1}});
    for (int k : {0, 1, 2, 0, 2, 3}) indices_.push_back(base + k);
  }
  stats_.triangles += 2 * static_cast<int>(text.size());
  ++stats_.batches;
}

// Gives the size of the text without wrapping. A miss rasterises the text and may flush the batch,
// just as drawing does.
Vector2 SdlRenderer::MeasureText(std::string_view text, float size, bool bold) {
  if (text.empty() || size <= 0) return {0, 0};
  // Measured by the raster the text is drawn with, so layout and drawing agree and a
  // text measured every frame costs a cache lookup.
  int rasterPx = RasterSize(size * outputScale_);
  float drawScale = size / static_cast<float>(rasterPx);
  if (const GlyphAtlas::Strip* digits = Digits(text, rasterPx, bold)) {
    return {GlyphAtlas::Width(*digits, text) * drawScale, digits->height * drawScale};
  }
  const TextCache::Entry* e = Lookup(text, rasterPx, 0, drawScale, TextAlign::Center, bold);
  // A rough guess when no raster can be made: 10 bytes of text at size 20 give 110 by 25.
  if (!e || !e->texture) return {static_cast<float>(text.size()) * size * 0.55f, size * 1.25f};
  return {e->width * drawScale, e->height * drawScale};
}

// Fills the atlas or the cache for each raster step the given sizes can reach. Text with newlines
// is left out, and so are wrapped forms, which depend on the box.
void SdlRenderer::PrepareText(std::string_view text, bool bold, TextAlign align, float minSize, float maxSize) {
  if (text.empty() || !renderer_ || text.find('\n') != std::string_view::npos) return;
  // The limits use the output scale known now, as DrawText does. At scale 1, sizes 20 to 30
  // prepare steps 20, 22, 24, 26, 28 and 30; a later change of output size can call for others.
  const int lo = RasterSize(std::max(minSize, 0.0f) * outputScale_);
  const int hi = RasterSize(std::max(maxSize, minSize) * outputScale_);
  for (int rasterPx : kRasterSteps) {
    if (rasterPx < lo || rasterPx > hi) continue;
    if (Digits(text, rasterPx, bold)) continue;
    // A box width of 0 stops before any wrapping, so the drawScale passed here has no effect.
    // `align` matters because it is part of the cache key.
    Lookup(text, rasterPx, 0, 1.0f, align, bold);
  }
}

// The texture stays the cache's property: the caller must not destroy it, nor keep it, as a later
// text may evict it.
SDL_Texture* SdlRenderer::TextTexture(std::string_view text, float size, bool bold) {
  int rasterPx = RasterSize(size * outputScale_);
  const TextCache::Entry* e = Lookup(text, rasterPx, 0, size / static_cast<float>(rasterPx), TextAlign::Center, bold);
  return e ? e->texture : nullptr;
}

// Draws a world quad into the locked frame. One that faces the camera upright is copied as a
// stretched box; others are cut at the near and far planes and filled as a polygon with
// perspective.
void SdlRenderer::RasterWorldQuad(const SdlTexture& texture, const Vector3 corners[4], Color tint,
                                  TextureRegion region, BlendMode blend) {
  const RasterImage* image = texture.raster();
  if (!image) return;
  // Texture positions in texels at the corners: bottom-left, bottom-right, top-right, top-left.
  const float u0 = region.x, u1 = region.x + region.width, v0 = region.y, v1 = region.y + region.height;
  const float uv[4][2] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
  struct Corner {
    Vector3 p;
    float u, v;
  };
  // Cutting a four-cornered convex shape by one plane adds at most one corner, so two planes give
  // at most 6 and the array has room.
  Corner poly[8];
  int n = 0;
  float zMin = 1e30f, zMax = -1e30f;
  for (int i = 0; i < 4; ++i) {
    poly[i] = {camera_.ToView(corners[i]), uv[i][0], uv[i][1]};
    zMin = std::min(zMin, poly[i].p.z);
    zMax = std::max(zMax, poly[i].p.z);
  }
  n = 4;
  // Wholly before the near plane or wholly beyond the far one.
  if (zMax < camera_.nearClip || zMin > camera_.farClip) return;

  // A picture facing the camera upright lands as a box on screen: stretched with filtering.
  if (zMin >= camera_.nearClip && zMax - zMin <= zMin * 1e-4f) {
    // All corners are at nearly one depth here (at a depth of 10 they differ by 0.001 at most), so
    // perspective does not bend the texture and a plain stretch is right.
    Vector2 s[4];
    for (int i = 0; i < 4; ++i) s[i] = camera_.Project(poly[i].p);
    // Corner 0 is the bottom left and screen y grows downwards, so it must have the larger y.
    // Mirrored, upside-down or turned pictures fail the test and go on to the polygon.
    if (Near(s[0].y, s[1].y) && Near(s[2].y, s[3].y) && Near(s[0].x, s[3].x) && Near(s[1].x, s[2].x) &&
        s[1].x > s[0].x && s[0].y > s[3].y) {
      raster_.CopyRect(s[0].x * toFrameX_, s[3].y * toFrameY_, s[1].x * toFrameX_, s[0].y * toFrameY_, image, u0, v0,
                       u1 - u0, v1 - v0, tint, blend);
      stats_.triangles += 2;
      ++stats_.batches;
      return;
    }
  }
  // Cut away what lies before the near plane or beyond the far one.
  auto clip = [&](float plane, bool keepAbove) {
    // Walks the edges in order, keeping each corner on the wanted side and adding a point where an
    // edge crosses the plane. The result goes back into `poly` and `n`, so a second cut works on
    // the first one's outcome.
    Corner out[8];
    int m = 0;
    for (int i = 0; i < n; ++i) {
      const Corner& a = poly[i];
      const Corner& b = poly[(i + 1) % n];
      bool aIn = keepAbove ? a.p.z >= plane : a.p.z <= plane;
      bool bIn = keepAbove ? b.p.z >= plane : b.p.z <= plane;
      if (aIn) out[m++] = a;
      if (aIn != bIn && m < 8) {
        // How far along the edge the plane lies: from depth 0.5 to 2.5 with the plane at 1, k =
        // 0.25. The ends are on different sides, so the divisor is not 0. Texture positions can be
        // mixed linearly here because the perspective divide has not happened yet.
        float k = (plane - a.p.z) / (b.p.z - a.p.z);
        out[m++] = {a.p + (b.p - a.p) * k, a.u + (b.u - a.u) * k, a.v + (b.v - a.v) * k};
      }
    }
    std::copy(out, out + m, poly);
    n = m;
  };
  // The near cut has to come before Project and the 1 / z below, which need depths in front of the
  // camera.
  if (zMin < camera_.nearClip) clip(camera_.nearClip, true);
  if (n >= 3 && zMax > camera_.farClip) clip(camera_.farClip, false);
  if (n < 3) return;
  RasterVertex rv[8];
  for (int i = 0; i < n; ++i) {
    Vector2 s = camera_.Project(poly[i].p);
    // u / z, v / z and 1 / z change evenly across the screen while u and v do not. At depth 2, u =
    // 64 is passed as 32 with q = 0.5, and 32 / 0.5 gives 64 back.
    float q = 1.0f / poly[i].p.z;
    rv[i] = {s.x * toFrameX_, s.y * toFrameY_, poly[i].u * q, poly[i].v * q, q};
  }
  raster_.FillPolygon(rv, n, image, tint, blend);
  stats_.triangles += n - 2;
  ++stats_.batches;
}

// Draws what ScreenMesher has just left in mesh_. A null image means flat colour.
void SdlRenderer::RasterMesh(const RasterImage* image, Color tint) {
  const auto& v = mesh_.vertices;
  const auto& idx = mesh_.indices;
  // Mesh coordinates run from 0 to 1 and the rasteriser counts in texels, so they are multiplied
  // by the image's size.
  const float tw = image ? static_cast<float>(image->width) : 1.0f, th = image ? static_cast<float>(image->height) : 1.0f;
  auto corner = [&](const MeshVertex& m) {
    // The last value is 1 at every corner because UI pictures have no depth.
    return RasterVertex{m.x * toFrameX_, m.y * toFrameY_, m.u * tw, m.v * th, 1.0f};
  };
  // Patches come as four corners and two triangles (0 1 2, 0 2 3); one that stands
  // upright on screen is a stretched box.
  const bool patches = v.size() % 4 == 0 && idx.size() == v.size() / 4 * 6;
  // The counts tell the layout: 8 vertices with 12 indices are two patches, which can be taken
  // four corners at a time without reading the indices.
  if (patches) {
    for (size_t k = 0; k < v.size(); k += 4) {
      const MeshVertex &a = v[k], &b = v[k + 1], &c = v[k + 2], &d = v[k + 3];
      // Compares exactly, in the corner order top left, top right, bottom right, bottom left. A
      // rotated patch, or one whose texture runs backwards, is filled as a polygon instead.
      if (a.y == b.y && d.y == c.y && a.x == d.x && b.x == c.x && b.x > a.x && d.y > a.y && a.u == d.u &&
          b.u == c.u && a.v == b.v && d.v == c.v && b.u >= a.u && d.v >= a.v) {
        raster_.CopyRect(a.x * toFrameX_, a.y * toFrameY_, c.x * toFrameX_, c.y * toFrameY_, image, a.u * tw,
                         a.v * th, (b.u - a.u) * tw, (d.v - a.v) * th, tint, BlendMode::Alpha);
      } else {
        const RasterVertex quad[4] = {corner(a), corner(b), corner(c), corner(d)};
        raster_.FillPolygon(quad, 4, image, tint, BlendMode::Alpha);
      }
    }
  } else {
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
      const RasterVertex tri[3] = {corner(v[static_cast<size_t>(idx[i])]), corner(v[static_cast<size_t>(idx[i + 1])]),
                                   corner(v[static_cast<size_t>(idx[i + 2])])};
      raster_.FillPolygon(tri, 3, image, tint, BlendMode::Alpha);
    }
  }
  stats_.triangles += static_cast<int>(idx.size() / 3);
  ++stats_.batches;
}

// Reads the output back from SDL and saves the canvas part of it without the letterbox bars.
bool SdlRenderer::SaveScreenshot(const std::string& path) {
  if (!renderer_) return false;
  Flush();
  SDL_Rect viewport{};
  float sx = 1, sy = 1;
  SDL_RenderGetViewport(renderer_, &viewport);
  SDL_RenderGetScale(renderer_, &sx, &sy);
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  int w = static_cast<int>(std::lround(viewport.w * sx)), h = static_cast<int>(std::lround(viewport.h * sy));
  // If the computed size is empty or larger than the output, the whole output is saved instead.
  if (w <= 0 || h <= 0 || w > outW || h > outH) {
    w = outW;
    h = outH;
  }
  // SDL reads its own rounding of the scaled viewport, which at some window sizes is a pixel
  // wider or taller than the one worked out above; read into a surface of the whole output,
  // which holds any viewport, and save the part that is the picture.
  SDL_Surface* whole = SDL_CreateRGBSurfaceWithFormat(0, std::max(outW, 1), std::max(outH, 1), 32, SDL_PIXELFORMAT_RGBA32);
  if (!whole) {
    Log::Format("Screenshot failed: {}", SDL_GetError());
    return false;
  }
  // A null rectangle reads the current viewport, and its rows land at the top left of `whole`,
  // where the picture is then cut out.
  bool ok = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, whole->pixels, whole->pitch) == 0;
  if (!ok) Log::Format("Screenshot failed: {}", SDL_GetError());
  // A copy of rows of its own width: not every PNG writer honours a wider row pitch.
  SDL_Surface* view = ok ? SDL_CreateRGBSurfaceWithFormatFrom(whole->pixels, w, h, 32, whole->pitch, SDL_PIXELFORMAT_RGBA32)
                         : nullptr;
  // The view only borrows the pixels of `whole`, using its wide pitch. The conversion makes a
  // separate copy, after which the view can go.
  SDL_Surface* picture = view ? SDL_ConvertSurfaceFormat(view, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
  SDL_FreeSurface(view);
  if (ok && !picture) {
    Log::Format("Screenshot failed: {}", SDL_GetError());
    ok = false;
  }
  if (ok && IMG_SavePNG(picture, path.c_str()) != 0) {
    Log::Format("Screenshot not written to {}: {}", path, IMG_GetError());
    ok = false;
  }
  // SDL_FreeSurface ignores null, so failed attempts leave through the same cleanup.
  SDL_FreeSurface(picture);
  SDL_FreeSurface(whole);
  return ok;
}

}  // namespace engine
