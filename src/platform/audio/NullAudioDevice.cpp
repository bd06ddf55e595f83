/*
 * Drives the mixer from a virtual clock in place of a sound card. Open takes the mixer's frame
 * count as its base and zeroes the clock, Advance mixes what falls due, and PlayedFrames adds the
 * engine time passed since.
 */
#include "platform/audio/NullAudioDevice.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioMixer.h"
#include "platform/engine/Engine.h"

namespace engine {

namespace {
double HostNow() { return Engine::HasCurrent() ? Engine::Current().time().unscaledTime : 0.0; }
}  // namespace

NullAudioDevice::~NullAudioDevice() { Close(); }

bool NullAudioDevice::Open(AudioMixer& mixer) {
  mixer.SetSampleRate(kRate);
  speed_ = pendingSpeed_;
  mixer_ = &mixer;
  mixer.SetDevice(this);
  mixer.SetWaitForStreams(true);
  mixerBase_ = mixer.framesMixed();
  clock_ = 0.0;
  framesMixed_ = 0;
  hostAtAdvance_ = HostNow();
  return true;
}

void NullAudioDevice::Close() {
  if (mixer_) {
    mixer_->SetDevice(nullptr, this);
    mixer_->SetWaitForStreams(false);
  }
  mixer_ = nullptr;
}

int64_t NullAudioDevice::Advance(double seconds) {
  // Written as a negated comparison so that NaN is turned away too.
  if (mixer_ == nullptr || !(seconds > 0.0) || !std::isfinite(seconds)) return 0;
  clock_ += seconds;
  hostAtAdvance_ = HostNow();
  // Taken from the total clock, so rounding does not pile up: at speed 1, two steps of 0.00001
  // seconds mix 0 frames, then 1.
  const int64_t due = std::llround(clock_ * kRate * speed_) - framesMixed_;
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

namespace engine {

double NullAudioDevice::PlayedFrames() const {
  if (mixer_ == nullptr) return 0.0;
  // Stays at zero if the engine's clock is gone or has restarted.
  const double since = std::max(HostNow() - hostAtAdvance_, 0.0);
  return static_cast<double>(mixerBase_) + (clock_ + since) * kRate * speed_;
}

}  // namespace engine
