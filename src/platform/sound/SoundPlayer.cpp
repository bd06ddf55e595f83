/*
 * Plays looping music on one audio source and short effects on another. The static calls act on
 * the player that Awake() last put in `instance` and do nothing while there is none. Effects run
 * as coroutines that count overlapping plays of a sound, while a music fade lives in `fade_`,
 * which is killed before a clip change, a start or a new fade.
 */
#include "platform/sound/SoundPlayer.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Coroutine.h"

namespace engine {

SoundPlayer* SoundPlayer::instance = nullptr;
std::function<bool()> SoundPlayer::isSoundOn;
std::function<bool()> SoundPlayer::isMusicOn;

SoundPlayer::SoundPlayer() : music_(std::make_unique<AudioSource>()), effects_(std::make_unique<AudioSource>()) {}

SoundPlayer::~SoundPlayer() = default;

void SoundPlayer::Awake() {
  instance = this;
  music_->SetLoop(true);
}

void SoundPlayer::OnDestroy() {
  // The fade's callbacks hold a raw pointer to the music source, so the fade must end before that
  // source is destroyed.
  fade_.Kill();
  // Another player may have taken over in its own Awake(); its registration must survive this
  // one's end.
  if (instance == this) instance = nullptr;
}

void SoundPlayer::Start() {
  if (!music_->clip() && defaultMusic.clip) SetClip(defaultMusic.clip);
  PlayMusic();
}

SoundPlayer::Sound* SoundPlayer::Find(Sfx which) {
  switch (which) {
    case Sfx::button: return &button;
    case Sfx::coin: return &coin;
    case Sfx::gameOver: return &gameOver;
    case Sfx::rewarded: return &rewarded;
  }
  return nullptr;
}

void SoundPlayer::PlaySound(Sfx which) {
  if (instance) PlaySound(*instance->Find(which));
}

void SoundPlayer::PlaySound(Sound& sound) {
  if (!instance || !sound.clip) return;
  if (isSoundOn && !isSoundOn()) return;
  instance->StartCoroutine(instance->PlayOnce(&sound));
}

Coroutine SoundPlayer::PlayOnce(Sound* sound) {
  if (sound->simultaneousPlayCount >= maxSimultaneousSounds) co_return;
  ++sound->simultaneousPlayCount;
  // Overlapping copies get quieter: the first plays at volume 1, the second at 0.5, the fourth at
  // 0.25.
  effects_->PlayOneShot(sound->clip, 1.0f / static_cast<float>(sound->simultaneousPlayCount));
  // Gives the slot back when the coroutine ends, also when its frame is destroyed in mid-wait.
  struct Release {
    Sound* s;
    ~Release() { --s->simultaneousPlayCount; }
  } release{sound};
  co_await WaitForSeconds(sound->clip->length() * 0.7);
}

void SoundPlayer::SetClip(std::shared_ptr<AudioClip> clip) {
  if (!instance) return;
  instance->fade_.Kill();
  instance->music_->SetClip(std::move(clip));
  instance->music_->SetLoop(true);
}

void SoundPlayer::PlayMusic() {
  if (!instance) return;
  instance->fade_.Kill();
  AudioSource* m = instance->music_.get();
  if (m->isPlaying()) return;
  // Without a callback music counts as on. Switched-off music still plays, at volume 0, so
  // ChangeMusic(true) needs to change the volume only.
  bool on = !isMusicOn || isMusicOn();
  m->SetVolume(on ? instance->musicVolume : 0.0f);
  m->SetTime(0);
  m->Play();
}

void SoundPlayer::StopMusic() {
  if (!instance) return;
  AudioSource* m = instance->music_.get();
  instance->fade_.Kill();
  instance->fade_ = Tweens::To([m] { return m->volume(); }, [m](float v) { m->SetVolume(v); }, 0.0f, 0.5f)
                        .SetTarget(m)
                        .OnComplete([m] { m->Stop(); });
}

void SoundPlayer::ChangeMusic(bool isOn) {
  if (instance) instance->music_->SetVolume(isOn ? instance->musicVolume : 0.0f);
}

}  // namespace engine
