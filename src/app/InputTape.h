#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Coroutine.h"

namespace tovo {

// A session played by a script instead of hands, for tests of the real game: a list of
// steps "DELAY:ACTION" separated by commas, DELAY in real seconds after the step before.
// ACTION is a gamepad button by its mapping name ("a", "b", "start", "dpup"...), pressed
// on a software pad plugged in at the start, so it travels SDL's own controller path;
// "leftx=V" holds the left stick at V (-1..1); "unplug" and "plug" pull the pad out and
// put it back; "key:NAME" (return, escape, space, tab, arrows, p, a, d, q) taps a key by
// its place, through SDL's event queue;
// "shot=NAME" writes NAME.png into the screenshot folder.
class InputTape : public engine::Behaviour {
 public:
  struct Step {
    double delay = 0;
    std::string action;
  };
  // The steps, or nullopt with `error` saying what is wrong with the text.
  static std::optional<std::vector<Step>> Parse(const std::string& text, std::string& error);

  std::vector<Step> steps;
  std::string screenshotDir;
  bool wantsFrame() const { return wantFrame_; }
  void FrameDrawn() { wantFrame_ = false; }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Coroutine Play();
  engine::Coroutine Do(const std::string& action);

  bool wantFrame_ = false;
};

}  // namespace tovo
