#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/render/FontSet.h"
#include "platform/render/GlyphAtlas.h"
#include "platform/render/MeshBuffer.h"
#include "platform/render/Renderer.h"
#include "platform/render/SoftwareRaster.h"
#include "platform/render/TextCache.h"

namespace engine {

class SdlTexture;

// The renderer on an SDL_Renderer (GPU, or the software one headless). Draws are
// gathered into one vertex buffer while they share a texture and blend mode, then
// handed to SDL_RenderGeometry; the buffers are kept from frame to frame. On the software
// renderer the frame is drawn by SoftwareRaster instead and shown with one copy.
class SdlRenderer final : public Renderer {
 public:
  // Does not own `renderer`; destroy this object before the SDL renderer.
  explicit SdlRenderer(SDL_Renderer* renderer, int canvasWidth = 720, int canvasHeight = 1280);
  ~SdlRenderer() override;

  int canvasWidth() const override { return canvasWidth_; }
  int canvasHeight() const override { return canvasHeight_; }
  std::shared_ptr<Texture> CreateTexture(const Image& image) override;

  void BeginFrame(Color clear) override;
  void EndFrame() override;

  void SetCamera(const CameraView& camera) override;
  void DrawWorldQuadRegion(const Sprite& sprite, const Vector3 corners[4], Color tint, TextureRegion region,
                           BlendMode blend) override;

  void DrawScreenSprite(const Sprite* sprite, float x, float y, float w, float h, Color tint, float rotationDeg = 0,
                        Vector2 pivot = {0.5f, 0.5f}, FillMethod fill = FillMethod::None,
                        float fillAmount = 1.0f) override;
  void DrawScreenRect(float x, float y, float w, float h, Color color) override;
  void DrawText(std::string_view text, float x, float y, float w, float h, float size, Color color,
                TextAlign align = TextAlign::Center, bool bold = false) override;
  Vector2 MeasureText(std::string_view text, float size, bool bold = false) override;
  void PrepareText(std::string_view text, bool bold, TextAlign align = TextAlign::Center, float minSize = 0,
                   float maxSize = 1e9f) override;

  bool SaveScreenshot(const std::string& path) override;
  RenderStats lastFrameStats() const override { return lastStats_; }

  SDL_Renderer* native() const { return renderer_; }
  bool software() const { return software_; }
  // The software renderer draws the frame with our own rasteriser (the default) or, when
  // switched off, through SDL's triangles as the accelerated renderers do; for tests
  // that compare the two.
  bool rasterising() const { return software_ && rasterOn_; }
  void SetRasterising(bool on) { rasterOn_ = on; }
  // Numbers come from the glyph atlas (the default) or, switched off, are rasterised
  // whole like any text; for tests that compare the two.
  void SetGlyphAtlas(bool on) { glyphAtlasOn_ = on; }
  const TextCache& textCache() const { return textCache_; }
  // The texture a text would be drawn with (rasterised now if needed); for tests.
  SDL_Texture* TextTexture(std::string_view text, float size, bool bold = false);
  // The raster size used for a font size: whole pixels, in steps that grow with size,
  // so text whose size animates reuses a few rasterisations.
  static int RasterSize(float pixels);

 private:
  void Use(SDL_Texture* texture, BlendMode blend, bool opaque = false);
  bool BeginRasterFrame(Color clear);
  void RasterWorldQuad(const SdlTexture& texture, const Vector3 corners[4], Color tint, TextureRegion region,
                       BlendMode blend);
  void RasterMesh(const RasterImage* image, Color tint);
  const GlyphAtlas::Strip* Digits(std::string_view text, int rasterPx, bool bold);
  void DrawDigits(const GlyphAtlas::Strip& strip, std::string_view text, float x0, float y0, float scale, Color color);
  void Flush();
  void Append(const MeshBuffer& mesh, Color tint);
  const TextCache::Entry* Rasterise(std::string_view text, int rasterPx, int wrapPx, TextAlign align, bool bold);
  const TextCache::Entry* Lookup(std::string_view text, int rasterPx, float boxWidth, float drawScale,
                                 TextAlign align, bool bold);

  SDL_Renderer* renderer_;
  int canvasWidth_, canvasHeight_;
  bool software_ = false;
  std::shared_ptr<bool> alive_;
  float outputScale_ = 1;
  uint64_t frame_ = 0;

  CameraBasis camera_;
  bool hasCamera_ = false;

  SDL_Texture* batchTexture_ = nullptr;
  BlendMode batchBlend_ = BlendMode::Alpha;
  bool batchOpaque_ = false;
  std::vector<SDL_Vertex> vertices_;
  std::vector<int> indices_;
  MeshBuffer mesh_;

  FontSet fonts_;
  TextCache textCache_;
  GlyphAtlas glyphs_;
  bool glyphAtlasOn_ = true;
  std::string scratch_;

  RenderStats stats_, lastStats_;

  // The software path: the frame drawn in memory, then shown with one copy.
  bool rasterOn_ = true;
  bool rasterFrame_ = false;
  SoftwareRaster raster_;
  SDL_Texture* frameTexture_ = nullptr;
  int frameWidth_ = 0, frameHeight_ = 0;
  float toFrameX_ = 1, toFrameY_ = 1;
};

}  // namespace engine
