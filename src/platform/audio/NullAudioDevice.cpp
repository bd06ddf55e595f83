#include "platform/audio/NullAudioDevice.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioMixer.h"

namespace engine {

NullAudioDevice::~NullAudioDevice() { Close(); }

bool NullAudioDevice::Open(AudioMixer& mixer) {
  mixer.SetSampleRate(kRate);
  mixer_ = &mixer;
  clock_ = 0.0;
  framesMixed_ = 0;
  return true;
}

void NullAudioDevice::Close() { mixer_ = nullptr; }

int64_t NullAudioDevice::Advance(double seconds) {
  if (mixer_ == nullptr || !(seconds > 0.0) || !std::isfinite(seconds)) return 0;
  clock_ += seconds;
  const int64_t due = std::llround(clock_ * kRate) - framesMixed_;
  int64_t left = due;
  while (left > 0) {
    const int n = static_cast<int>(std::min<int64_t>(left, kChunkFrames));
    mixer_->Mix(scratch_.data(), n);
    if (tap_) tap_(std::span<const float>(scratch_.data(), 2 * static_cast<size_t>(n)));
    left -= n;
  }
  framesMixed_ += std::max<int64_t>(due, 0);
  return std::max<int64_t>(due, 0);
}

}  // namespace engine
