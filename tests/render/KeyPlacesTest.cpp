#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "HeadlessWindow.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/render/KeyNames.h"

namespace engine {
namespace {

// Keys are read by their place: on an AZERTY keyboard the key in the place of A prints
// "Q", and it is still the game's A (steer left); the key printed "A" there is not.
struct PlaceCase {
  const char* layout;
  SDL_Scancode place;
  SDL_Keycode label;
  std::optional<Key> key;  // what the game reads there (none: a place it has no name for)
};

class KeyPlacesTest : public ::testing::TestWithParam<PlaceCase> {
 protected:
  void SetUp() override {
    window.reset(OpenHeadlessWindow(180, 320));
    ASSERT_TRUE(window->ok());
  }
  void Send(SDL_Scancode place, SDL_Keycode label, bool down) {
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = place;
    e.key.keysym.sym = label;
    SDL_PushEvent(&e);
    window->PumpEvents();
  }
  Engine engine;
  std::unique_ptr<Window> window;
};

TEST_P(KeyPlacesTest, TheKeyIsItsPlaceNotItsLabel) {
  const PlaceCase& c = GetParam();
  Send(c.place, c.label, true);
  if (c.key) {
    EXPECT_TRUE(Input::GetKey(*c.key)) << c.layout;
  }
  // The label never makes the key: only the place of A is A.
  EXPECT_EQ(Input::GetKey(Key::A), c.place == SDL_SCANCODE_A) << c.layout;
  EXPECT_TRUE(Input::GetScancode(c.place)) << c.layout;
  EXPECT_EQ(Input::FirstScancodeDown(), static_cast<int>(c.place));
  EXPECT_EQ(Input::LastDevice(), InputDevice::Keyboard);
  Send(c.place, c.label, false);
  EXPECT_FALSE(Input::GetScancode(c.place)) << c.layout;
}

INSTANTIATE_TEST_SUITE_P(Layouts, KeyPlacesTest,
                         ::testing::Values(PlaceCase{"QWERTY", SDL_SCANCODE_A, SDLK_a, Key::A},
                                           PlaceCase{"AZERTY", SDL_SCANCODE_A, SDLK_q, Key::A},
                                           PlaceCase{"Dvorak", SDL_SCANCODE_D, SDLK_e, Key::D},
                                           PlaceCase{"AZERTY", SDL_SCANCODE_Q, SDLK_a, std::nullopt},
                                           PlaceCase{"any", SDL_SCANCODE_TAB, SDLK_TAB, Key::Tab}),
                         [](const auto& info) { return std::string(info.param.layout) + std::to_string(info.index); });

}  // namespace
}  // namespace engine
