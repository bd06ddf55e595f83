/*
 * Pairs an SDL texture with an optional CPU copy of its pixels. Pixels handed to SetRasterPixels
 * serve the software path at once; native() turns them into an SDL texture on the renderer stored
 * earlier. The shared alive flag gates both creation and destruction, as a dead renderer has
 * already freed its textures.
 */
#include "platform/render/SdlTexture.h"

#include <SDL.h>

#include <algorithm>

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
  // A fresh serial keeps resampled copies of the previous pixels from matching the new ones.
  raster_.serial = RasterImage::NextSerial();
}

SDL_Texture* SdlTexture::native() const {
  if (texture_ || !later_ || !raster_.pixels || !alive_ || !*alive_) return texture_;
  SDL_Renderer* renderer = later_;
  // Cleared before the attempt, so a failed creation is not retried on later calls.
  later_ = nullptr;
  texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, width(), height());
  if (!texture_) return nullptr;
  // SDL blends straight colours: the premultiplied pixels are divided back.
  std::vector<uint32_t> straight(pixels_.size());
  for (size_t i = 0; i < pixels_.size(); ++i) {
    uint32_t p = pixels_[i], a = p >> 24;
    if (a == 0 || a == 255) {
      straight[i] = a ? p : 0;
      continue;
    }
    // Rounded division: at alpha 128 a stored 64 becomes (64·255 + 64) / 128 = 128.
    auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    straight[i] = a << 24 | un((p >> 16) & 255) << 16 | un((p >> 8) & 255) << 8 | un(p & 255);
  }
  SDL_UpdateTexture(texture_, nullptr, straight.data(), width() * 4);
  SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
  return texture_;
}

SdlTexture::~SdlTexture() {
  if (texture_ && alive_ && *alive_) SDL_DestroyTexture(texture_);
}

}  // namespace engine
