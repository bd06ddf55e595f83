#pragma once

#include <array>
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Behaviour.h"

namespace engine {
class AudioMixer;
}

namespace tovo {

// Plays the current song during a run, apart from the menu music and effects. Two
// sources take turns, so the one stopped at a loop's end is never the one started.
// It is also the run's clock: HeardTime says where in the song the player is as the
// sound device plays it, and the ball keeps its hops on that (see MusicFollow).
class SpectrumHelper : public engine::Behaviour {
 public:
  static SpectrumHelper* instance;

  SpectrumHelper();  // sources on the process-wide mixer
  explicit SpectrumHelper(engine::AudioMixer& mixer);

  std::shared_ptr<engine::AudioClip> audioClip;
  std::array<std::unique_ptr<engine::AudioSource>, 2> audioSource;
  int audioIndex = 0;

  void SetClip(std::shared_ptr<engine::AudioClip> clip);
  // Both sources stopped at the song start, silent, at pitch 1. The arguments are
  // kept for the callers' sake and not used.
  void PreloadingMusic(float delay, float from);
  // Starts the current source at `start` seconds, audible only when music is on in
  // the settings. `latency` is not used.
  void PlayMusic(float start, float latency);
  // Switches to the other source and plays the song from 0 at `pitch`.
  void RestartMusic(float pitch);
  void PauseMusic();
  // Goes on from where PauseMusic held it (nothing when it was not paused).
  void ResumeMusic();
  void StopMusic();

  engine::AudioSource& Current() { return *audioSource[audioIndex == 1 ? 1 : 0]; }
  const engine::AudioSource& Current() const { return *audioSource[audioIndex == 1 ? 1 : 0]; }

  // Seconds between a frame being played by the device and the player hearing it: the
  // "Audio offset" setting, else what the device reports of its own.
  double OutputLatency() const;
  // Where in the song (clip seconds) the sound reaching the player's ears is now:
  // the device's play position, less the output latency, read through the current
  // source's steady stretch. False while that is not known: before the song's first
  // frame reaches the ear after a start, a loop's restart or a resume, while paused,
  // stopped, or after the clip ran out.
  bool HeardTime(double& seconds) const;

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace tovo
