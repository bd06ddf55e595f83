#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace engine {

class AudioMixer;
class AudioStream;

// Plays one clip (looping or not) plus overlapping one-shots, at any pitch. Created
// and driven on the main thread; the mixer reads it on the device thread, so every
// member takes the mixer's lock for a moment.
//
// Play position is counted in clip frames with 32 fractional bits, advanced only by
// mixing: time() is exactly where the mixed audio has got to. What the player hears
// trails it by the device's buffer (AudioDevice::latencySeconds()).
//
// A streamed clip is played through an AudioStream of this source's own, which decodes
// ahead of the position; when its frames are late (a seek just made) the source holds
// its position and plays silence, so time() still says what was played.
class AudioSource {
 public:
  static constexpr int kMaxOneShots = 16;
  static constexpr float kMaxPitch = 16.0f;

  AudioSource();  // joins Audio::Mixer()
  explicit AudioSource(AudioMixer& mixer);
  ~AudioSource();
  AudioSource(const AudioSource&) = delete;
  AudioSource& operator=(const AudioSource&) = delete;

  AudioMixer& mixer() const { return mixer_; }
  std::shared_ptr<AudioClip> clip() const;
  // Stops what was playing and rewinds: a new clip always starts from its beginning.
  // Setting the clip already set keeps its stream and what it has decoded.
  void SetClip(std::shared_ptr<AudioClip> clip);

  // From the current time when stopped or paused; from the start when already playing.
  void Play();
  // Stops the clip and every one-shot, and rewinds to 0.
  void Stop();
  // Holds the clip and the one-shots where they are.
  void Pause();
  void UnPause();
  // Plays `clip` once from its start over whatever this source already plays, at
  // volume() × volumeScale and the source's pitch. With every slot busy the one
  // furthest along gives way.
  void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);

  // Play position of the clip in seconds; setting it clamps into [0, length].
  double time() const;
  void SetTime(double seconds);
  int64_t timeSamples() const;
  void SetTimeSamples(int64_t frame);

  // Playback rate: 2 plays twice as fast and an octave higher. Clamped to [0, 16].
  float pitch() const;
  void SetPitch(float pitch);
  // Clamped to [0, 1].
  float volume() const;
  void SetVolume(float volume);
  bool loop() const;
  void SetLoop(bool loop);

  // True while the clip plays (not counting one-shots, not while paused).
  bool isPlaying() const;

  // The clip's play position, in seconds, at mixer output frame `frame` (a fraction of
  // a frame is fine, and so is a frame not mixed yet): known only within the stretch
  // the clip has played steadily since it was last started, moved, re-pitched or
  // resumed, from its first mixed frame on. False before that stretch, past the end of
  // a clip that does not loop, or while the clip is not playing. This is how the song's position is read off the device's.
  bool TimeAtMixerFrame(double frame, double& seconds) const;
  int oneShotsPlaying() const;

 private:
  friend class AudioMixer;

  enum class State { Stopped, Playing, Paused };

  struct Voice {
    const AudioClip* clip = nullptr;  // kept alive by shotClips_ on the main thread
    uint64_t position = 0;
    float gain = 0.0f;
    bool active = false;
  };

  // Called by the mixer with its lock held; adds this source into `out`, whose first
  // frame is mixer output frame `firstFrame`.
  void MixInto(float* out, int frames, int deviceRate, int64_t firstFrame);
  void MixStream(float* out, int frames, uint64_t step, int64_t firstFrame);
  // The position jumped or its speed changed: the steady stretch starts again at the next mix.
  void BreakStretch() { stretchFrame_ = -1; }
  // Moves the stream (if any) to the position; with the lock held.
  void SeekStream();

  AudioMixer& mixer_;
  std::shared_ptr<AudioClip> clip_;
  std::unique_ptr<AudioStream> stream_;
  std::vector<float> window_;  // the stream's frames around the position, for the resampler
  uint64_t position_ = 0;
  State state_ = State::Stopped;
  bool shotsPaused_ = false;
  float pitch_ = 1.0f;
  float volume_ = 1.0f;
  bool loop_ = false;
  // The steady stretch: mixer frame and clip position where it began, and its step.
  int64_t stretchFrame_ = -1;
  uint64_t stretchPosition_ = 0;
  uint64_t stretchStep_ = 0;
  std::array<Voice, kMaxOneShots> shots_{};
  // The device thread never drops the last reference to a clip: that stays here.
  std::array<std::shared_ptr<AudioClip>, kMaxOneShots> shotClips_{};
};

}  // namespace engine
