/*
 * Tests a source from start to end of playback: copying, folding and resampling its clip, moving
 * through play, pause, stop and loop, layering one-shots, and reporting its position. A source
 * advances only when its mixer is pulled, so tests set it up, mix a known number of frames and
 * compare samples or time. Later tests map mixer frames to clip time, which works over a stretch
 * of steady playback and starts afresh when the position or pace is changed. PlayHead supplies the
 * device side of that mapping by estimating the frame being heard between pulls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <random>
#include <thread>

#include "MixTestUtil.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/PlayHead.h"

namespace {

using audiotest::ClipOf;
using audiotest::Constant;
using audiotest::MixFrames;

// Values below the limiter's knee pass the mix untouched, so outputs compare exactly.
std::shared_ptr<engine::AudioClip> Noise(int frames, int channels, int frequency) {
  // The fixed seed gives the same samples on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> value(-0.4f, 0.4f);
  std::vector<float> s(static_cast<size_t>(frames) * channels);
  for (float& v : s) v = value(rng);
  return ClipOf(std::move(s), channels, frequency);
}

// The mixer is declared before the source because the source is built on it and must be destroyed
// first.
class AudioSourceTest : public testing::Test {
 protected:
  engine::AudioMixer mixer{48000};
  engine::AudioSource source{mixer};
};

TEST_F(AudioSourceTest, AtItsOwnRateAndPitchOneTheClipIsCopiedExactly) {
  const auto clip = Noise(1000, 2, 48000);
  source.SetClip(clip);
  source.Play();
  const auto out = MixFrames(mixer, 1000);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], clip->data()[i]) << i;
}

TEST_F(AudioSourceTest, MonoGoesToBothSidesAndWideClipsFoldToStereo) {
  source.SetClip(ClipOf({0.25f, -0.125f}, 1, 48000));
  source.Play();
  EXPECT_EQ(MixFrames(mixer, 2), (std::vector<float>{0.25f, 0.25f, -0.125f, -0.125f}));

  // Four channels: even ones average to the left, odd ones to the right.
  source.SetClip(ClipOf({0.1f, 0.2f, 0.3f, 0.4f, 0.1f, 0.2f, 0.3f, 0.4f, 0.1f, 0.2f, 0.3f, 0.4f,
                         0.1f, 0.2f, 0.3f, 0.4f},
                        4, 48000));
  source.Play();
  const auto out = MixFrames(mixer, 2);
  // Left is (0.1 + 0.3) / 2 = 0.2 and right is (0.2 + 0.4) / 2 = 0.3.
  EXPECT_FLOAT_EQ(out[0], 0.2f);
  EXPECT_FLOAT_EQ(out[1], 0.3f);
}

// The expected seconds are framesMixed / 48000 * pitch, whatever the clip's rate: 4800 frames at
// pitch 1.1 give 0.1 * 1.1 = 0.11.
struct TimeCase {
  int clipRate;
  float pitch;
  int framesMixed;
  double seconds;
};

TEST_F(AudioSourceTest, TimeIsWhereTheMixedAudioHasGot) {
  const TimeCase cases[] = {
      {48000, 1.0f, 48000, 1.0}, {44100, 1.0f, 48000, 1.0}, {22050, 2.0f, 24000, 1.0},
      {48000, 0.5f, 9600, 0.1},  {44100, 1.1f, 4800, 0.11}, {32000, 1.3f, 480, 0.013},
  };
  for (const TimeCase& c : cases) {
    // Three seconds of clip outlast the longest case, and setting a clip rewinds, so each case
    // starts from zero and none reaches the end.
    source.SetClip(Constant(0.1f, c.clipRate * 3, 2, c.clipRate));
    source.SetPitch(c.pitch);
    source.Play();
    MixFrames(mixer, c.framesMixed);
    EXPECT_NEAR(source.time(), c.seconds, 1e-7) << c.clipRate << " Hz at pitch " << c.pitch;
  }
}

// Compares the mix of a 1 kHz sine recorded at 44.1 kHz with the ideal sine at 48 kHz.
TEST_F(AudioSourceTest, ResamplingKeepsASineClean) {
  std::vector<float> s(44100);
  for (size_t i = 0; i < s.size(); ++i) {
    s[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * i / 44100.0));
  }
  for (float pitch : {1.0f, 1.5f, 0.7f}) {
    source.SetClip(ClipOf(s, 1, 44100));
    source.SetPitch(pitch);
    source.Play();
    const auto out = MixFrames(mixer, 4800);
    double worst = 0.0;
    // The first four frames are left out of the comparison; only the left channel is checked, as
    // the mono clip feeds both.
    for (int n = 4; n < 4800; ++n) {
      // Pitch scales the tone along with the speed, so at 1.5 the ideal is a 1500 Hz sine.
      const double ideal = 0.5 * std::sin(2 * std::numbers::pi * 1000.0 * pitch * n / 48000.0);
      worst = std::max(worst, std::fabs(out[2 * n] - ideal));
    }
    EXPECT_LT(worst, 2e-3) << "pitch " << pitch;
  }
}

TEST_F(AudioSourceTest, AClipThatDoesNotLoopStopsAtItsEndAndRewinds) {
  source.SetClip(Constant(0.5f, 1000, 2, 48000));
  source.Play();
  const auto out = MixFrames(mixer, 1500);
  // Frame 999 is the clip's last, and silence must begin at exactly frame 1000.
  EXPECT_EQ(out[2 * 999], 0.5f);
  EXPECT_EQ(out[2 * 1000], 0.0f);
  EXPECT_EQ(out.back(), 0.0f);
  EXPECT_FALSE(source.isPlaying());
  EXPECT_EQ(source.time(), 0.0);
}

TEST_F(AudioSourceTest, ALoopingClipJoinsUpWithoutASeam) {
  const auto clip = Noise(1000, 2, 48000);
  source.SetClip(clip);
  source.SetLoop(true);
  source.Play();
  const auto out = MixFrames(mixer, 2500);
  // 1000 stereo frames are 2000 samples, so the index wraps there; 2500 frames make two full
  // passes and leave the position at 500.
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], clip->data()[i % 2000]) << i;
  EXPECT_TRUE(source.isPlaying());
  EXPECT_EQ(source.timeSamples(), 500);
}

TEST_F(AudioSourceTest, PauseHoldsStopRewindsPlayRestartsWhenPlaying) {
  source.SetClip(Constant(0.1f, 48000, 1, 48000));
  source.Play();
  MixFrames(mixer, 4800);
  source.Pause();
  EXPECT_FALSE(source.isPlaying());
  EXPECT_EQ(MixFrames(mixer, 10)[0], 0.0f);
  EXPECT_DOUBLE_EQ(source.time(), 0.1);

  source.UnPause();
  MixFrames(mixer, 4800);
  // The ten frames mixed during the pause must not count: 0.1 s before it plus 0.1 s after it.
  EXPECT_DOUBLE_EQ(source.time(), 0.2);

  source.Play();  // already playing: from the top
  EXPECT_DOUBLE_EQ(source.time(), 0.0);
  MixFrames(mixer, 480);

  source.Stop();
  EXPECT_FALSE(source.isPlaying());
  EXPECT_DOUBLE_EQ(source.time(), 0.0);

  source.SetTime(0.25);  // a stopped source plays from where it was put
  source.Play();
  MixFrames(mixer, 480);
  // 0.25 s plus 480 frames, which is 0.01 s.
  EXPECT_DOUBLE_EQ(source.time(), 0.26);
}

TEST_F(AudioSourceTest, TimeIsClampedIntoTheClip) {
  source.SetTime(1.0);  // no clip: nothing to move
  EXPECT_EQ(source.time(), 0.0);
  source.SetClip(Constant(0.1f, 24000, 2, 48000));
  source.SetTime(-3.0);
  EXPECT_EQ(source.time(), 0.0);
  source.SetTime(7.0);
  EXPECT_DOUBLE_EQ(source.time(), 0.5);
  source.SetTimeSamples(99999);
  // The clamp allows the end itself, one past the last frame at 23999.
  EXPECT_EQ(source.timeSamples(), 24000);
}

TEST_F(AudioSourceTest, SettingAClipStopsAndRewinds) {
  source.SetClip(Constant(0.1f, 48000, 2, 48000));
  source.Play();
  MixFrames(mixer, 100);
  source.SetClip(Constant(0.2f, 48000, 2, 48000));
  EXPECT_FALSE(source.isPlaying());
  EXPECT_EQ(source.time(), 0.0);
}

TEST_F(AudioSourceTest, VolumeAndPitchStayInRange) {
  source.SetVolume(2.0f);
  EXPECT_EQ(source.volume(), 1.0f);
  // NaN would slip through a plain range comparison, so it has its own expected result: silence.
  source.SetVolume(std::nanf(""));
  EXPECT_EQ(source.volume(), 0.0f);
  source.SetPitch(-1.0f);
  EXPECT_EQ(source.pitch(), 0.0f);
  source.SetPitch(100.0f);
  EXPECT_EQ(source.pitch(), engine::AudioSource::kMaxPitch);

  source.SetVolume(0.5f);
  source.SetPitch(0.0f);  // pitch 0 holds the position and plays nothing
  source.SetClip(Constant(0.4f, 4800, 2, 48000));
  source.Play();
  EXPECT_EQ(MixFrames(mixer, 10)[0], 0.0f);
  EXPECT_EQ(source.time(), 0.0);
  source.SetPitch(1.0f);
  // Playback resumes without another Play, at 0.4 * 0.5 = 0.2.
  EXPECT_EQ(MixFrames(mixer, 10)[0], 0.2f);
}

TEST_F(AudioSourceTest, OneShotsOverlapAndEndOnTheirOwn) {
  const auto blip = Constant(0.25f, 480, 1, 48000);
  source.PlayOneShot(blip, 1.0f);
  source.PlayOneShot(blip, 0.5f);
  EXPECT_EQ(source.oneShotsPlaying(), 2);
  EXPECT_FALSE(source.isPlaying());
  auto out = MixFrames(mixer, 480);
  // Overlapping one-shots add up, each at its own volume: 0.25 * 1.0 + 0.25 * 0.5 = 0.375.
  EXPECT_EQ(out[0], 0.375f);
  MixFrames(mixer, 1);
  EXPECT_EQ(source.oneShotsPlaying(), 0);

  // Forty requests exceed the limit, so the count stops at kMaxOneShots.
  for (int i = 0; i < 40; ++i) source.PlayOneShot(blip, 0.01f);
  EXPECT_EQ(source.oneShotsPlaying(), engine::AudioSource::kMaxOneShots);
  source.Stop();
  EXPECT_EQ(source.oneShotsPlaying(), 0);
  EXPECT_EQ(MixFrames(mixer, 4)[0], 0.0f);
}

// One thread keeps mixing while this one builds, changes and destroys 300 sources, so registration
// and removal overlap with pulls. The checks are that it runs through and that no source is left
// behind.
TEST(AudioSourceLifetime, SourcesComeAndGoWhileTheDeviceThreadMixes) {
  engine::AudioMixer mixer(48000);
  const auto clip = Constant(0.1f, 4800, 2, 44100);
  std::atomic<bool> done{false};
  std::thread device([&] {
    std::vector<float> buffer(2 * 256);
    while (!done.load()) {
      mixer.Mix(buffer.data(), 256);
      // A real device waits for its buffer to drain between pulls.
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  for (int i = 0; i < 300; ++i) {
    engine::AudioSource s(mixer);
    s.SetClip(i % 2 ? clip : Constant(0.1f, 100, 1, 22050));
    s.SetPitch(1.0f + 0.01f * (i % 7));
    s.Play();
    s.PlayOneShot(Constant(0.1f, 64, 1, 48000));
    (void)s.time();
    // Every third source is destroyed while paused, the others while playing.
    if (i % 3 == 0) s.Pause();
  }
  // The flag must be set before the join, or the device loop would not end.
  done = true;
  device.join();
  EXPECT_EQ(mixer.sourceCount(), 0);
}

}  // namespace

namespace {

// The song's position is read off the device's play position through the source's
// steady stretch: from its first mixed frame, at its pace, until something moves it.
TEST_F(AudioSourceTest, ThePositionAtAMixerFrameFollowsTheSteadyStretch) {
  source.SetClip(Constant(0.1f, 48000 * 2, 2, 48000));
  double t = -1;
  EXPECT_FALSE(source.TimeAtMixerFrame(0, t)) << "stopped";
  // Mixing 100 frames before Play keeps the mixer's count apart from the clip's position, so
  // confusing the two would show.
  MixFrames(mixer, 100);
  source.SetTime(0.5);
  source.Play();
  EXPECT_FALSE(source.TimeAtMixerFrame(100, t)) << "not mixed yet";
  MixFrames(mixer, 480);
  ASSERT_TRUE(source.TimeAtMixerFrame(100, t));
  EXPECT_NEAR(t, 0.5, 1e-9);
  ASSERT_TRUE(source.TimeAtMixerFrame(340.5, t));
  // The stretch starts at mixer frame 100, so frame 340.5 lies 240.5 frames into it; fractions are
  // kept.
  EXPECT_NEAR(t, 0.5 + 240.5 / 48000, 1e-9);
  ASSERT_TRUE(source.TimeAtMixerFrame(1060, t)) << "ahead of the mix, at the same pace";
  // Only 580 frames are mixed so far, yet frame 1060 is answered: 960 frames on from 0.5 s is 0.52
  // s.
  EXPECT_NEAR(t, 0.52, 1e-9);
  EXPECT_FALSE(source.TimeAtMixerFrame(99, t)) << "before the stretch";
  // From 0.5 s in a two-second clip 1.5 s remain, or 72000 frames, and this asks for one more.
  EXPECT_FALSE(source.TimeAtMixerFrame(100 + 1.5 * 48000 + 1, t)) << "past the clip's end";
  source.SetPitch(1.0f);  // no change, no break
  EXPECT_TRUE(source.TimeAtMixerFrame(580, t));
}

// A plain function pointer is enough because the lambdas in the table capture nothing.
struct BreakCase {
  const char* what;
  void (*act)(engine::AudioSource&);
};

TEST_F(AudioSourceTest, AnythingThatMovesThePositionStartsANewStretch) {
  const BreakCase cases[] = {
      {"SetTime", [](engine::AudioSource& s) { s.SetTime(0.7); }},
      {"SetTimeSamples", [](engine::AudioSource& s) { s.SetTimeSamples(4800); }},
      {"SetPitch", [](engine::AudioSource& s) { s.SetPitch(1.5f); }},
      {"Pause and UnPause", [](engine::AudioSource& s) { s.Pause(); s.UnPause(); }},
      {"Play again", [](engine::AudioSource& s) { s.Play(); }},
  };
  for (const BreakCase& c : cases) {
    // Setting the clip stops and rewinds, but pitch carries over: the cases after SetPitch run at
    // 1.5. The checks still hold because they compare with the source's own time.
    source.SetClip(Constant(0.1f, 48000 * 2, 2, 48000));
    source.Play();
    MixFrames(mixer, 480);
    c.act(source);
    // Taken after the action and before the next mix, this is the frame where the new stretch will
    // begin, and the time below is the position it begins with.
    const double at = static_cast<double>(mixer.framesMixed());
    const double before = source.time();
    double t = -1;
    EXPECT_FALSE(source.TimeAtMixerFrame(at, t)) << c.what;
    MixFrames(mixer, 480);
    ASSERT_TRUE(source.TimeAtMixerFrame(at, t)) << c.what;
    EXPECT_NEAR(t, before, 1e-9) << c.what;
    // One frame earlier belongs to the old stretch, which can no longer be asked about.
    EXPECT_FALSE(source.TimeAtMixerFrame(at - 1, t)) << c.what;
  }
}

// Times are passed in as offsets from one instant, so no sleeping is needed and the results are
// exact. At 48000 Hz a millisecond is 48 frames.
TEST(PlayHeadTest, MovesOnFromEachPullUpToTheBufferEndAndNeverBack) {
  using namespace std::chrono_literals;
  engine::PlayHead head;
  head.Reset(48000, 1000);
  const auto t0 = engine::PlayHead::Clock::now();
  EXPECT_EQ(head.PlayedFrames(t0), 1000.0) << "before any pull: where the mixer stood";
  head.OnPull(1000, 480, t0);
  EXPECT_NEAR(head.PlayedFrames(t0 + 5ms), 1240.0, 1e-6);
  // 50 ms would be 2400 frames, but only 480 were pulled, so it stops at 1000 + 480.
  EXPECT_NEAR(head.PlayedFrames(t0 + 50ms), 1480.0, 1e-6) << "a late pull holds it at the buffer's end";
  head.OnPull(1480, 480, t0 + 60ms);
  EXPECT_NEAR(head.PlayedFrames(t0 + 61ms), 1528.0, 1e-6);
  head.OnPull(1960, 480, t0 + 62ms);  // a fast device pulls early: a step forward
  // The clock alone would give 1480 + 96 = 1576; the early pull moves the head straight to its own
  // first frame.
  EXPECT_NEAR(head.PlayedFrames(t0 + 62ms), 1960.0, 1e-6);
  EXPECT_GE(head.PlayedFrames(t0 + 61ms), 1960.0) << "never back";
  EXPECT_EQ(head.pulls(), 3);
}

}  // namespace
