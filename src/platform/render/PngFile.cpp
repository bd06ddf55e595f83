/*
 * Writes an Image as a PNG by wrapping its pixels in an SDL surface and handing that to SDL_image.
 */
#include "platform/render/PngFile.h"

#include <SDL.h>
#include <SDL_image.h>

namespace engine {

bool PngFile::Save(const Image& image, const std::string& path, std::string& error) {
  if (image.width() <= 0 || image.height() <= 0) {
    error = "the picture is empty";
    return false;
  }
  // The surface only borrows the pixels; IMG_SavePNG reads them before it returns.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(image.pixels().data()), image.width(),
                                                            image.height(), 32, image.width() * 4,
                                                            SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    error = SDL_GetError();
    return false;
  }
  // IMG_SavePNG returns 0 on success; `error` is then left as the caller passed it.
  const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
  if (!ok) error = IMG_GetError();
  // Frees the wrapper alone; the pixels still belong to `image`.
  SDL_FreeSurface(surface);
  return ok;
}

}  // namespace engine
