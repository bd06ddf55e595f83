#pragma once

#include <string>
#include <vector>

typedef struct _SDL_GameController SDL_GameController;
typedef struct _SDL_Joystick SDL_Joystick;
union SDL_Event;

namespace engine {

// The game controllers: every pad plugged in is opened (also while the game runs) and
// any of them plays. Buttons become the pad keys of Input, the left stick its StickX;
// a pad pulled out is told to the game (Input::PadLost). The mappings of
// $SDL_GAMECONTROLLERCONFIG_FILE are loaded when it is set.
class Gamepads {
 public:
  // `anyFocus`: pads play whether or not the window has the keyboard focus (a hidden
  // headless window never has it); else only while it has.
  explicit Gamepads(bool anyFocus);
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  bool started() const { return started_; }
  // True when the event was a controller's.
  bool Handle(const SDL_Event& e);
  int connected() const { return static_cast<int>(pads_.size()); }

  // A pad of software, as a test or a scripted session plugs in: SDL sees it as any other
  // game controller. Buttons and axes are SDL's game-controller numbers.
  static bool AttachVirtual(const char* name = "Virtual Pad");
  static void DetachVirtual();
  static void SetVirtualButton(int button, bool down);
  static void SetVirtualAxis(int axis, float value);
  // SDL's number for a button named as in a mapping ("a", "b", "start", "dpup"...), or -1.
  static int ButtonFromName(const std::string& name);

 private:
  struct Pad {
    int id;
    SDL_GameController* controller;
    std::string name;
  };
  void Open(int deviceIndex);
  void Close(int instanceId);
  void ReleaseAll();

  bool started_ = false;
  int stickOwner_ = -1;
  std::vector<Pad> pads_;
};

}  // namespace engine
