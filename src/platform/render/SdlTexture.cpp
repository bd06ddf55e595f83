#include "platform/render/SdlTexture.h"

#include <SDL.h>

namespace engine {

SdlTexture::SdlTexture(SDL_Texture* texture, int width, int height, bool opaque, std::shared_ptr<bool> alive)
    : Texture(width, height), texture_(texture), opaque_(opaque), alive_(std::move(alive)) {}

SdlTexture::~SdlTexture() {
  if (texture_ && alive_ && *alive_) SDL_DestroyTexture(texture_);
}

}  // namespace engine
