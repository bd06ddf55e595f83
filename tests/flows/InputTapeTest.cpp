/*
 * Feeds each tape text to InputTape::Parse, then again as the value of --input-tape to
 * AppOptions::Parse, and expects both to accept or refuse it alike.
 */
#include "app/InputTape.h"

#include <gtest/gtest.h>

#include <string>

#include "app/AppOptions.h"

namespace flows {
namespace {

struct TapeCase {
  const char* text;
  bool valid;
  // Compared only for a valid tape, so the 0 in the refused cases is never looked at.
  size_t steps;
};

class InputTapeTest : public ::testing::TestWithParam<TapeCase> {};

// A tape is refused as a whole when any step is wrong, so a session never runs half its script.
TEST_P(InputTapeTest, TheTapeIsReadOrRefusedWithAReason) {
  std::string error;
  const auto steps = tovo::InputTape::Parse(GetParam().text, error);
  EXPECT_EQ(steps.has_value(), GetParam().valid) << GetParam().text << ": " << error;
  if (steps) {
    EXPECT_EQ(steps->size(), GetParam().steps);
  } else {
    // A refusal has to name the option, so that the message alone tells which argument was wrong.
    EXPECT_NE(error.find("--input-tape"), std::string::npos);
  }
  // The first entry stands for the program name, which is why the count passed below is 3.
  const char* argv[] = {"tovo", "--input-tape", GetParam().text};
  std::string optionError;
  EXPECT_EQ(tovo::AppOptions::Parse(3, argv, optionError).has_value(), GetParam().valid) << optionError;
}

INSTANTIATE_TEST_SUITE_P(
    Tapes, InputTapeTest,
    ::testing::Values(TapeCase{"4:a,2:start,0.5:dpdown", true, 3}, TapeCase{"1:key:return,1:key:escape", true, 2},
                      TapeCase{"1:leftx=-0.5,1:unplug,1:plug,0:shot=menu", true, 4}, TapeCase{"1:a,", false, 0},
                      TapeCase{"a", false, 0}, TapeCase{"-1:a", false, 0}, TapeCase{"1:jump", false, 0},
                      TapeCase{"1:key:f13", false, 0}, TapeCase{"1:leftx=3", false, 0},
                      TapeCase{"1:shot=../elsewhere", false, 0}, TapeCase{"1:shot=", false, 0}));

}  // namespace
}  // namespace flows
