/*
 * Keeps three scancodes in one process-wide array indexed by action; the held and pressed queries
 * look keys up there at the time of the call, so a rebinding takes effect at once. Loading,
 * setting and restoring each leave the three keys bindable and distinct. Set() and
 * RestoreDefaults() also write the store, while Load() only reads it, so a rejected text stays
 * there until the next change.
 */
#include "gameplay/ControlBindings.h"

#include <fmt/format.h>

#include <cstdio>

#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/render/KeyNames.h"
#include "platform/store/PlayerPrefs.h"

namespace tovo {

namespace {
using engine::Scancode;
// In the order of Action, which is also the order of the numbers in the stored text.
constexpr std::array<int, 3> kDefaults{Scancode::A, Scancode::D, Scancode::Space};
size_t I(ControlBindings::Action a) { return static_cast<size_t>(a); }
}  // namespace

// Starts out as the defaults, so the queries work even before Load().
std::array<int, 3>& ControlBindings::Keys() {
  static std::array<int, 3> keys = kDefaults;
  return keys;
}

int ControlBindings::Default(Action a) { return kDefaults[I(a)]; }
int ControlBindings::Get(Action a) { return Keys()[I(a)]; }

bool ControlBindings::Bindable(int scancode) {
  if (scancode <= 0 || scancode >= engine::Input::kScancodes) return false;
  switch (scancode) {
    case Scancode::Escape:
    case Scancode::Return:
    case Scancode::Tab:
    case Scancode::Up:
    case Scancode::Down:
    case Scancode::Left:
    case Scancode::Right:
    case Scancode::P:
      return false;
    default:
      return true;
  }
}

void ControlBindings::Load() {
  Keys() = kDefaults;
  const std::string text = engine::PlayerPrefs::GetString(kKey, "");
  if (text.empty()) return;
  int l = 0, r = 0, t = 0;
  char tail = 0;
  // The extra %c catches trailing text: "4,7,44" converts three items and passes, "4,7,44x"
  // converts four and is refused.
  const bool read = std::sscanf(text.c_str(), "%d,%d,%d%c", &l, &r, &t, &tail) == 3;
  if (!read || !Bindable(l) || !Bindable(r) || !Bindable(t) || l == r || l == t || r == t) {
    engine::Log::Format("Controls: \"{}\" is no set of keys; the default keys are used", text);
    return;
  }
  Keys() = {l, r, t};
}

void ControlBindings::Save() {
  const auto& k = Keys();
  engine::PlayerPrefs::SetString(kKey, fmt::format("{},{},{}", k[0], k[1], k[2]));
  engine::PlayerPrefs::Save();
}

void ControlBindings::Set(Action a, int scancode) {
  // Count would index past the end of the array.
  if (a == Action::Count || !Bindable(scancode)) return;
  auto& k = Keys();
  for (size_t i = 0; i < k.size(); ++i) {
    // Must run before the assignment below, while `a` still has its old key: with A, D, Space,
    // binding D to SteerLeft first gives SteerRight A, and the result is D, A, Space.
    if (i != I(a) && k[i] == scancode) k[i] = k[I(a)];
  }
  k[I(a)] = scancode;
  engine::Log::Format("Controls: {} is {}", ActionName(a), KeyName(a));
  Save();
}

void ControlBindings::RestoreDefaults() {
  Keys() = kDefaults;
  engine::Log::Write("Controls: the default keys again");
  Save();
}

const char* ControlBindings::ActionName(Action a) {
  switch (a) {
    case Action::SteerLeft: return "Steer left";
    case Action::SteerRight: return "Steer right";
    case Action::TakeOff: return "Take off";
    default: return "";
  }
}

std::string ControlBindings::KeyName(Action a) { return Scancode::Name(Get(a)); }

bool ControlBindings::SteerLeftHeld() {
  using engine::Input;
  using engine::Key;
  return Input::GetKey(Key::Left) || Input::GetKey(Key::PadLeft) || Input::GetScancode(Get(Action::SteerLeft));
}

bool ControlBindings::SteerRightHeld() {
  using engine::Input;
  using engine::Key;
  return Input::GetKey(Key::Right) || Input::GetKey(Key::PadRight) || Input::GetScancode(Get(Action::SteerRight));
}

bool ControlBindings::TakeOffDown() {
  using engine::Input;
  using engine::Key;
  return Input::GetKeyDown(Key::PadA) || Input::GetScancodeDown(Get(Action::TakeOff));
}

}  // namespace tovo
