#include "platform/render/SdlTexture.h"

#include <SDL.h>

namespace engine {

SdlTexture::SdlTexture(SDL_Texture* texture, int width, int height, bool opaque, std::shared_ptr<bool> alive)
    : Texture(width, height), texture_(texture), opaque_(opaque), alive_(std::move(alive)) {}

void SdlTexture::SetRasterPixels(std::vector<uint32_t> pixels) {
  if (pixels.size() != static_cast<size_t>(width()) * static_cast<size_t>(height()) || pixels.empty()) return;
  pixels_ = std::move(pixels);
  raster_.pixels = pixels_.data();
  raster_.width = width();
  raster_.height = height();
  raster_.opaque = opaque_;
  raster_.serial = RasterImage::NextSerial();
}

SdlTexture::~SdlTexture() {
  if (texture_ && alive_ && *alive_) SDL_DestroyTexture(texture_);
}

}  // namespace engine
