#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/audio/SoftLimiter.h"

namespace engine {

class AudioDevice;
class AudioSource;

// Sums every live AudioSource into interleaved stereo float at the device rate.
// The device calls Mix() from its own thread; sources change their state from the
// main thread under the same short lock. Mixing allocates nothing.
class AudioMixer {
 public:
  static constexpr int kDefaultRate = 48000;

  explicit AudioMixer(int sampleRate = kDefaultRate);
  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  // Overwrites `frames` stereo frames of `out`.
  void Mix(float* out, int frames);

  int sampleRate() const;
  // Devices set their rate when they open; sources follow at the next Mix().
  void SetSampleRate(int sampleRate);
  float masterVolume() const;
  void SetMasterVolume(float volume);
  // Frames produced since the mixer was made: the audio clock.
  int64_t framesMixed() const;
  int sourceCount() const;

  // The device that pulls from this mixer, set by the device as it opens and cleared
  // as it closes (`leaving`: only when it is still the one set).
  void SetDevice(const AudioDevice* device, const AudioDevice* leaving = nullptr);
  // Where the listener is in this mixer's output (AudioDevice::PlayedFrames), the
  // mixed count when no device pulls; and what the device's output adds on top.
  double PlayedFrames() const;
  double outputLatencySeconds() const;

  // A device on a virtual clock has the mix wait for streamed songs to decode, so that
  // every run mixes the same frames whatever the machine's load; a sound card's mix never
  // waits and plays silence instead.
  void SetWaitForStreams(bool wait) { waitForStreams_.store(wait, std::memory_order_relaxed); }
  bool waitsForStreams() const { return waitForStreams_.load(std::memory_order_relaxed); }

 private:
  friend class AudioSource;

  void Register(AudioSource* source);
  void Unregister(AudioSource* source);

  mutable std::mutex mutex_;
  std::vector<AudioSource*> sources_;
  SoftLimiter limiter_;
  int sampleRate_;
  float masterVolume_ = 1.0f;
  int64_t framesMixed_ = 0;
  std::atomic<const AudioDevice*> device_{nullptr};
  std::atomic<bool> waitForStreams_{false};
};

}  // namespace engine
