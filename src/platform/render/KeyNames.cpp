/*
 * Finds the name to show for a scancode, taking the layout's label when SDL's video runs and the
 * place's name otherwise, and queues made-up key events.
 */
#include "platform/render/KeyNames.h"

#include <SDL.h>

namespace engine {

std::string Scancode::Name(int scancode) {
  if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES) return "?";
  const auto sc = static_cast<SDL_Scancode>(scancode);
  // The key's label needs the keyboard's layout, which SDL only knows once video runs.
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
    const char* label = SDL_GetKeyName(SDL_GetKeyFromScancode(sc));
    // SDL gives an empty string for a key without a label, so that case falls through to the
    // place's name.
    if (label && *label) return label;
  }
  const char* place = SDL_GetScancodeName(sc);
  return place && *place ? place : "?";
}

void Scancode::Push(int scancode, bool down) {
  if (scancode <= SDL_SCANCODE_UNKNOWN || scancode >= SDL_NUM_SCANCODES) return;
  SDL_Event e;
  // Fields not set below, such as the modifiers and the repeat flag, must read as 0.
  SDL_zero(e);
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
  e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
  SDL_PushEvent(&e);
}

}  // namespace engine
