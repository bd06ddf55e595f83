/*
 * Turns a text of timed steps into input for the running game and plays it back. Parsing checks
 * the whole text up front and stops at the first bad step, so playback gets only actions it knows
 * and does not report errors in them. Playback is one coroutine that waits, logs and performs each
 * step in turn, feeding keys and a software pad through the engine's input. The steps and the
 * screenshot folder have to be set before the behaviour starts.
 */
#include "app/InputTape.h"

#include <cstdlib>
#include <filesystem>

#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/render/Gamepads.h"
#include "platform/render/KeyNames.h"
#include "platform/render/Renderer.h"

namespace tovo {

namespace {

// The keys a tape may press, by their place.
bool KeyNamed(const std::string& name, int& key) {
  using engine::Scancode;
  struct Named {
    const char* name;
    int key;
  };
  static constexpr Named kKeys[] = {{"return", Scancode::Return}, {"escape", Scancode::Escape},
                                    {"space", Scancode::Space},   {"tab", Scancode::Tab},
                                    {"left", Scancode::Left},     {"right", Scancode::Right},
                                    {"up", Scancode::Up},         {"down", Scancode::Down},
                                    {"p", Scancode::P},           {"a", Scancode::A},
                                    {"d", Scancode::D},           {"q", 20}};
  // When no name matches, key keeps its old value, so callers rely on the returned bool.
  for (const Named& k : kKeys) {
    if (name == k.name) {
      key = k.key;
      return true;
    }
  }
  return false;
}

// Accepts the same forms that Do() carries out; a new kind of action has to be added to both.
bool Valid(const std::string& action) {
  int key = 0;
  if (action == "unplug" || action == "plug") return true;
  if (action.rfind("key:", 0) == 0) return KeyNamed(action.substr(4), key);
  if (action.rfind("shot=", 0) == 0) {
    const std::string name = action.substr(5);
    // A plain file name: the picture goes into the screenshot folder and nowhere else.
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
  }
  if (action.rfind("leftx=", 0) == 0) {
    char* end = nullptr;
    const double v = std::strtod(action.c_str() + 6, &end);
    // At least one character must be read and none left over, so "leftx=" and "leftx=0.5x" are
    // refused; NaN fails both range tests.
    return end != action.c_str() + 6 && *end == '\0' && v >= -1.0 && v <= 1.0;
  }
  return engine::Gamepads::ButtonFromName(action) >= 0;
}

}  // namespace

std::optional<std::vector<InputTape::Step>> InputTape::Parse(const std::string& text, std::string& error) {
  std::vector<Step> steps;
  size_t at = 0;
  // With <=, an empty text or a trailing comma still yields one empty item, which is refused for
  // its missing colon.
  while (at <= text.size()) {
    const size_t comma = std::min(text.find(',', at), text.size());
    const std::string item = text.substr(at, comma - at);
    const size_t colon = item.find(':');
    char* end = nullptr;
    const double delay = colon == std::string::npos ? -1 : std::strtod(item.c_str(), &end);
    // Only the first colon splits the item: "0.5:key:space" gives delay 0.5 and action
    // "key:space". Writing the range test negated also refuses NaN.
    if (colon == std::string::npos || end != item.c_str() + colon || !(delay >= 0 && delay <= 3600)) {
      error = "--input-tape: \"" + item + "\" is no DELAY:ACTION step";
      return std::nullopt;
    }
    Step step{delay, item.substr(colon + 1)};
    if (!Valid(step.action)) {
      error = "--input-tape: \"" + step.action + "\" is no action";
      return std::nullopt;
    }
    steps.push_back(std::move(step));
    at = comma + 1;
  }
  return steps;
}

void InputTape::Start() {
  // Without a pad the tape still plays, so its key and screenshot steps keep working.
  if (!engine::Gamepads::AttachVirtual("Tovo Test Pad")) engine::Log::Write("Input tape: no software pad to play on");
  StartCoroutine(Play());
}

void InputTape::OnDestroy() { engine::Gamepads::DetachVirtual(); }

engine::Coroutine InputTape::Play() {
  // The loop and Do() hold references into steps across waits, so the list must not change during
  // play.
  for (const Step& step : steps) {
    co_await engine::WaitForSecondsRealtime(static_cast<float>(step.delay));
    engine::Log::Write("Input tape: " + step.action);
    // Awaiting the action makes the next delay count from its end, after any frames a key or
    // button is held.
    co_await Do(step.action);
  }
  engine::Log::Write("Input tape: done");
}

engine::Coroutine InputTape::Do(const std::string& action) {
  int key = 0;
  if (action == "unplug") {
    engine::Gamepads::DetachVirtual();
  } else if (action == "plug") {
    engine::Gamepads::AttachVirtual("Tovo Test Pad");
  } else if (action.rfind("key:", 0) == 0 && KeyNamed(action.substr(4), key)) {
    // Through SDL's queue, so the window's pump reads it as it reads the keyboard.
    engine::Scancode::Push(key, true);
    for (int i = 0; i < 2; ++i) co_await engine::NextFrame{};
    engine::Scancode::Push(key, false);
  } else if (action.rfind("shot=", 0) == 0) {
    if (screenshotDir.empty()) co_return;
    // Raised before the wait, so wantsFrame() can ask for the very frame that is about to be
    // saved, even on a still screen.
    wantFrame_ = true;
    co_await engine::WaitForEndOfFrame();
    if (auto* r = engine::Renderer::Current()) {
      const std::string path = (std::filesystem::path(screenshotDir) / (action.substr(5) + ".png")).string();
      if (r->SaveScreenshot(path)) engine::Log::Write("screenshot: " + path);
    }
  } else if (action.rfind("leftx=", 0) == 0) {
    // The stick stays where it is put; a tape centres it with "leftx=0".
    engine::Gamepads::SetVirtualAxis(0, static_cast<float>(std::strtod(action.c_str() + 6, nullptr)));
  } else if (const int button = engine::Gamepads::ButtonFromName(action); button >= 0) {
    // Held for a few frames, as a thumb does, so the window's event pump sees it go down and up.
    engine::Gamepads::SetVirtualButton(button, true);
    for (int i = 0; i < 3; ++i) co_await engine::NextFrame{};
    engine::Gamepads::SetVirtualButton(button, false);
  }
}

}  // namespace tovo
