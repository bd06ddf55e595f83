/*
 * Plugs software pads into a headless window and checks what the engine's input state, the
 * window's pad count and the log make of them. A test sets a button or an axis, then pumps frames
 * until the change shows, since the window has to process SDL's events first. The waits are
 * bounded, so an event that never comes fails the test instead of hanging it. The mapping tests at
 * the end need no pad: they set an environment variable, open a window and read the captured log.
 */
#include "platform/render/Gamepads.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

#include "HeadlessWindow.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "support/LogCapture.h"

namespace engine {
namespace {

// A software pad plugged into a headless window: it travels SDL's own controller path,
// from the joystick layer through the game-controller mapping to the window's events.
class GamepadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.reset(OpenHeadlessWindow(180, 320));
    ASSERT_TRUE(window->ok());
    ASSERT_NE(window->gamepads(), nullptr);
    ASSERT_TRUE(window->gamepads()->started());
  }
  // Runs after tests that never attached a pad too, so DetachVirtual has to accept having nothing
  // to detach. The pad goes while the window still exists.
  void TearDown() override {
    Gamepads::DetachVirtual();
    window.reset();
  }
  // Pumps the window a frame at a time until `done` holds (at most a second of frames).
  bool PumpUntil(const std::function<bool()>& done) {
    // The condition is asked after PumpEvents and before the next EndFrame, so it sees the state
    // this frame's events left. One that holds already still costs one pumped frame.
    for (int i = 0; i < 60; ++i) {
      engine.input().EndFrame();
      window->PumpEvents();
      if (done()) return true;
      SDL_Delay(2);
    }
    return false;
  }
  // A failed attach skips the wait. The wait is for a log line, so after a replug in the same test
  // the first connection's line could satisfy it at once.
  bool Plug() {
    return Gamepads::AttachVirtual("Test Pad") &&
           PumpUntil([this] { return log.Contains("Gamepad: Test Pad connected"); });
  }

  // Declared first so that it is destroyed last: members go in reverse order, the window before
  // the engine and both before the log.
  testsupport::LogCapture log;
  Engine engine;
  std::unique_ptr<Window> window;
};

TEST_F(GamepadsTest, APadPluggedInIsOpenedAndTold) {
  ASSERT_TRUE(Plug());
  EXPECT_EQ(window->gamepads()->connected(), 1);
}

// The name is what ButtonFromName looks up and also the suffix of the test's name, so it must be
// unique and made of letters, digits or underscores.
struct ButtonCase {
  const char* name;
  Key key;
};

class GamepadButtonTest : public GamepadsTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(GamepadButtonTest, TheButtonIsItsKey) {
  ASSERT_TRUE(Plug());
  const int button = Gamepads::ButtonFromName(GetParam().name);
  // A negative number means the name was not found; stopping here keeps it from reaching
  // SetVirtualButton.
  ASSERT_GE(button, 0);
  Gamepads::SetVirtualButton(button, true);
  ASSERT_TRUE(PumpUntil([] { return Input::GetKey(GetParam().key); }));
  EXPECT_EQ(Input::LastDevice(), InputDevice::Gamepad);
  Gamepads::SetVirtualButton(button, false);
  EXPECT_TRUE(PumpUntil([] { return !Input::GetKey(GetParam().key); }));
}

INSTANTIATE_TEST_SUITE_P(Buttons, GamepadButtonTest,
                         ::testing::Values(ButtonCase{"a", Key::PadA}, ButtonCase{"b", Key::PadB},
                                           ButtonCase{"start", Key::PadStart}, ButtonCase{"dpup", Key::PadUp},
                                           ButtonCase{"dpdown", Key::PadDown}, ButtonCase{"dpleft", Key::PadLeft},
                                           ButtonCase{"dpright", Key::PadRight}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GamepadsTest, TheStickSteersPastItsDeadZoneAndPointsTheWay) {
  ASSERT_TRUE(Plug());
  Gamepads::SetVirtualAxis(SDL_CONTROLLER_AXIS_LEFTX, 0.15f);
  // This condition never holds, so all 60 frames are pumped and a wrong steer has time to show.
  // The result is always false and is not checked.
  PumpUntil([] { return false; });
  EXPECT_EQ(Input::StickX(), 0.0f) << "a resting thumb is no steering";
  Gamepads::SetVirtualAxis(SDL_CONTROLLER_AXIS_LEFTX, 1.0f);
  ASSERT_TRUE(PumpUntil([] { return Input::StickX() > 0.99f; }));
  EXPECT_TRUE(Input::GetKey(Key::StickRight));
  Gamepads::SetVirtualAxis(SDL_CONTROLLER_AXIS_LEFTX, -0.6f);
  ASSERT_TRUE(PumpUntil([] { return Input::StickX() < 0; }));
  // What lies past the dead zone is stretched over the whole range, so steering starts from 0
  // without a jump. With a dead zone of 0.2, for example, 0.6 would give (0.6 - 0.2) / 0.8 = 0.5.
  // The tolerance covers rounding to SDL's 16-bit axis values.
  EXPECT_NEAR(Input::StickX(), -(0.6f - Input::kDeadZone) / (1 - Input::kDeadZone), 0.01f);
  EXPECT_TRUE(Input::GetKey(Key::StickLeft));
  EXPECT_FALSE(Input::GetKey(Key::StickRight));
}

// Pulled out with a button held and the stick pushed: nothing stays held, and the game hears of it.
TEST_F(GamepadsTest, APadPulledOutLetsGoOfEverythingAndIsTold) {
  ASSERT_TRUE(Plug());
  Gamepads::SetVirtualButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  Gamepads::SetVirtualAxis(SDL_CONTROLLER_AXIS_LEFTX, 1.0f);
  ASSERT_TRUE(PumpUntil([] { return Input::GetKey(Key::PadLeft) && Input::StickX() > 0.9f; }));
  Gamepads::DetachVirtual();
  bool lost = false;
  // The wait ends in the very frame that reports the loss, so the checks below require the button
  // and stick to be released by then, not a frame later.
  ASSERT_TRUE(PumpUntil([&lost] {
    lost = lost || Input::PadLost();
    return lost;
  }));
  EXPECT_TRUE(log.Contains("Gamepad: Test Pad disconnected"));
  EXPECT_FALSE(Input::GetKey(Key::PadLeft));
  EXPECT_EQ(Input::StickX(), 0.0f);
  EXPECT_EQ(window->gamepads()->connected(), 0);
  // And it may come back.
  ASSERT_TRUE(Gamepads::AttachVirtual("Test Pad"));
  // The count is awaited rather than the log line, which the first connection has already written.
  EXPECT_TRUE(PumpUntil([this] { return window->gamepads()->connected() == 1; }));
}

// A stick SDL knows no mapping for is not played, and the log says how to give it one.
TEST_F(GamepadsTest, AStickWithoutAMappingIsToldNotPlayed) {
  SDL_VirtualJoystickDesc desc;
  // Zeroing leaves the optional callbacks null. SDL refuses a description whose version field does
  // not match, so that is set next.
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_FLIGHT_STICK;
  desc.naxes = 3;
  desc.nbuttons = 2;
  desc.name = "Odd Stick";
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  const bool told = PumpUntil([this] { return log.Contains("Gamepad: Odd Stick is not known as a gamepad"); });
  // Taken while the stick is still attached; after the detach a count of 0 would prove nothing.
  const int connected = window->gamepads()->connected();
  SDL_JoystickDetachVirtual(index);
  EXPECT_TRUE(told);
  EXPECT_EQ(connected, 0);
}

// The player's own mappings ($SDL_GAMECONTROLLERCONFIG_FILE) are read at start, and a
// file that cannot be read is told, not a reason to stop.
struct MappingCase {
  const char* what;
  const char* content;  // null: no such file
  const char* logged;
};

class GamepadMappingsTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(GamepadMappingsTest, TheMappingFileIsReadAtStart) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("tovo-pad-mappings-" + std::to_string(::getpid()) + ".txt");
  std::filesystem::remove(file);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the window opens.
  if (GetParam().content) std::ofstream(file) << GetParam().content;
  setenv("SDL_GAMECONTROLLERCONFIG_FILE", file.c_str(), 1);
  testsupport::LogCapture log;
  {
    // The inner scope closes the window and the engine before the variable and the file go away,
    // while the log outlives them.
    Engine engine;
    std::unique_ptr<Window> window(OpenHeadlessWindow(180, 320));
    ASSERT_TRUE(window->ok());
  }
  unsetenv("SDL_GAMECONTROLLERCONFIG_FILE");
  std::filesystem::remove(file);
  EXPECT_TRUE(log.Contains(GetParam().logged)) << GetParam().what;
}

// The test names come from whether content is null, so a third case would repeat a name, which
// GoogleTest rejects.
INSTANTIATE_TEST_SUITE_P(
    Files, GamepadMappingsTest,
    ::testing::Values(MappingCase{"one mapping", "03000000aaaa0000bbbb000000000000,Tovo Test Pad,a:b0,b:b1,start:b7,"
                                                 "platform:Linux,\n",
                                  "Gamepad mappings: read from"},
                      MappingCase{"no such file", nullptr, "could not be read"}),
    [](const auto& info) { return std::string(info.param.content ? "Present" : "Missing"); });

}  // namespace
}  // namespace engine
