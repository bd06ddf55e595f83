#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/Renderer.h"

namespace uitest {

// A renderer that remembers what it was asked to draw, for checking the draw pass.
// Texts are measured as a fixed-width font: each character half the font size wide.
class RecordingRenderer final : public engine::Renderer {
 public:
  enum class Kind { Sprite, Rect, Text };
  struct Call {
    Kind kind;
    const engine::Sprite* sprite = nullptr;
    float x = 0, y = 0, w = 0, h = 0;
    engine::Color color;
    float rotation = 0;
    engine::Vector2 pivot{};
    engine::FillMethod fill = engine::FillMethod::None;
    float fillAmount = 1;
    float size = 0;
    std::string text;
  };

  RecordingRenderer() { calls.reserve(256); }

  std::vector<Call> calls;
  // Counting only, so a test can watch for allocations in the draw pass.
  bool record = true;
  int drawCount = 0;
  int measureCount = 0;
  // Each frame starts a fresh list, so `calls` holds what the last frame drew.
  bool clearEachFrame = false;
  // What a screenshot does; none is taken when unset.
  std::function<bool(const std::string& path)> screenshot;

  int canvasWidth() const override { return 720; }
  int canvasHeight() const override { return 1280; }
  std::shared_ptr<engine::Texture> CreateTexture(const engine::Image&) override { return nullptr; }
  void BeginFrame(engine::Color) override {
    if (clearEachFrame) calls.clear();
  }
  void EndFrame() override {}
  void SetCamera(const engine::CameraView&) override {}
  void DrawWorldQuadRegion(const engine::Sprite&, const engine::Vector3[4], engine::Color, engine::TextureRegion,
                           engine::BlendMode) override {}
  void DrawScreenSprite(const engine::Sprite* sprite, float x, float y, float w, float h, engine::Color tint,
                        float rotationDeg, engine::Vector2 pivot, engine::FillMethod fill, float fillAmount) override {
    ++drawCount;
    if (record) calls.push_back({Kind::Sprite, sprite, x, y, w, h, tint, rotationDeg, pivot, fill, fillAmount, 0, {}});
  }
  void DrawScreenRect(float x, float y, float w, float h, engine::Color color) override {
    ++drawCount;
    if (record) calls.push_back({Kind::Rect, nullptr, x, y, w, h, color, 0, {}, engine::FillMethod::None, 1, 0, {}});
  }
  void DrawText(std::string_view text, float x, float y, float w, float h, float size, engine::Color color,
                engine::TextAlign, bool) override {
    ++drawCount;
    if (record) {
      calls.push_back({Kind::Text, nullptr, x, y, w, h, color, 0, {}, engine::FillMethod::None, 1, size, std::string(text)});
    }
  }
  engine::Vector2 MeasureText(std::string_view text, float size, bool) override {
    ++measureCount;
    return {static_cast<float>(text.size()) * size * 0.5f, size};
  }
  bool SaveScreenshot(const std::string& path) override { return screenshot && screenshot(path); }
};

}  // namespace uitest
