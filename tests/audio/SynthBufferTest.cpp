/*
 * Checks that synthesised notes start and end without a jump in level, and that a looping buffer
 * folds sound running past its end back to the beginning.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/SynthBuffer.h"

namespace {

using engine::SynthBuffer;

TEST(SynthBuffer, NotesStartAndEndAtSilence) {
  for (auto wave : {SynthBuffer::Wave::Sine, SynthBuffer::Wave::Warm, SynthBuffer::Wave::Triangle,
                    SynthBuffer::Wave::Bell}) {
    SynthBuffer b(48000, 0.5, false);
    SynthBuffer::Note n;
    n.start = 0.1;
    n.duration = 0.2;
    n.release = 0.1;
    n.wave = wave;
    b.AddNote(n);
    const auto clip = b.ToClip("note");
    const auto data = clip->data();
    // The data is interleaved stereo, hence 2 * frame. The note sounds from 0.1 s to 0.1 + 0.2 +
    // 0.1 = 0.4 s, frames 4800 to 19199 at 48 kHz.
    EXPECT_EQ(data[2 * 4800], 0.0f);               // first frame of the note
    EXPECT_LT(std::fabs(data[2 * 19199]), 1e-6f);  // last frame of the release
    EXPECT_EQ(data[2 * 19300], 0.0f);
    EXPECT_GT(b.Peak(), 0.1f);
  }
}

TEST(SynthBuffer, AWrappedBufferCarriesTheTailToTheStart) {
  SynthBuffer b(48000, 1.0, true);
  SynthBuffer::Note n;
  n.start = 0.9;
  n.duration = 0.2;
  n.release = 0.05;
  n.sustain = 1.0f;
  b.AddNote(n);
  b.AddNoise(0.95, 0.1, 0.2f, 0.0f, 0.05, 0.5f);
  const auto clip = b.ToClip("loop");
  const auto data = clip->data();
  float early = 0.0f;
  // The note ends at 0.9 + 0.2 + 0.05 = 1.15 s in a 1 s loop, so its tail covers these first 0.1
  // s.
  for (int i = 0; i < 4800; ++i) early = std::max(early, std::fabs(data[2 * i]));
  EXPECT_GT(early, 0.1f);
  b.Normalize(0.5f);
  EXPECT_FLOAT_EQ(b.Peak(), 0.5f);
}

}  // namespace
