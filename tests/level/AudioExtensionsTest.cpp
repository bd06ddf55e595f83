/*
 * Cuts pieces out of a synthetic two-second clip and checks name, format, length and sample
 * values. Because each value encodes its own frame and channel, a wrong offset or swapped channels
 * shows up as a wrong number.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "gameplay/AudioExtensions.h"
#include "platform/audio/AudioClip.h"

namespace {

using tovo::AudioExtensions;

constexpr int kRate = 44100;

// Two seconds of stereo whose every value tells its frame and channel.
std::shared_ptr<engine::AudioClip> NumberedClip() {
  std::vector<float> samples;
  for (int frame = 0; frame < 2 * kRate; ++frame) {
    // Left is twice the frame number and right is one more; the largest value, 176399, is still
    // exact in a float, so the tests can compare with EXPECT_EQ.
    samples.push_back(static_cast<float>(frame * 2));
    samples.push_back(static_cast<float>(frame * 2 + 1));
  }
  return engine::AudioClip::FromSamples("song", std::move(samples), 2, kRate);
}

TEST(AudioExtensionsTest, CutsHalfASecondFromOneSecondIn) {
  const auto sub = AudioExtensions::MakeSubclip(NumberedClip(), 1.0f, 1.5f);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->name(), "song-sub");
  EXPECT_EQ(sub->samples(), 22050);
  EXPECT_EQ(sub->channels(), 2);
  EXPECT_EQ(sub->frequency(), kRate);
  const auto data = sub->data();
  ASSERT_EQ(data.size(), 44100u);
  EXPECT_EQ(data[0], 44100.0f * 2);
  EXPECT_EQ(data[1], 44100.0f * 2 + 1);
  // The last frame is 44100 + 22049 = 66149, whose right channel holds 132299.
  EXPECT_EQ(data.back(), (44100.0f + 22049.0f) * 2 + 1);
}

TEST(AudioExtensionsTest, PastTheEndReadsAsSilence) {
  const auto sub = AudioExtensions::MakeSubclip(NumberedClip(), 1.5f, 2.5f);
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->samples(), kRate);
  const auto data = sub->data();
  // The cut starts at frame 1.5 * 44100 = 66150, leaving 22050 real frames, or 44100 values,
  // before the silence.
  const size_t inClip = (2 * kRate - 66150) * 2;
  EXPECT_EQ(data[inClip - 1], static_cast<float>(2 * kRate * 2 - 1));
  EXPECT_EQ(data[inClip], 0.0f);
  EXPECT_EQ(data.back(), 0.0f);
}

TEST(AudioExtensionsTest, RefusesWhatCannotBeCut) {
  struct Case {
    float start;
    float stop;
  };
  const auto clip = NumberedClip();
  // In order: stop before start, an empty range, a negative start, and a stop too far away for a
  // frame count.
  for (const Case& c : {Case{1.5f, 1.0f}, Case{1.0f, 1.0f}, Case{-0.5f, 0.5f}, Case{0.0f, 1e30f}}) {
    EXPECT_EQ(AudioExtensions::MakeSubclip(clip, c.start, c.stop), nullptr) << c.start << " to " << c.stop;
  }
  EXPECT_EQ(AudioExtensions::MakeSubclip(nullptr, 0.0f, 1.0f), nullptr);
}

}  // namespace
