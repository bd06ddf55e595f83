/*
 * Adds up the registered sources into one stereo block, scales it by the master volume, limits it
 * and moves the frame count on. One mutex guards the source list, the settings and the state of
 * the sources themselves, which lock it from their own methods. The device pointer is atomic
 * instead, so position and latency queries reach the device without holding that mutex.
 */
#include "platform/audio/AudioMixer.h"

#include <algorithm>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSource.h"

namespace engine {

AudioMixer::AudioMixer(int sampleRate) : sampleRate_(std::max(sampleRate, 1)) {
  sources_.reserve(64);
}

AudioMixer::~AudioMixer() = default;

void AudioMixer::Mix(float* out, int frames) {
  if (out == nullptr || frames <= 0) return;
  std::lock_guard lock(mutex_);
  // Sources add to what is there, so the block has to start silent.
  std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
  for (AudioSource* source : sources_) source->MixInto(out, frames, sampleRate_, framesMixed_);
  if (masterVolume_ != 1.0f) {
    for (int i = 0; i < 2 * frames; ++i) out[i] *= masterVolume_;
  }
  // Runs after the master volume, so it works on the level that is really sent out.
  limiter_.Process(out, frames, sampleRate_);
  framesMixed_ += frames;
}

int AudioMixer::sampleRate() const {
  std::lock_guard lock(mutex_);
  return sampleRate_;
}

void AudioMixer::SetSampleRate(int sampleRate) {
  std::lock_guard lock(mutex_);
  sampleRate_ = std::max(sampleRate, 1);
}

float AudioMixer::masterVolume() const {
  std::lock_guard lock(mutex_);
  return masterVolume_;
}

void AudioMixer::SetMasterVolume(float volume) {
  std::lock_guard lock(mutex_);
  // NaN fails the comparison and gives 0; 1.5 gives 1.
  masterVolume_ = volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;
}

int64_t AudioMixer::framesMixed() const {
  std::lock_guard lock(mutex_);
  return framesMixed_;
}

int AudioMixer::sourceCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(sources_.size());
}

void AudioMixer::SetDevice(const AudioDevice* device, const AudioDevice* leaving) {
  if (device == nullptr && leaving != nullptr) {
    const AudioDevice* expected = leaving;
    // If B has been set before A closes, A's call finds B here and leaves it in place.
    device_.compare_exchange_strong(expected, nullptr);
    return;
  }
  device_.store(device);
}

double AudioMixer::PlayedFrames() const {
  const AudioDevice* device = device_.load();
  return device ? device->PlayedFrames() : static_cast<double>(framesMixed());
}

double AudioMixer::outputLatencySeconds() const {
  const AudioDevice* device = device_.load();
  return device ? device->outputLatencySeconds() : 0.0;
}

void AudioMixer::Register(AudioSource* source) {
  std::lock_guard lock(mutex_);
  sources_.push_back(source);
}

void AudioMixer::Unregister(AudioSource* source) {
  std::lock_guard lock(mutex_);
  std::erase(sources_, source);
}

}  // namespace engine
