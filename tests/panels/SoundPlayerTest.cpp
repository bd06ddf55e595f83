/*
 * Drives SoundPlayer on a virtual clock with a null audio device, so play counts, fades and track
 * positions are checked without real playback. The fixture builds a fresh engine, player and test
 * tones for each test, and Run then moves engine time and device time forward in step. The tests
 * call SoundPlayer's static functions and read the outcome from the player's button entry and its
 * two channels. Those functions consult static hooks that outlive a fixture, so set-up and
 * tear-down must install and clear them in pairs.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/audio/Audio.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/NullAudioDevice.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/sound/SoundPlayer.h"

using engine::SoundPlayer;

namespace {

class SoundPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Audio::Open(std::make_unique<engine::NullAudioDevice>());
    engine::GameObject* go = engine_.scene().Create("SoundPlayer");
    // The object stays inactive while the component is added, so both clips are in place before it
    // is switched on.
    go->SetActive(false);
    player = go->AddComponent<SoundPlayer>();
    player->button.clip = Tone(1.0);
    player->defaultMusic.clip = Tone(4.0);
    go->SetActive(true);
    // The hooks read the fixture's flags at call time, so a test can flip soundOn or musicOn
    // midway.
    SoundPlayer::isSoundOn = [this] { return soundOn; };
    SoundPlayer::isMusicOn = [this] { return musicOn; };
    engine_.Tick();
  }
  void TearDown() override {
    // The hooks captured this fixture; left in place, they would point at a destroyed object.
    SoundPlayer::isSoundOn = nullptr;
    SoundPlayer::isMusicOn = nullptr;
    engine_.scene().DestroyAll();
    engine::Audio::Close();
  }
  static std::shared_ptr<engine::AudioClip> Tone(double seconds) {
    auto clip = engine::AudioClip::Create("tone", static_cast<int64_t>(seconds * 48000), 1, 48000);
    for (auto& v : clip->data()) v = 0.25f;
    return clip;
  }
  void Run(double seconds) {
    auto* device = static_cast<engine::NullAudioDevice*>(engine::Audio::Device());
    double end = engine_.time().time + seconds;
    // The small margin absorbs rounding in the summed 1/60 s steps: 0.1 s should take 6 ticks, not
    // a seventh.
    while (engine_.time().time + 1e-9 < end) {
      engine_.Tick();
      device->Advance(engine_.time().unscaledDelta);
    }
  }

  engine::Engine engine_{std::make_unique<engine::VirtualClock>(1.0 / 60.0)};
  SoundPlayer* player = nullptr;
  bool soundOn = true, musicOn = true;
};

TEST_F(SoundPlayerTest, OverlappingPlaysStopAtTheLimitAndFreeTheirSlotAfterSevenTenthsOfTheClip) {
  for (int i = 0; i < 9; ++i) SoundPlayer::PlaySound(SoundPlayer::Sfx::button);
  EXPECT_EQ(player->button.simultaneousPlayCount, 7) << "plays past the limit have no effect";
  EXPECT_EQ(player->effectsChannel()->oneShotsPlaying(), 7);
  // The clip lasts 1 s, so a play holds its slot for 0.7 s: still held at 0.65, freed by 0.75.
  Run(0.65);
  EXPECT_EQ(player->button.simultaneousPlayCount, 7);
  Run(0.1);
  EXPECT_EQ(player->button.simultaneousPlayCount, 0) << "each play counts for 0.7 of the clip's length";
  SoundPlayer::PlaySound(SoundPlayer::Sfx::button);
  EXPECT_EQ(player->button.simultaneousPlayCount, 1);
}

TEST_F(SoundPlayerTest, EffectsAreSkippedWhileSoundIsOff) {
  soundOn = false;
  SoundPlayer::PlaySound(SoundPlayer::Sfx::button);
  EXPECT_EQ(player->button.simultaneousPlayCount, 0);
  EXPECT_EQ(player->effectsChannel()->oneShotsPlaying(), 0);
}

TEST_F(SoundPlayerTest, MusicVolumeFollowsTheMusicSettingAndFadesOutOnStop) {
  engine::AudioSource* music = player->musicChannel();
  EXPECT_TRUE(music->isPlaying()) << "it starts the menu music when it starts";
  EXPECT_FLOAT_EQ(music->volume(), 0.5f);
  SoundPlayer::ChangeMusic(false);
  EXPECT_FLOAT_EQ(music->volume(), 0.0f);
  EXPECT_TRUE(music->isPlaying()) << "muted music keeps playing silently";
  SoundPlayer::ChangeMusic(true);
  EXPECT_FLOAT_EQ(music->volume(), 0.5f);

  SoundPlayer::StopMusic();
  // At 0.25 s the fade is under way; by 0.55 s it has ended and stopped the track.
  Run(0.25);
  EXPECT_GT(music->volume(), 0.0f);
  EXPECT_LT(music->volume(), 0.5f);
  Run(0.3);
  EXPECT_FALSE(music->isPlaying());

  musicOn = false;
  SoundPlayer::PlayMusic();
  EXPECT_TRUE(music->isPlaying());
  EXPECT_FLOAT_EQ(music->volume(), 0.0f) << "music switched off starts silent";
}

TEST_F(SoundPlayerTest, PlayingAgainCancelsAFadeAndLeavesARunningTrackAlone) {
  engine::AudioSource* music = player->musicChannel();
  Run(1.0);
  double before = music->time();
  SoundPlayer::StopMusic();
  Run(0.1);
  SoundPlayer::PlayMusic();
  // Taken 0.1 s into the fade; a fade still running would have ended within the next 0.6 s.
  float volume = music->volume();
  Run(0.6);
  EXPECT_TRUE(music->isPlaying());
  EXPECT_FLOAT_EQ(music->volume(), volume) << "the fade was cancelled";
  // A restart would leave the position near 0.6 s, below the 1.0 s noted earlier; the 4 s clip is
  // too long to wrap.
  EXPECT_GT(music->time(), before) << "a playing track is not restarted";

  SoundPlayer::SetClip(Tone(2.0));
  EXPECT_FALSE(music->isPlaying()) << "a new clip stops the old track";
  SoundPlayer::PlayMusic();
  EXPECT_NEAR(music->time(), 0.0, 1e-9);
  EXPECT_TRUE(music->loop());
}

}  // namespace
