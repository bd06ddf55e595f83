#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/Math.h"
#include "platform/render/CameraView.h"
#include "platform/render/Image.h"
#include "platform/render/Sprite.h"

namespace engine {

enum class TextAlign { Left, Center, Right };
// Radial360 starts at the top and runs clockwise, as a countdown ring reads.
// Horizontal fills from the left, Vertical from the bottom.
enum class FillMethod { None, Horizontal, Vertical, Radial360 };
enum class BlendMode { Alpha, Additive };

// A part of a texture in texture pixels.
struct TextureRegion {
  float x = 0, y = 0, width = 0, height = 0;
};

// What the last frame cost; tests and benchmarks read it.
struct RenderStats {
  int triangles = 0;
  int batches = 0;
  int textRenders = 0;  // texts rasterised anew (cache misses)
};

// Everything drawn in one frame goes through the renderer, in the order asked, back to
// front: first the world (through the current camera), then the UI canvas in screen
// pixels (720×1280 reference, y down). Textured triangles via SDL_RenderGeometry.
// Reachable as Renderer::Current() once the window made it.
class Renderer {
 public:
  virtual ~Renderer() = default;
  static Renderer* Current();
  static void SetCurrent(Renderer* r);

  virtual int canvasWidth() const = 0;   // 720
  virtual int canvasHeight() const = 0;  // 1280

  virtual std::shared_ptr<Texture> CreateTexture(const Image& image) = 0;
  // Makes a sprite of a whole image (and registers nothing).
  SpritePtr MakeSprite(std::string name, const Image& image, float pixelsPerUnit = 100.0f, int border = 0);

  virtual void BeginFrame(Color clear) = 0;
  virtual void EndFrame() = 0;  // presents

  // --- world, through a camera ---
  virtual void SetCamera(const CameraView& camera) = 0;
  // A sprite on an arbitrary world quad (corners in order: bottom-left, bottom-right,
  // top-right, top-left of the picture). Subdivided for correct perspective; the part
  // behind the camera's near plane is cut away.
  void DrawWorldQuad(const Sprite& sprite, const Vector3 corners[4], Color tint) {
    DrawWorldQuadRegion(sprite, corners, tint, FullRegion(sprite), BlendMode::Alpha);
  }
  // The same with a part of the sprite's texture and a blend mode.
  virtual void DrawWorldQuadRegion(const Sprite& sprite, const Vector3 corners[4], Color tint,
                                   TextureRegion region, BlendMode blend) = 0;

  // --- screen (UI canvas pixels, y down) ---
  // rect = x, y, w, h of the unrotated box; rotation in degrees (clockwise on screen)
  // about `pivot` (0..1 within the box). Nine-slice sprites keep their borders. With
  // no sprite the box is filled with the tint.
  virtual void DrawScreenSprite(const Sprite* sprite, float x, float y, float w, float h, Color tint,
                                float rotationDeg = 0, Vector2 pivot = {0.5f, 0.5f},
                                FillMethod fill = FillMethod::None, float fillAmount = 1.0f) = 0;
  virtual void DrawScreenRect(float x, float y, float w, float h, Color color) = 0;
  // Text laid out in a box; `size` is the font size in canvas pixels. A line wider than
  // a box of w > 0 wraps at spaces (or shrinks when it cannot); "\n" breaks lines. With
  // w <= 0 the text is anchored at x by `align`; it is centred vertically in the box.
  virtual void DrawText(std::string_view text, float x, float y, float w, float h, float size, Color color,
                        TextAlign align = TextAlign::Center, bool bold = false) = 0;
  virtual Vector2 MeasureText(std::string_view text, float size, bool bold = false) = 0;
  // Makes ahead of time what drawing one line of `text` at any font size from `minSize`
  // to `maxSize` (canvas pixels) needs, so those draws later make nothing: for texts whose
  // size changes as they are drawn (in the world, or under a scale tween). A text of
  // digits prepares every number of its characters' set.
  virtual void PrepareText(std::string_view text, bool bold, TextAlign align = TextAlign::Center, float minSize = 0,
                           float maxSize = 1e9f) {
    (void)text, (void)bold, (void)align, (void)minSize, (void)maxSize;
  }

  // Writes the last presented frame as a PNG; false (and a log line) on failure.
  virtual bool SaveScreenshot(const std::string& path) = 0;

  // What the frame drawn last cost.
  virtual RenderStats lastFrameStats() const { return {}; }

  static TextureRegion FullRegion(const Sprite& s) {
    return {static_cast<float>(s.x), static_cast<float>(s.y), static_cast<float>(s.width),
            static_cast<float>(s.height)};
  }
};

}  // namespace engine
