/*
 * Keeps two audio sources loaded with the same clip and lets audioIndex pick the one in use.
 * SetClip comes first, PreloadingMusic then resets both sources, PlayMusic starts the current one,
 * and RestartMusic swaps to the other at each loop. The pause, resume and clock calls go to the
 * current source alone, while StopMusic clears both.
 */
#include "gameplay/SpectrumHelper.h"

#include "data/GameSetting.h"
#include "platform/audio/AudioMixer.h"

namespace tovo {

SpectrumHelper* SpectrumHelper::instance = nullptr;

SpectrumHelper::SpectrumHelper()
    : audioSource{std::make_unique<engine::AudioSource>(), std::make_unique<engine::AudioSource>()} {}

SpectrumHelper::SpectrumHelper(engine::AudioMixer& mixer)
    : audioSource{std::make_unique<engine::AudioSource>(mixer),
                  std::make_unique<engine::AudioSource>(mixer)} {}

void SpectrumHelper::Awake() { instance = this; }

// Clears the pointer only while it still names this object, so a newer helper that has already
// woken stays registered.
void SpectrumHelper::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void SpectrumHelper::SetClip(std::shared_ptr<engine::AudioClip> clip) {
  audioClip = std::move(clip);
  for (auto& source : audioSource) source->SetClip(audioClip);
}

void SpectrumHelper::PreloadingMusic(float /*delay*/, float /*from*/) {
  audioIndex = 0;
  for (auto& source : audioSource) {
    source->Stop();
    source->SetClip(audioClip);
    source->SetTime(0.0);
    source->SetVolume(0.0f);
    source->SetPitch(1.0f);
  }
}

// Volume goes to both sources because RestartMusic does not set it; otherwise the second source
// would keep the zero left by PreloadingMusic and the song would fall silent at its first loop.
void SpectrumHelper::PlayMusic(float start, float /*latency*/) {
  const float volume = GameSetting::IsMusicOn() ? 1.0f : 0.0f;
  // A playing source would restart from 0 and lose the position set here.
  if (Current().isPlaying()) Current().Stop();
  for (auto& source : audioSource) {
    source->SetVolume(volume);
    source->SetTime(start);
  }
  Current().Play();
}

void SpectrumHelper::RestartMusic(float pitch) {
  Current().Stop();
  audioIndex = audioIndex == 1 ? 0 : 1;
  engine::AudioSource& next = Current();
  next.SetTime(0.0);
  next.SetPitch(pitch);
  next.Play();
}

double SpectrumHelper::OutputLatency() const {
  return GameSetting::OutputLatency(Current().mixer().outputLatencySeconds());
}

bool SpectrumHelper::HeardTime(double& seconds) const {
  const engine::AudioSource& source = Current();
  const engine::AudioMixer& mixer = source.mixer();
  // The frame being heard lies behind the frame being played. With 48000 frames played at 48000 Hz
  // and 0.1 s latency, it is 48000 - 4800 = 43200.
  const double frame = mixer.PlayedFrames() - OutputLatency() * mixer.sampleRate();
  return source.TimeAtMixerFrame(frame, seconds);
}

void SpectrumHelper::PauseMusic() { Current().Pause(); }

void SpectrumHelper::ResumeMusic() { Current().UnPause(); }

void SpectrumHelper::StopMusic() {
  for (auto& source : audioSource) {
    source->Stop();
    source->SetTime(0.0);
  }
}

}  // namespace tovo
