#include "platform/render/KeyNames.h"

#include <SDL.h>

namespace engine {

std::string Scancode::Name(int scancode) {
  if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES) return "?";
  const auto sc = static_cast<SDL_Scancode>(scancode);
  // The key's label needs the keyboard's layout, which SDL only knows once video runs.
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
    const char* label = SDL_GetKeyName(SDL_GetKeyFromScancode(sc));
    if (label && *label) return label;
  }
  const char* place = SDL_GetScancodeName(sc);
  return place && *place ? place : "?";
}

}  // namespace engine
