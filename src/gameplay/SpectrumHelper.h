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
// The hops are timed by the game clock; the song keeps in step because both start
// together, share the speed factor and restart at every loop end.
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
  void ResumeMusic();
  void StopMusic();

  engine::AudioSource& Current() { return *audioSource[audioIndex == 1 ? 1 : 0]; }

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace tovo
