/*
 * Drives the mixer through the different output devices and checks how many frames each pulls and
 * what the sources and the mixer then report. The null device moves only when a test advances it,
 * so its counts are exact; the SDL and paced devices pull on their own, so those tests wait with a
 * time limit and check bounds. The shared audio entry point is tested with devices opened in the
 * foreground and in the background, where asking for the device or closing waits for the open to
 * finish. Tests that open the shared device also close it, since it outlives any one test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "LogCapture.h"
#include "MixTestUtil.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/audio/PacedAudioDevice.h"
#include "platform/audio/SdlAudioDevice.h"

namespace {

using audiotest::Constant;
using audiotest::LogCapture;

TEST(NullAudioDevice, MixesExactlyTheFramesTheClockBringsDue) {
  engine::AudioMixer mixer(44100);
  engine::NullAudioDevice device;
  EXPECT_EQ(device.Advance(1.0), 0);  // not open yet
  ASSERT_TRUE(device.Open(mixer));
  // Opening moves the mixer from the 44100 Hz it was made with to the device's own rate; the clip
  // keeps its rate and has to be resampled.
  EXPECT_EQ(mixer.sampleRate(), 48000);

  engine::AudioSource song(mixer);
  song.SetClip(Constant(0.1f, 44100 * 3, 2, 44100));
  song.Play();
  // 48000 / 60 = 800 frames. The 60 steps make one second, well inside the three-second clip, so
  // the source does not run out.
  for (int frame = 0; frame < 60; ++frame) EXPECT_EQ(device.Advance(1.0 / 60.0), 800);
  EXPECT_EQ(device.framesMixed(), 48000);
  EXPECT_NEAR(song.time(), 1.0, 1e-9);

  // Fractions of a frame carry over instead of being lost or rounded up each time.
  int64_t total = 0;
  // Each step is worth 0.48 of a frame. Rounding down every time would give 0 in the end; carrying
  // the rest gives 100 * 0.48 = 48.
  for (int i = 0; i < 100; ++i) total += device.Advance(1e-5);
  EXPECT_EQ(total, 48);
  // A clock that steps backwards, or gives no number at all, brings no frames due and must not
  // disturb the count, which the last check confirms.
  EXPECT_EQ(device.Advance(-1.0), 0);
  EXPECT_EQ(device.Advance(std::nan("")), 0);
  EXPECT_EQ(mixer.framesMixed(), 48048);
}

TEST(NullAudioDevice, TheTapHearsWhatWasMixed) {
  engine::AudioMixer mixer;
  engine::NullAudioDevice device;
  device.Open(mixer);
  engine::AudioSource s(mixer);
  s.SetClip(Constant(0.25f, 48000, 1, 48000));
  s.Play();
  std::vector<float> heard;
  device.SetTap([&heard](std::span<const float> stereo) {
    // Appends, because the tap may be handed the mix in more than one block.
    heard.insert(heard.end(), stereo.begin(), stereo.end());
  });
  device.Advance(0.05);
  // 0.05 s is 2400 frames, of two floats each. The mono clip arrives at full level on both sides:
  // front is the first left sample, back the last right one.
  ASSERT_EQ(heard.size(), 4800u);
  EXPECT_EQ(heard.front(), 0.25f);
  EXPECT_EQ(heard.back(), 0.25f);
}

TEST(Audio, SourcesJoinTheSharedMixerThatTheDeviceDrives) {
  ASSERT_TRUE(engine::Audio::Open(std::make_unique<engine::NullAudioDevice>()));
  auto* device = dynamic_cast<engine::NullAudioDevice*>(engine::Audio::Device());
  ASSERT_NE(device, nullptr);
  {
    // The source lives in an inner block so that it is gone before the shared audio is closed.
    engine::AudioSource s;
    s.SetClip(Constant(0.1f, 48000, 2, 48000));
    s.Play();
    device->Advance(0.5);
    EXPECT_DOUBLE_EQ(s.time(), 0.5);
  }
  engine::Audio::Close();
  EXPECT_EQ(engine::Audio::Device(), nullptr);
}

// A sound card that answers only when the test lets it, as a slow sound server does.
class HeldDevice : public engine::NullAudioDevice {
 public:
  explicit HeldDevice(std::shared_future<void> release) : release_(std::move(release)) {}
  bool Open(engine::AudioMixer& mixer) override {
    // Blocks whichever thread opens the device until the test fulfils the promise. If that never
    // happened, the waits in Audio::Device and Audio::Close would not end.
    release_.wait();
    return engine::NullAudioDevice::Open(mixer);
  }

 private:
  std::shared_future<void> release_;
};

TEST(Audio, ASoundStartedWhileTheDeviceOpensInTheBackgroundIsHeardOnceItOpens) {
  std::promise<void> release;
  auto device = std::make_unique<HeldDevice>(release.get_future().share());
  // Taken before ownership moves away, for comparing and driving the device later; it is valid
  // until Audio::Close.
  HeldDevice* held = device.get();
  engine::Audio::OpenInBackground(std::move(device));
  {
    engine::AudioSource s;
    s.SetClip(Constant(0.1f, 48000, 2, 48000));
    s.Play();
    EXPECT_EQ(s.time(), 0.0) << "no device yet: nothing is pulled";
    // Must come before the next line: asking for the device waits for the open, which waits for
    // this promise, so the other order would hang.
    release.set_value();
    ASSERT_EQ(engine::Audio::Device(), held) << "asking for the device waits for its open";
    ASSERT_TRUE(held->isOpen());
    held->Advance(0.25);
    EXPECT_DOUBLE_EQ(s.time(), 0.25) << "the sound plays from its start once the device pulls";
  }
  engine::Audio::Close();
  EXPECT_EQ(engine::Audio::Device(), nullptr);
}

TEST(Audio, ClosingWhileTheDeviceStillOpensWaitsForItAndLeavesNothingRunning) {
  std::promise<void> release;
  engine::Audio::OpenInBackground(std::make_unique<HeldDevice>(release.get_future().share()));
  // The release has to come from another thread because this one is held inside Close. The short
  // sleep makes it likely that Close is already waiting by then.
  std::thread late([&release] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release.set_value();
  });
  engine::Audio::Close();
  // The thread refers to the local promise, so it must end before the test returns.
  late.join();
  EXPECT_EQ(engine::Audio::Device(), nullptr);
  // Opening again, now in the foreground, finds nothing left over.
  ASSERT_TRUE(engine::Audio::Open(std::make_unique<engine::NullAudioDevice>()));
  engine::Audio::Close();
}

// Puts an environment variable back as it was.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied at once, since the pointer from getenv may no longer hold the old value after setenv.
    // The name itself is kept only as a pointer, so it has to outlive the object; the tests pass
    // literals.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      // A variable that was not set is removed again, which SDL and others can tell from an empty
      // one.
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Waits up to five seconds for a device's own thread to pull its first frames, and returns early
// once it has. False means that nothing was mixed in that time.
bool WaitForFrames(const engine::AudioMixer& mixer) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (mixer.framesMixed() == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return mixer.framesMixed() > 0;
}

TEST(SdlAudioDevice, OpensTheDummyDriverAndReportsItsBuffer) {
  // Declared first and so destroyed last: the variable goes back only after the device is gone.
  ScopedEnv env("SDL_AUDIODRIVER", "dummy");
  LogCapture log;
  engine::AudioMixer mixer;
  engine::SdlAudioDevice device;
  ASSERT_TRUE(device.Open(mixer));
  EXPECT_EQ(device.driverName(), "dummy");
  EXPECT_EQ(device.sampleRate(), 48000);
  EXPECT_GT(device.bufferFrames(), 0);
  EXPECT_TRUE(log.Contains("Audio: dummy driver open at 48000 Hz, buffer of"));
  EXPECT_TRUE(WaitForFrames(mixer));
  device.Close();
  EXPECT_FALSE(device.isOpen());
}

TEST(SdlAudioDevice, OpenedInTheBackgroundItPullsASoundStartedBeforeItOpened) {
  // An unknown driver name makes the first attempt fail, so this covers the fallback as well as
  // the background open.
  ScopedEnv env("SDL_AUDIODRIVER", "no-such-driver");
  engine::Audio::OpenInBackground(std::make_unique<engine::SdlAudioDevice>());
  {
    engine::AudioSource s;
    s.SetClip(Constant(0.1f, 48000, 2, 48000));
    s.Play();
    ASSERT_NE(engine::Audio::Device(), nullptr);
    EXPECT_TRUE(engine::Audio::Device()->isOpen()) << "the dummy driver stands in for the failed one";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls the source, not the mixer: frames could be mixed without this sound being among them.
    while (s.time() == 0.0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_GT(s.time(), 0.0) << "the device pulled the sound";
  }
  engine::Audio::Close();
}

TEST(SdlAudioDevice, FallsBackToTheDummyDriverWhenTheChosenOneFails) {
  ScopedEnv env("SDL_AUDIODRIVER", "no-such-driver");
  LogCapture log;
  engine::AudioMixer mixer;
  engine::SdlAudioDevice device;
  ASSERT_TRUE(device.Open(mixer));
  EXPECT_EQ(device.driverName(), "dummy");
  EXPECT_TRUE(log.Contains("no-such-driver audio driver failed"));
  EXPECT_TRUE(log.Contains("falling back to the dummy driver"));
  EXPECT_TRUE(WaitForFrames(mixer));
}

}  // namespace

namespace {

TEST(NullAudioDevice, AtAnotherSpeedItMixesThatMuchMoreOrLessAndSaysSo) {
  for (double speed : {0.98, 1.02}) {
    engine::AudioMixer mixer;
    engine::NullAudioDevice device(speed);
    ASSERT_TRUE(device.Open(mixer));
    for (int i = 0; i < 60; ++i) device.Advance(1.0 / 60.0);
    // 47040 frames at 0.98 and 48960 at 1.02, for one second of the test's clock.
    EXPECT_EQ(device.framesMixed(), std::llround(48000 * speed)) << speed;
    EXPECT_NEAR(mixer.PlayedFrames(), 48000 * speed, 1e-6) << speed;
    EXPECT_EQ(mixer.outputLatencySeconds(), 0.0);
  }
}

TEST(PacedAudioDevice, PullsOnItsOwnThreadAndTheMixerReadsItsPlayPosition) {
  engine::AudioMixer mixer;
  EXPECT_EQ(mixer.PlayedFrames(), 0.0) << "no device: the mixed count";
  {
    engine::PacedAudioDevice device(1.02, 256);
    ASSERT_TRUE(device.Open(mixer));
    EXPECT_EQ(device.driverName(), "paced x1.020");
    // One buffer of 256 frames at 48000 Hz, about 5.3 ms.
    EXPECT_NEAR(mixer.outputLatencySeconds(), 256.0 / 48000, 1e-12);
    // Gives up after 2500 waits of 2 ms, about five seconds; the check below then reports the
    // failure instead of the test hanging.
    for (int i = 0; i < 2500 && device.pulls() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_GE(device.pulls(), 3);
    // Read before the mixed count. That count only grows while the device's thread runs, so a pull
    // between the two reads cannot break the comparison; read the other way round, it could.
    const double played = mixer.PlayedFrames();
    EXPECT_LE(played, static_cast<double>(mixer.framesMixed()));
    EXPECT_GE(played, 0.0);
    device.Close();
    EXPECT_FALSE(device.isOpen());
  }
  EXPECT_EQ(mixer.PlayedFrames(), static_cast<double>(mixer.framesMixed())) << "closed: back to the mixed count";
}

}  // namespace
