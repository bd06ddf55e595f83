#pragma once

#include <functional>
#include <memory>

#include "platform/engine/Behaviour.h"
#include "platform/engine/Tween.h"

namespace engine {

class AudioClip;
class AudioSource;

// The menus' audio: one looping music channel and one channel of short effects. The
// game tells it whether sound and music are switched on (the settings live in game
// code, which this layer does not include).
class SoundPlayer : public Behaviour {
 public:
  struct Sound {
    std::shared_ptr<AudioClip> clip;
    int simultaneousPlayCount = 0;
  };
  enum class Sfx { button, coin, gameOver, rewarded };

  static SoundPlayer* instance;
  static std::function<bool()> isSoundOn;
  static std::function<bool()> isMusicOn;

  SoundPlayer();
  ~SoundPlayer() override;

  int maxSimultaneousSounds = 7;
  Sound defaultMusic, button, coin, gameOver, rewarded;
  float musicVolume = 0.5f;

  static void PlaySound(Sfx which);
  static void PlaySound(Sound& sound);
  static void SetClip(std::shared_ptr<AudioClip> clip);
  static void PlayMusic();
  static void StopMusic();
  static void ChangeMusic(bool isOn);

  AudioSource* musicChannel() const { return music_.get(); }
  AudioSource* effectsChannel() const { return effects_.get(); }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  Coroutine PlayOnce(Sound* sound);
  Sound* Find(Sfx which);
  std::unique_ptr<AudioSource> music_;
  std::unique_ptr<AudioSource> effects_;
  Tween fade_;
};

}  // namespace engine
