// tovo-min-window: the least a game can do to show its first frame, the reference for the
// game's start in a window: open SDL's video and audio, a 540x960 window with the
// accelerated renderer (as the game asks for it), upload one full-window texture, draw
// and present it once, and quit. Prints "timing: start_to_first_frame_ms=..." measured
// from the start of main, as `tovo --timing` prints its own.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <vector>

int main(int, char**) {
  const auto start = std::chrono::steady_clock::now();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "tovo-min-window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("min", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 540, 960, SDL_WINDOW_SHOWN);
  SDL_Renderer* renderer =
      window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC) : nullptr;
  if (!renderer) {
    std::fprintf(stderr, "tovo-min-window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 540, 960);
  std::vector<Uint32> pixels(540 * 960);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | static_cast<Uint32>(i * 2654435761u >> 8);
  SDL_UpdateTexture(texture, nullptr, pixels.data(), 540 * 4);
  SDL_PumpEvents();
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, nullptr);
  SDL_RenderPresent(renderer);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("timing: start_to_first_frame_ms=%.1f\n", ms);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
