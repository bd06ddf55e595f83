#include "platform/render/Gamepads.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"

namespace engine {

namespace {

bool MapButton(int button, Key& key) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A: key = Key::PadA; return true;
    case SDL_CONTROLLER_BUTTON_B: key = Key::PadB; return true;
    case SDL_CONTROLLER_BUTTON_X: key = Key::PadX; return true;
    case SDL_CONTROLLER_BUTTON_Y: key = Key::PadY; return true;
    case SDL_CONTROLLER_BUTTON_START: key = Key::PadStart; return true;
    case SDL_CONTROLLER_BUTTON_BACK: key = Key::PadBack; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: key = Key::PadUp; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: key = Key::PadDown; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: key = Key::PadLeft; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: key = Key::PadRight; return true;
    default: return false;
  }
}

float AxisValue(Sint16 v) { return v < 0 ? static_cast<float>(v) / 32768.0f : static_cast<float>(v) / 32767.0f; }

// The one software pad of this process.
int virtualIndex = -1;
SDL_Joystick* virtualJoystick = nullptr;

}  // namespace

Gamepads::Gamepads(bool anyFocus) {
  // A window in the background leaves the pad to whatever is in front.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, anyFocus ? "1" : "0");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    Log::Format("Gamepads: none can be used ({})", SDL_GetError());
    return;
  }
  started_ = true;
  if (const char* file = std::getenv("SDL_GAMECONTROLLERCONFIG_FILE"); file && *file) {
    // SDL may have taken the file in already at its start; reading it again only renews the
    // same mappings, and tells whether the file is there at all.
    if (SDL_GameControllerAddMappingsFromFile(file) < 0) {
      Log::Format("Gamepad mappings: {} could not be read ({})", file, SDL_GetError());
    } else {
      Log::Format("Gamepad mappings: read from {}", file);
    }
  }
  // Pads plugged in before the start arrive as "added" events as well.
}

Gamepads::~Gamepads() {
  for (Pad& p : pads_) SDL_GameControllerClose(p.controller);
  pads_.clear();
  DetachVirtual();
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Gamepads::Open(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
  if (!c) {
    Log::Format("Gamepad: could not be opened ({})", SDL_GetError());
    return;
  }
  const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
  for (const Pad& p : pads_) {
    if (p.id == id) {
      SDL_GameControllerClose(c);
      return;
    }
  }
  const char* name = SDL_GameControllerName(c);
  pads_.push_back({id, c, name && *name ? name : "Gamepad"});
  Log::Format("Gamepad: {} connected", pads_.back().name);
}

void Gamepads::Close(int instanceId) {
  for (auto it = pads_.begin(); it != pads_.end(); ++it) {
    if (it->id != instanceId) continue;
    Log::Format("Gamepad: {} disconnected", it->name);
    SDL_GameControllerClose(it->controller);
    pads_.erase(it);
    // Whatever that pad held is let go, and a run in play stops for the player.
    ReleaseAll();
    if (Engine::HasCurrent()) Input::SetPadLost();
    return;
  }
}

void Gamepads::ReleaseAll() {
  if (!Engine::HasCurrent()) return;
  for (int k = static_cast<int>(Key::PadA); k <= static_cast<int>(Key::StickRight); ++k) {
    Input::SetKey(static_cast<Key>(k), false);
  }
  Input::SetStickX(0);
  Input::SetStickY(0);
  stickOwner_ = -1;
}

bool Gamepads::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      Open(e.cdevice.which);
      return true;
    case SDL_JOYDEVICEADDED:
      // A stick SDL has no mapping for never becomes a controller: the player is told how to give one.
      if (!SDL_IsGameController(e.jdevice.which)) {
        const char* name = SDL_JoystickNameForIndex(e.jdevice.which);
        Log::Format("Gamepad: {} is not known as a gamepad; a mapping for it can be given in "
                    "$SDL_GAMECONTROLLERCONFIG_FILE",
                    name && *name ? name : "a joystick");
      }
      return true;
    case SDL_CONTROLLERDEVICEREMOVED:
      Close(e.cdevice.which);
      return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      Key key;
      if (MapButton(e.cbutton.button, key) && Engine::HasCurrent()) {
        Input::SetKey(key, e.type == SDL_CONTROLLERBUTTONDOWN);
      }
      return true;
    }
    case SDL_CONTROLLERAXISMOTION:
      if (!Engine::HasCurrent()) return true;
      // The stick that moved last steers; another pad's resting stick does not hold it at 0.
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
        const float v = AxisValue(e.caxis.value);
        if (stickOwner_ != e.caxis.which && std::abs(v) <= Input::kDeadZone) return true;
        stickOwner_ = e.caxis.which;
        if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
          Input::SetStickX(v);
        } else {
          Input::SetStickY(v);
        }
      }
      return true;
    default:
      return false;
  }
}

bool Gamepads::AttachVirtual(const char* name) {
  if (virtualIndex >= 0) return true;
  SDL_VirtualJoystickDesc desc;
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = name;
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0) {
    Log::Format("Gamepad: no virtual pad ({})", SDL_GetError());
    return false;
  }
  virtualJoystick = SDL_JoystickOpen(index);
  if (!virtualJoystick) {
    Log::Format("Gamepad: the virtual pad could not be opened ({})", SDL_GetError());
    SDL_JoystickDetachVirtual(index);
    return false;
  }
  virtualIndex = index;
  return true;
}

void Gamepads::DetachVirtual() {
  if (virtualIndex < 0) return;
  // The detach finds the pad by its device index, which others plugged in before may have moved.
  const SDL_JoystickID id = SDL_JoystickInstanceID(virtualJoystick);
  SDL_JoystickClose(virtualJoystick);
  virtualJoystick = nullptr;
  for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i) {
    if (SDL_JoystickGetDeviceInstanceID(i) == id) {
      SDL_JoystickDetachVirtual(i);
      break;
    }
  }
  virtualIndex = -1;
}

void Gamepads::SetVirtualButton(int button, bool down) {
  if (virtualJoystick) SDL_JoystickSetVirtualButton(virtualJoystick, button, down ? 1 : 0);
}

void Gamepads::SetVirtualAxis(int axis, float value) {
  if (!virtualJoystick) return;
  const float v = value < -1.0f ? -1.0f : value > 1.0f ? 1.0f : value;
  SDL_JoystickSetVirtualAxis(virtualJoystick, axis, static_cast<Sint16>(v * 32767.0f));
}

int Gamepads::ButtonFromName(const std::string& name) {
  const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
  return b == SDL_CONTROLLER_BUTTON_INVALID ? -1 : static_cast<int>(b);
}

}  // namespace engine
