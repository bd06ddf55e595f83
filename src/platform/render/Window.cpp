/*
 * Opens an SDL window with a renderer and turns SDL's event queue into calls on the engine's
 * input. The constructor acquires things step by step and returns at the first failure that leaves
 * no window or renderer, so later members stay null; the other methods and the destructor test
 * those pointers instead of assuming a complete window. PumpEvents then drains the queue, keeping
 * a left-button drag in `pointerDown_` between calls.
 */
#include "platform/render/Window.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstring>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/render/Gamepads.h"
#include "platform/render/SdlRenderer.h"

namespace engine {

namespace {

// Keys by their place, so the steering keys sit under the same fingers on any layout.
bool MapKey(SDL_Scancode code, Key& key) {
  // On false `key` is left unset, so it may be read only after true. PumpEvents still reports
  // unmapped keys by their scancode.
  switch (code) {
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_AC_BACK: key = Key::Escape; return true;
    case SDL_SCANCODE_LEFT: key = Key::Left; return true;
    case SDL_SCANCODE_RIGHT: key = Key::Right; return true;
    case SDL_SCANCODE_UP: key = Key::Up; return true;
    case SDL_SCANCODE_DOWN: key = Key::Down; return true;
    case SDL_SCANCODE_A: key = Key::A; return true;
    case SDL_SCANCODE_D: key = Key::D; return true;
    case SDL_SCANCODE_SPACE: key = Key::Space; return true;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: key = Key::Return; return true;
    case SDL_SCANCODE_F11: key = Key::F11; return true;
    case SDL_SCANCODE_P: key = Key::P; return true;
    case SDL_SCANCODE_TAB: key = Key::Tab; return true;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: key = Key::Shift; return true;
    default: return false;
  }
}

void Push(PointerPhase phase, float x, float y, float wheel = 0) {
  // Pointer events that arrive without a running engine are dropped here, so callers need no check
  // of their own.
  if (!Engine::HasCurrent()) return;
  PointerEvent e;
  e.phase = phase;
  e.position = {x, y};
  e.wheel = wheel;
  Input::PushPointer(e);
}

}  // namespace

// Later arguments win: "--fullscreen --windowed 800x600" ends windowed, while the reverse order
// ends full screen with 800x600 kept as the window size.
Window::Options Window::ParseArguments(int argc, const char* const* argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--windowed") == 0 && i + 1 < argc) {
      int w = 0, h = 0;
      // Parsed into locals, so a rejected value such as "50x50" (below 100) leaves both the size
      // and the fullscreen choice as they were.
      if (std::sscanf(argv[i + 1], "%dx%d", &w, &h) == 2 && w >= 100 && h >= 100 && w <= 16384 && h <= 16384) {
        o.width = w;
        o.height = h;
        o.fullscreen = false;
      } else {
        Log::Format("Ignoring window size \"{}\" (expected WxH, for example 540x960)", argv[i + 1]);
      }
      ++i;
    } else if (std::strcmp(a, "--fullscreen") == 0) {
      o.fullscreen = true;
    } else if (std::strcmp(a, "--headless") == 0) {
      o.headless = true;
    }
  }
  return o;
}

Window::Window(const Options& options) {
  // SDL picks its video driver during SDL_InitSubSystem, so these hints have to be set before it.
  if (options.headless) {
    // Drawing into memory: the software renderer is exact and needs no GPU driver.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  // A finger also arrives as mouse events, which lets the mouse cases in PumpEvents serve touch
  // screens; the mouse is not echoed back as touches.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    Log::Format("No window: video failed to start ({})", SDL_GetError());
    return;
  }
  // Tells the destructor that there is a video start to balance with SDL_QuitSubSystem.
  videoStarted_ = true;
  if (!TTF_WasInit() && TTF_Init() != 0) Log::Format("Font library failed to start: {}", TTF_GetError());
  // IMG_Init returns the set of formats that are ready, so the PNG bit is tested. A failure here
  // or in the font library is only logged, and the window still opens.
  if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) Log::Format("PNG support failed to start: {}", IMG_GetError());

  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  // Replaces the flags rather than adding to them: a hidden window is neither resizable nor
  // high-DPI.
  if (options.headless) flags = SDL_WINDOW_HIDDEN;
  if (options.fullscreen && !options.headless) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                             options.height, flags);
  if (!window_) {
    Log::Format("No window: {}", SDL_GetError());
    return;
  }
  fullscreen_ = options.fullscreen && !options.headless;
  // The smallest window keeps the canvas's shape: 180/320 = 720/1280 = 0.5625.
  SDL_SetWindowMinimumSize(window_, 180, 320);
  if (!options.headless) {
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!sdlRenderer_) Log::Format("No GPU renderer ({}); drawing in software", SDL_GetError());
  }
  // Reached with no renderer in two cases: headless, which skips the GPU attempt, and a GPU
  // attempt that failed.
  if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (!sdlRenderer_) {
    Log::Format("No renderer: {}", SDL_GetError());
    return;
  }
  // From here on ok() is true; each earlier return leaves `renderer_` null.
  renderer_ = std::make_unique<SdlRenderer>(sdlRenderer_);
  Renderer::SetCurrent(renderer_.get());
  SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
  gamepads_ = std::make_unique<Gamepads>(options.headless);
}

Window::~Window() {
  // Reverse order of creation: the wrapper was built on `sdlRenderer_`, so it goes before the SDL
  // renderer, and that goes before its window.
  gamepads_.reset();
  renderer_.reset();
  if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

double Window::RefreshRate() const {
  if (!window_) return 0.0;
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0.0;
  // SDL reports 0 for an unspecified rate, which is passed on as unknown.
  return mode.refresh_rate > 0 ? mode.refresh_rate : 0.0;
}

void Window::SetIcon(const Image& icon) {
  if (!window_ || icon.width() <= 0) return;
  // The surface borrows the icon's pixels without copying, so freeing it leaves them alone. A row
  // is four bytes a pixel: 64 pixels make a pitch of 256.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon.pixels().data()), icon.width(),
                                                            icon.height(), 32, icon.width() * 4, SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    Log::Format("No window icon: {}", SDL_GetError());
    return;
  }
  SDL_SetWindowIcon(window_, surface);  // SDL keeps its own copy
  SDL_FreeSurface(surface);
}

void Window::ToggleFullscreen() {
  if (!window_) return;
  bool want = !fullscreen_;
  if (SDL_SetWindowFullscreen(window_, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Format("Fullscreen switch failed: {}", SDL_GetError());
    return;
  }
  // Updated only after SDL agreed, so a failed switch leaves the flag matching the window.
  fullscreen_ = want;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  Log::Format("Full screen {} ({}x{})", want ? "on" : "off", w, h);
}

bool Window::PumpEvents() {
  // Starts true on each call: a close request is reported by the call that drained it and not
  // repeated by the next.
  bool open = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    ++events_;
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        // Losing focus passes both tests, so input is told first and then the engine; minimising
        // alone reaches only the input.
        if ((e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED) &&
            Engine::HasCurrent()) {
          Input::SetFocusLost();
        }
        if ((e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) &&
            Engine::HasCurrent()) {
          Engine::Current().SetFocused(e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        // Auto-repeat is skipped, so a held key gives one press and one release.
        if (!Engine::HasCurrent() || e.key.repeat) break;
        Key key;
        if (MapKey(e.key.keysym.scancode, key)) Input::SetKey(key, e.type == SDL_KEYDOWN);
        Input::SetScancode(e.key.keysym.scancode, e.type == SDL_KEYDOWN);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) {
          pointerDown_ = true;
          Push(PointerPhase::Down, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        }
        break;
      case SDL_MOUSEMOTION:
        // Only drags matter to the game; hovering moves nothing.
        if (pointerDown_) Push(PointerPhase::Move, static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        break;
      case SDL_MOUSEBUTTONUP:
        // A release counts only after a press seen here, so Up is not sent without a preceding
        // press.
        if (e.button.button == SDL_BUTTON_LEFT && pointerDown_) {
          pointerDown_ = false;
          Push(PointerPhase::Up, static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        }
        break;
      case SDL_MOUSEWHEEL: {
        int mx = 0, my = 0;
        // The mouse state is in window coordinates, so it is converted to the renderer's logical
        // ones; the plain values stand in when there is no renderer.
        SDL_GetMouseState(&mx, &my);
        float lx = static_cast<float>(mx), ly = static_cast<float>(my);
        if (sdlRenderer_) SDL_RenderWindowToLogical(sdlRenderer_, mx, my, &lx, &ly);
        Push(PointerPhase::Wheel, lx, ly, e.wheel.preciseY);
        break;
      }
      case SDL_DROPFILE:
        if (e.drop.file) {
          std::string path = e.drop.file;
          // SDL hands ownership of the name to the receiver. It is copied first and freed even
          // when no handler is set.
          SDL_free(e.drop.file);
          if (onFileDrop_) onFileDrop_(std::move(path));
        }
        break;
      default:
        if (gamepads_) gamepads_->Handle(e);
        break;
    }
  }
  // Asked once after the queue is empty, even if a window close and a quit arrived together.
  if (!open && Engine::HasCurrent()) Engine::Current().RequestQuit();
  return open;
}

}  // namespace engine
