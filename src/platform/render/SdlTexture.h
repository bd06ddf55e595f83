#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/SoftwareRaster.h"
#include "platform/render/Texture.h"

typedef struct SDL_Texture SDL_Texture;

namespace engine {

// A texture on an SDL renderer. Sprites may outlive the renderer; `alive` tells the
// texture whether the renderer (which frees all its textures itself) is still there.
class SdlTexture final : public Texture {
 public:
  SdlTexture(SDL_Texture* texture, int width, int height, bool opaque, std::shared_ptr<bool> alive);
  ~SdlTexture() override;

  SDL_Texture* native() const { return texture_; }
  // Every pixel fully covered: drawn untinted it needs no blending, which the software
  // renderer does far faster.
  bool opaque() const { return opaque_; }
  // The pixels the software path draws from (premultiplied ARGB); null when the
  // renderer draws through SDL only.
  const RasterImage* raster() const { return raster_.pixels ? &raster_ : nullptr; }
  void SetRasterPixels(std::vector<uint32_t> pixels);

 private:
  SDL_Texture* texture_;
  bool opaque_;
  std::shared_ptr<bool> alive_;
  std::vector<uint32_t> pixels_;
  RasterImage raster_;
};

}  // namespace engine
