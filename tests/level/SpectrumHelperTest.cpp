/*
 * Tests the song player, which hands one song back and forth between two audio sources, on a mixer
 * that the test drives by hand. MakeScene stores the music switch, creates the setting and the
 * player, and gives the player a clip. The usual path is then PreloadingMusic, PlayMusic and one
 * of restart, pause or stop. Time moves only when Loudest mixes frames, so positions can be
 * checked against exact numbers.
 */
#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "data/GameSetting.h"
#include "gameplay/SpectrumHelper.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/store/PlayerPrefs.h"

namespace {

using engine::PlayerPrefs;
using tovo::SpectrumHelper;

// Clip and mixer share this rate, so at pitch 1 a count of frames divided by it is the playing
// time: 4800 frames are 0.1 s.
constexpr int kRate = 48000;

// The song player on a mixer of its own, so the test hears exactly what it plays.
class SpectrumHelperTest : public ::testing::Test {
 protected:
  void SetUp() override { PlayerPrefs::OpenInMemory(); }
  void TearDown() override { PlayerPrefs::OpenInMemory(); }

  // The GameSetting object is needed for the off cases: without a holder the music reads as on,
  // whatever is stored. The value goes into the store before the component is created.
  void MakeScene(int storedMusic = 1) {
    PlayerPrefs::SetInt("music", storedMusic);
    settingObject = engine.scene().Create("GameSetting");
    settingObject->AddComponent<tovo::GameSetting>();
    spectrumObject = engine.scene().Create("SpectrumHelper");
    spectrum = spectrumObject->AddComponent<SpectrumHelper>(mixer);
    // Two seconds of a constant non-zero level, so a peak of zero means silence and cannot be a
    // quiet spot in the song.
    std::vector<float> samples(static_cast<size_t>(kRate) * 2, 0.5f);
    clip = engine::AudioClip::FromSamples("song", std::move(samples), 1, kRate);
    spectrum->SetClip(clip);
  }

  // Takes the player away before the setting it consults, and lets a loop call MakeScene again
  // with another stored value.
  void ClearScene() {
    engine.scene().DestroyImmediate(spectrumObject);
    engine.scene().DestroyImmediate(settingObject);
    spectrum = nullptr;
  }

  // Does two jobs: it returns the peak of the mix and, by mixing, moves the playing sources
  // forward. Several callers ignore the result and want just the passing of time. The buffer holds
  // two channels, hence twice the frames.
  float Loudest(int frames) {
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    mixer.Mix(out.data(), frames);
    float peak = 0.0f;
    for (float v : out) peak = std::max(peak, v < 0 ? -v : v);
    return peak;
  }

  engine::AudioSource& Source(int i) { return *spectrum->audioSource[i]; }

  // Declared before the engine, so it is destroyed after it; the player in the scene was created
  // with a reference to this mixer.
  engine::AudioMixer mixer{kRate};
  engine::Engine engine;
  engine::GameObject* settingObject = nullptr;
  engine::GameObject* spectrumObject = nullptr;
  SpectrumHelper* spectrum = nullptr;
  std::shared_ptr<engine::AudioClip> clip;
};

TEST_F(SpectrumHelperTest, SetClipGivesBothSourcesTheSong) {
  MakeScene();
  EXPECT_EQ(SpectrumHelper::instance, spectrum);
  EXPECT_EQ(spectrum->audioClip, clip);
  EXPECT_EQ(Source(0).clip(), clip);
  EXPECT_EQ(Source(1).clip(), clip);
}

TEST_F(SpectrumHelperTest, PreloadLeavesBothSourcesStoppedSilentAtTheStart) {
  MakeScene();
  spectrum->PlayMusic(0.5f, 0.1f);
  // The restart moves on to the second source at another pitch, so both sources have been used and
  // the preload has index, pitch, volume and position to put back.
  spectrum->RestartMusic(1.3f);
  Loudest(480);
  spectrum->PreloadingMusic(1.0f, 0.0f);
  EXPECT_EQ(spectrum->audioIndex, 0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(Source(i).isPlaying()) << i;
    EXPECT_EQ(Source(i).volume(), 0.0f) << i;
    EXPECT_EQ(Source(i).pitch(), 1.0f) << i;
    EXPECT_EQ(Source(i).time(), 0.0) << i;
    EXPECT_EQ(Source(i).clip(), clip) << i;
  }
  EXPECT_EQ(Loudest(480), 0.0f);
}

TEST_F(SpectrumHelperTest, PlayMusicStartsTheCurrentSourceAtTheGivenTime) {
  MakeScene();
  spectrum->PreloadingMusic(1.0f, 0.0f);
  spectrum->PlayMusic(1.25f, 0.1f);
  EXPECT_TRUE(Source(0).isPlaying());
  EXPECT_FALSE(Source(1).isPlaying());
  EXPECT_DOUBLE_EQ(Source(0).time(), 1.25);
  // The idle source is moved to the same position although it does not play.
  EXPECT_DOUBLE_EQ(Source(1).time(), 1.25);
  spectrum->PlayMusic(0.5f, 0.1f);
  EXPECT_DOUBLE_EQ(Source(0).time(), 0.5) << "a second start still honours its position";
}

TEST_F(SpectrumHelperTest, MusicOffPlaysAtVolumeZeroSoTimingGoesOn) {
  struct Case {
    int stored;
    float volume;
  };
  // A stored 7 counts as off, the same rule as for the switch itself.
  for (const Case& c : {Case{1, 1.0f}, Case{0, 0.0f}, Case{7, 0.0f}}) {
    SCOPED_TRACE(c.stored);
    MakeScene(c.stored);
    spectrum->PreloadingMusic(1.0f, 0.0f);
    spectrum->PlayMusic(0.0f, 0.1f);
    EXPECT_EQ(Source(0).volume(), c.volume);
    EXPECT_EQ(Source(1).volume(), c.volume);
    EXPECT_TRUE(Source(0).isPlaying());
    // A tenth of a second is mixed in every case. With the music off the peak must be zero while
    // the position still reaches 0.1.
    const float peak = Loudest(kRate / 10);
    EXPECT_EQ(peak > 0.0f, c.volume > 0.0f);
    EXPECT_NEAR(Source(0).time(), 0.1, 1e-6);
    spectrum->RestartMusic(1.1f);
    EXPECT_TRUE(Source(1).isPlaying());
    EXPECT_EQ(Source(1).volume(), c.volume) << "a restart keeps the song's volume";
    ClearScene();
  }
}

TEST_F(SpectrumHelperTest, LoopEndsAlternateTheSources) {
  MakeScene();
  spectrum->PreloadingMusic(1.0f, 0.0f);
  spectrum->PlayMusic(0.0f, 0.1f);
  // Moves the first source off zero before the loop begins.
  Loudest(kRate / 2);
  struct Step {
    float pitch;
    int current;
  };
  // Starting from source 0, three restarts give 1, 0, 1. The third comes back to a source that has
  // already played, so its position of 0 proves a rewind.
  for (const Step& s : {Step{1.1f, 1}, Step{1.2f, 0}, Step{1.3f, 1}}) {
    spectrum->RestartMusic(s.pitch);
    EXPECT_EQ(spectrum->audioIndex, s.current);
    EXPECT_TRUE(Source(s.current).isPlaying());
    EXPECT_FALSE(Source(1 - s.current).isPlaying());
    EXPECT_EQ(Source(s.current).pitch(), s.pitch);
    EXPECT_EQ(Source(s.current).time(), 0.0) << "the song starts again";
    // Leaves the current source partway through the song for a later step to rewind.
    Loudest(kRate / 4);
  }
}

TEST_F(SpectrumHelperTest, PauseHoldsResumeGoesOnStopRewindsBoth) {
  MakeScene();
  spectrum->PreloadingMusic(1.0f, 0.0f);
  spectrum->PlayMusic(0.0f, 0.1f);
  Loudest(kRate / 10);
  spectrum->PauseMusic();
  EXPECT_FALSE(Source(0).isPlaying());
  // These frames pass during the pause and must not count: 0.1 s before it and 0.1 s after the
  // resume make 0.2, not 0.3.
  Loudest(kRate / 10);
  EXPECT_NEAR(Source(0).time(), 0.1, 1e-6);
  spectrum->ResumeMusic();
  EXPECT_TRUE(Source(0).isPlaying());
  Loudest(kRate / 10);
  EXPECT_NEAR(Source(0).time(), 0.2, 1e-6);

  // Switches to the other source so that both have been in use; StopMusic must rewind the two of
  // them, not just the current one.
  spectrum->RestartMusic(1.1f);
  Loudest(kRate / 10);
  spectrum->StopMusic();
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(Source(i).isPlaying()) << i;
    EXPECT_EQ(Source(i).time(), 0.0) << i;
  }
}

}  // namespace
