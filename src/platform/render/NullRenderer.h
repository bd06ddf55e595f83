#pragma once

#include "platform/render/Renderer.h"

namespace engine {

// Draws nothing: for running game logic without a window. Textures keep their sizes
// and text measures as a rough estimate, so layout code still sees sensible numbers.
class NullRenderer final : public Renderer {
 public:
  int canvasWidth() const override { return 720; }
  int canvasHeight() const override { return 1280; }
  std::shared_ptr<Texture> CreateTexture(const Image& image) override;
  void BeginFrame(Color) override {}
  void EndFrame() override {}
  void SetCamera(const CameraView&) override {}
  void DrawWorldQuadRegion(const Sprite&, const Vector3[4], Color, TextureRegion, BlendMode) override {}
  void DrawScreenSprite(const Sprite*, float, float, float, float, Color, float, Vector2, FillMethod,
                        float) override {}
  void DrawScreenRect(float, float, float, float, Color) override {}
  void DrawText(std::string_view, float, float, float, float, float, Color, TextAlign, bool) override {}
  Vector2 MeasureText(std::string_view text, float size, bool bold = false) override;
  bool SaveScreenshot(const std::string& path) override;
};

}  // namespace engine
