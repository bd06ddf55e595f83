/*
 * Checks how AudioClip counts and where it stops. samples() counts frames, while data() holds one
 * float per channel and frame; GetData and SetData take their offset in frames but return a number
 * of floats. Bad shapes give null and a log line.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LogCapture.h"
#include "platform/audio/AudioClip.h"

namespace {

TEST(AudioClip, CreateGivesASilentClipOfTheAskedShape) {
  const auto clip = engine::AudioClip::Create("beep", 22050, 2, 44100);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name(), "beep");
  EXPECT_EQ(clip->samples(), 22050);
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->frequency(), 44100);
  // 22050 frames at 44100 per second last half a second, and two channels make 44100 floats.
  EXPECT_DOUBLE_EQ(clip->length(), 0.5);
  ASSERT_EQ(clip->data().size(), 44100u);
  for (float v : clip->data()) ASSERT_EQ(v, 0.0f);
}

TEST(AudioClip, CreateRefusesImpossibleShapes) {
  audiotest::LogCapture log;
  EXPECT_EQ(engine::AudioClip::Create("a", -1, 2, 44100), nullptr);
  EXPECT_EQ(engine::AudioClip::Create("b", 10, 0, 44100), nullptr);
  EXPECT_EQ(engine::AudioClip::Create("c", 10, 2, 0), nullptr);
  EXPECT_EQ(engine::AudioClip::Create("d", 10, 99, 44100), nullptr);
  // One line for each of the four refusals.
  EXPECT_EQ(log.lines.size(), 4u);
  // An empty clip is allowed: it is what a song with no samples decodes to.
  EXPECT_NE(engine::AudioClip::Create("e", 0, 1, 44100), nullptr);
}

TEST(AudioClip, GetAndSetDataWorkInFramesAndStayInside) {
  // Cutting 1.0 s .. 1.5 s out of a 44.1 kHz stereo clip: 22050 frames from frame 44100.
  const auto clip = engine::AudioClip::Create("song", 3 * 44100, 2, 44100);
  std::vector<float> ramp(clip->data().size());
  // Each value equals its own index, so a value read back tells where it came from. The clip has
  // 264600 floats, few enough for a float to hold every index exactly.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i);
  EXPECT_EQ(clip->SetData(ramp, 0), ramp.size());

  std::vector<float> cut(22050 * 2);
  EXPECT_EQ(clip->GetData(cut, 44100), cut.size());
  // Frame 44100 times 2 channels is index 88200.
  EXPECT_EQ(cut.front(), 88200.0f);
  EXPECT_EQ(cut.back(), 88200.0f + cut.size() - 1);

  // Reading over the end pads with silence; writing over it drops the rest.
  std::vector<float> tail(6, -1.0f);
  // One frame is left, so two floats are copied, the last two of 264600, and four zeros follow.
  EXPECT_EQ(clip->GetData(tail, clip->samples() - 1), 2u);
  EXPECT_EQ(tail, (std::vector<float>{264598.0f, 264599.0f, 0, 0, 0, 0}));
  const std::vector<float> ones(6, 1.0f);
  // Two frames are left, which take four of the six values.
  EXPECT_EQ(clip->SetData(ones, clip->samples() - 2), 4u);
  EXPECT_EQ(clip->data().back(), 1.0f);
  EXPECT_EQ(clip->SetData(ones, clip->samples() + 5), 0u);
}

TEST(AudioClip, FromSamplesDropsAPartialLastFrame) {
  const auto clip = engine::AudioClip::FromSamples("odd", {0.1f, 0.2f, 0.3f}, 2, 8000);
  ASSERT_NE(clip, nullptr);
  // Three floats over two channels make one full frame; 0.3 has no partner and is dropped.
  EXPECT_EQ(clip->samples(), 1);
  EXPECT_EQ(clip->data().size(), 2u);
}

}  // namespace
