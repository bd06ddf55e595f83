/*
 * Exercises the mixer's output stage: limiting of loud sums, recovery of the gain, handling of
 * non-finite samples, master volume and the frame clock. Sources attach to a mixer on construction
 * and leave it on destruction, and each test pulls blocks through MixFrames to inspect the
 * resulting samples. Limiter state carries over from one pull to the next, so the order and length
 * of the pulls matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "MixTestUtil.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"

namespace {

using audiotest::ClipOf;
using audiotest::Constant;
using audiotest::MixFrames;

// A full-scale square wave: the worst a song can throw at the mix.
std::shared_ptr<engine::AudioClip> Square(int frames) {
  std::vector<float> s(static_cast<size_t>(frames) * 2);
  // The index counts interleaved samples, so the sign flips every 100 frames and both channels of
  // a frame agree.
  for (size_t i = 0; i < s.size(); ++i) s[i] = (i / 200) % 2 ? 1.0f : -1.0f;
  return ClipOf(std::move(s), 2, 48000);
}

TEST(AudioMixer, ManyLoudSourcesStayInsideFullScale) {
  engine::AudioMixer mixer(48000);
  std::vector<std::unique_ptr<engine::AudioSource>> sources;
  // Eight identical waves start in step, so without limiting they would add up to a peak of 8.0.
  for (int i = 0; i < 8; ++i) {
    sources.push_back(std::make_unique<engine::AudioSource>(mixer));
    sources.back()->SetClip(Square(48000));
    sources.back()->Play();
  }
  float peak = 0.0f;
  for (int block = 0; block < 20; ++block) {
    for (float v : MixFrames(mixer, 512)) {
      ASSERT_TRUE(std::isfinite(v));
      peak = std::max(peak, std::fabs(v));
    }
  }
  EXPECT_LE(peak, 1.0f);
  EXPECT_GT(peak, 0.8f);  // limited, not silenced
}

TEST(AudioMixer, TheGainComesBackAfterALoudPassage) {
  engine::AudioMixer mixer(48000);
  engine::AudioSource loud(mixer);
  engine::AudioSource quiet(mixer);
  loud.SetClip(Square(4800));
  loud.SetVolume(1.0f);
  loud.Play();
  loud.PlayOneShot(Square(4800));
  // Both sounds last 4800 frames; the extra frame takes the mix past their end.
  MixFrames(mixer, 4801);
  EXPECT_FALSE(loud.isPlaying());

  quiet.SetClip(Constant(0.3f, 144000, 2, 48000));
  quiet.Play();
  // 96000 + 64 frames fit inside the 144000-frame clip, so the exact 0.3 below is read while it
  // still plays.
  MixFrames(mixer, 96000);  // two seconds to recover
  const auto out = MixFrames(mixer, 64);
  for (float v : out) ASSERT_EQ(v, 0.3f);
}

TEST(AudioMixer, BrokenSamplesBecomeSilenceNotNoise) {
  engine::AudioMixer mixer(48000);
  engine::AudioSource s(mixer);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // In stereo frames, the second is all NaN and the third holds both infinities, with ordinary
  // samples on either side.
  s.SetClip(ClipOf({0.2f, 0.2f, nan, nan, inf, -inf, 0.2f, 0.2f, 0.2f, 0.2f}, 2, 48000));
  s.Play();
  for (float v : MixFrames(mixer, 5)) EXPECT_TRUE(std::isfinite(v));
}

TEST(AudioMixer, MasterVolumeClockAndSourceCount) {
  engine::AudioMixer mixer(48000);
  EXPECT_EQ(mixer.framesMixed(), 0);
  {
    engine::AudioSource s(mixer);
    EXPECT_EQ(mixer.sourceCount(), 1);
    s.SetClip(Constant(0.5f, 100, 2, 48000));
    s.Play();
    mixer.SetMasterVolume(0.5f);
    EXPECT_EQ(MixFrames(mixer, 10)[0], 0.25f);
    mixer.SetMasterVolume(-1.0f);
    EXPECT_EQ(mixer.masterVolume(), 0.0f);
  }
  EXPECT_EQ(mixer.sourceCount(), 0);
  EXPECT_EQ(mixer.framesMixed(), 10);
  // A null buffer is ignored and leaves the clock at 10.
  mixer.Mix(nullptr, 10);
  EXPECT_EQ(mixer.framesMixed(), 10);
}

}  // namespace
