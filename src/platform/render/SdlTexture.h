#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/SoftwareRaster.h"
#include "platform/render/Texture.h"

typedef struct SDL_Texture SDL_Texture;
typedef struct SDL_Renderer SDL_Renderer;

namespace engine {

// A texture on an SDL renderer. Sprites may outlive the renderer; `alive` tells the
// texture whether the renderer (which frees all its textures itself) is still there.
class SdlTexture final : public Texture {
 public:
  SdlTexture(SDL_Texture* texture, int width, int height, bool opaque, std::shared_ptr<bool> alive);
  ~SdlTexture() override;

  // The SDL texture; one made only for drawing in software is made at its first use.
  SDL_Texture* native() const;
  // Every pixel fully covered: drawn untinted it needs no blending, which the software
  // renderer does far faster.
  bool opaque() const { return opaque_; }
  // The pixels the software path draws from (premultiplied ARGB); null when the
  // renderer draws through SDL only.
  const RasterImage* raster() const { return raster_.pixels ? &raster_ : nullptr; }
  void SetRasterPixels(std::vector<uint32_t> pixels);
  // No SDL texture yet: it is made from the raster pixels on `renderer` when asked for.
  void MakeNativeLater(SDL_Renderer* renderer) { later_ = renderer; }

 private:
  mutable SDL_Texture* texture_;
  mutable SDL_Renderer* later_ = nullptr;
  bool opaque_;
  std::shared_ptr<bool> alive_;
  std::vector<uint32_t> pixels_;
  RasterImage raster_;
};

}  // namespace engine
