/*
 * Checks which keys steer and take off, how a chosen set reaches the preference store and comes
 * back, and which choices are refused. The bindings are static and outlive a test, so the fixture
 * opens an in-memory store and reloads them around each one. Table cases write a string first and
 * load again; the last test feeds simulated input to the bindings instead.
 */
#include "gameplay/ControlBindings.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/render/KeyNames.h"
#include "platform/store/PlayerPrefs.h"
#include "support/LogCapture.h"

namespace gameplaytest {
namespace {

using tovo::ControlBindings;
using Action = tovo::ControlBindings::Action;
using engine::Scancode;

class ControlBindingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store is opened before Load so that the bindings are read from it: with nothing stored,
    // a test begins with A, D and Space.
    engine::PlayerPrefs::OpenInMemory();
    ControlBindings::Load();
  }
  void TearDown() override {
    engine::PlayerPrefs::Close();
    ControlBindings::Load();
  }
  static std::string Stored() { return engine::PlayerPrefs::GetString(ControlBindings::kKey, "<none>"); }
};

// What the store holds at start, and the keys the game plays with from it.
struct LoadCase {
  const char* stored;
  int left, right, takeOff;
  bool complains;
};

class ControlBindingsLoadTest : public ControlBindingsTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(ControlBindingsLoadTest, StoredKeysAreTakenWhenTheyMakeASet) {
  const LoadCase& c = GetParam();
  engine::PlayerPrefs::SetString(ControlBindings::kKey, c.stored);
  // Capturing starts after the fixture's own Load, so a complaint found here comes from reading
  // this case's string.
  testsupport::LogCapture log;
  ControlBindings::Load();
  EXPECT_EQ(ControlBindings::Get(Action::SteerLeft), c.left);
  EXPECT_EQ(ControlBindings::Get(Action::SteerRight), c.right);
  EXPECT_EQ(ControlBindings::Get(Action::TakeOff), c.takeOff);
  EXPECT_EQ(log.Contains("Controls: "), c.complains) << c.stored;
}

INSTANTIATE_TEST_SUITE_P(
    Stored, ControlBindingsLoadTest,
    ::testing::Values(LoadCase{"", Scancode::A, Scancode::D, Scancode::Space, false},
                      LoadCase{"20,8,29", 20, 8, 29, false},
                      LoadCase{"left", Scancode::A, Scancode::D, Scancode::Space, true},
                      LoadCase{"4,4,44", Scancode::A, Scancode::D, Scancode::Space, true},
                      LoadCase{"41,7,44", Scancode::A, Scancode::D, Scancode::Space, true},
                      LoadCase{"4,7,44,5", Scancode::A, Scancode::D, Scancode::Space, true},
                      LoadCase{"4,7,9999", Scancode::A, Scancode::D, Scancode::Space, true}));

TEST_F(ControlBindingsTest, AKeyTakenFromAnotherActionSwapsPlacesAndIsKept) {
  // The defaults are stored as 4,7,44. Left takes 7 from right, and right gets left's old 4,
  // giving 7,4,44 with no key bound twice.
  ControlBindings::Set(Action::SteerLeft, Scancode::D);
  EXPECT_EQ(ControlBindings::Get(Action::SteerLeft), Scancode::D);
  EXPECT_EQ(ControlBindings::Get(Action::SteerRight), Scancode::A);
  EXPECT_EQ(Stored(), "7,4,44");
  // Loading again shows that the swap is read back from the store and not just held in memory.
  ControlBindings::Load();
  EXPECT_EQ(ControlBindings::Get(Action::SteerLeft), Scancode::D);
}

TEST_F(ControlBindingsTest, TheKeysThatWorkTheScreensCannotBeTaken) {
  for (int key : {Scancode::Escape, Scancode::Return, Scancode::Tab, Scancode::Left, Scancode::Up, 0, -3, 600}) {
    ControlBindings::Set(Action::TakeOff, key);
    EXPECT_EQ(ControlBindings::Get(Action::TakeOff), Scancode::Space) << key;
  }
  // A refused key writes nothing at all, so the lookup still gives its fallback.
  EXPECT_EQ(Stored(), "<none>");
}

TEST_F(ControlBindingsTest, RestoringTheDefaultsKeepsThem) {
  ControlBindings::Set(Action::TakeOff, 20);
  ControlBindings::RestoreDefaults();
  EXPECT_EQ(ControlBindings::Get(Action::TakeOff), Scancode::Space);
  EXPECT_EQ(Stored(), "4,7,44");
}

// The bound key works by its place; the arrows and the pad work whatever is bound.
TEST_F(ControlBindingsTest, TheBoundKeyTheArrowsAndThePadPlay) {
  engine::Engine engine;
  ControlBindings::Set(Action::SteerLeft, 20);
  engine::Input::SetScancode(20, true);
  EXPECT_TRUE(ControlBindings::SteerLeftHeld());
  engine::Input::SetScancode(20, false);
  // SetKey reports a key by name and SetScancode by place, and a letter steers only through its
  // bound place.
  engine::Input::SetKey(engine::Key::A, true);
  EXPECT_FALSE(ControlBindings::SteerLeftHeld()) << "A is no longer bound";
  engine::Input::SetKey(engine::Key::A, false);
  for (engine::Key k : {engine::Key::Left, engine::Key::PadLeft}) {
    engine::Input::SetKey(k, true);
    EXPECT_TRUE(ControlBindings::SteerLeftHeld());
    engine::Input::SetKey(k, false);
  }
  engine::Input::SetKey(engine::Key::PadA, true);
  EXPECT_TRUE(ControlBindings::TakeOffDown());
}

}  // namespace
}  // namespace gameplaytest
