/*
 * Checks the text form in which a failed pick travels: a word for the kind, a colon and a detail.
 * One test sends each listed kind there and back, the other parses texts written by hand.
 */
#include "platform/plugin/PickFailure.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::PickFailure;
using Kind = PickFailure::Kind;

TEST(PickFailureTest, EveryKindSurvivesItsMessage) {
  for (Kind kind : {Kind::Cancelled, Kind::NoChooser, Kind::Busy, Kind::NotAudio, Kind::Unreadable, Kind::Failed}) {
    // Later colons belong to the detail, and a space of its own survives beside the separator's.
    for (const std::string detail : {"", "notes.txt", "a: b: c", " leading space"}) {
      const PickFailure back = PickFailure::Parse(PickFailure::Message(kind, detail));
      EXPECT_EQ(back.kind, kind) << PickFailure::Word(kind) << " / " << detail;
      EXPECT_EQ(back.detail, detail) << PickFailure::Word(kind);
    }
  }
}

TEST(PickFailureTest, TextsInNoKnownFormAreFailuresInTheirOwnWords) {
  struct Case {
    const char* message;
    Kind kind;
    const char* detail;
  };
  // The word must match exactly, case included, and be followed by a colon; the space after it may
  // be missing. Otherwise the whole text becomes the detail of Failed.
  const Case cases[] = {
      {"Picking was cancelled", Kind::Failed, "Picking was cancelled"},
      {"not-audio:song.txt", Kind::NotAudio, "song.txt"},
      {"not-audio", Kind::Failed, "not-audio"},
      {"NOT-AUDIO: x", Kind::Failed, "NOT-AUDIO: x"},
      {"cancelledx: y", Kind::Failed, "cancelledx: y"},
      {"", Kind::Failed, ""},
  };
  for (const Case& c : cases) {
    const PickFailure f = PickFailure::Parse(c.message);
    EXPECT_EQ(f.kind, c.kind) << c.message;
    EXPECT_EQ(f.detail, c.detail) << c.message;
  }
}

}  // namespace
