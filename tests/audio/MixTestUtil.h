#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"

namespace audiotest {

// Mixes `frames` frames and returns them as interleaved stereo.
inline std::vector<float> MixFrames(engine::AudioMixer& mixer, int frames) {
  std::vector<float> out(static_cast<size_t>(frames) * 2);
  mixer.Mix(out.data(), frames);
  return out;
}

inline std::shared_ptr<engine::AudioClip> ClipOf(std::vector<float> samples, int channels,
                                                 int frequency, std::string name = "test") {
  return engine::AudioClip::FromSamples(std::move(name), std::move(samples), channels, frequency);
}

// Every value of the clip set to `value`.
inline std::shared_ptr<engine::AudioClip> Constant(float value, int frames, int channels,
                                                   int frequency) {
  return ClipOf(std::vector<float>(static_cast<size_t>(frames) * channels, value), channels,
                frequency);
}

}  // namespace audiotest
