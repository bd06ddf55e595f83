#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/render/Image.h"

typedef struct SDL_Window SDL_Window;
typedef struct SDL_Renderer SDL_Renderer;

namespace engine {

class Gamepads;
class SdlRenderer;

// The game's window and its renderer. The portrait canvas (720×1280) is letterboxed
// into whatever size the window has, and pointer positions arrive in canvas pixels.
// Headless, it draws into memory with the software renderer (offscreen video driver),
// which is what tests and screenshots use.
class Window {
 public:
  struct Options {
    int width = 540, height = 960;
    bool fullscreen = false;
    bool headless = false;
    std::string title = "Tovo";
  };
  // Reads "--windowed WxH", "--fullscreen" and "--headless"; other arguments are left alone.
  static Options ParseArguments(int argc, const char* const* argv);

  explicit Window(const Options& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // False when SDL could not give a window or a renderer (a log line says why).
  bool ok() const { return renderer_ != nullptr; }
  SdlRenderer* renderer() const { return renderer_.get(); }

  // Feeds SDL's events to the running engine's input; returns false once the window
  // was asked to close (which also asks the engine to quit).
  bool PumpEvents();
  // Events the window has taken from the desktop so far (input, focus, exposure): a
  // frame loop that draws only on change watches it move.
  uint64_t eventCount() const { return events_; }
  void ToggleFullscreen();
  // The icon the desktop shows for the window (its title bar, the task switcher).
  void SetIcon(const Image& icon);
  bool fullscreen() const { return fullscreen_; }
  // The refresh rate of the display the window is on, in Hz; 0 when unknown.
  double RefreshRate() const;
  void SetFileDropHandler(std::function<void(std::string)> handler) { onFileDrop_ = std::move(handler); }

  SDL_Window* native() const { return window_; }
  // The X11 window id of the game's window, for dialogs that should stay above it; 0 on
  // Wayland, headless, or when SDL cannot say.
  unsigned long X11Id() const;
  Gamepads* gamepads() const { return gamepads_.get(); }

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* sdlRenderer_ = nullptr;
  std::unique_ptr<SdlRenderer> renderer_;
  std::unique_ptr<Gamepads> gamepads_;
  std::function<void(std::string)> onFileDrop_;
  bool fullscreen_ = false;
  bool pointerDown_ = false;
  bool videoStarted_ = false;
  uint64_t events_ = 0;
};

}  // namespace engine
