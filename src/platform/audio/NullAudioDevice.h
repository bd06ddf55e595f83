#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/audio/AudioDevice.h"

namespace engine {

// A device with no output, for tests and headless runs: it mixes only when told,
// so a virtual clock drives playback and every run mixes the same frames. It plays on
// the running engine's clock: between two Advance calls its play position moves on by
// the engine's real time, so the music reads where the frame stands, not where the
// last mix ended. It has no output and so no latency.
class NullAudioDevice : public AudioDevice {
 public:
  static constexpr int kRate = 48000;
  static constexpr int kChunkFrames = 1024;
  using Tap = std::function<void(std::span<const float> stereo)>;

  // `speed` other than 1 makes a device whose clock is not the wall clock: 1.02 plays
  // (and so mixes) 2 % more frames than the time it is given, 0.98 2 % fewer.
  explicit NullAudioDevice(double speed = 1.0) { SetSpeed(speed); }
  ~NullAudioDevice() override;

  bool Open(AudioMixer& mixer) override;
  void Close() override;
  bool isOpen() const override { return mixer_ != nullptr; }
  int sampleRate() const override { return kRate; }
  int bufferFrames() const override { return kChunkFrames; }
  std::string driverName() const override { return "null"; }
  double PlayedFrames() const override;
  double outputLatencySeconds() const override { return 0.0; }

  // Moves the device clock on by `seconds` and mixes the frames that brings due:
  // round(total seconds × 48000 × speed) minus those already mixed, so fractions
  // carry over between calls. Returns the frames mixed.
  int64_t Advance(double seconds);
  // Called with each mixed chunk; tests use it to hear what was played.
  void SetTap(Tap tap) { tap_ = std::move(tap); }
  double clockSeconds() const { return clock_; }
  double speed() const { return speed_; }
  // Takes effect from the next Open.
  void SetSpeed(double speed) { pendingSpeed_ = speed > 0 ? speed : 1.0; }
  int64_t framesMixed() const { return framesMixed_; }

 private:
  AudioMixer* mixer_ = nullptr;
  double speed_ = 1.0, pendingSpeed_ = 1.0;
  double clock_ = 0.0;
  double hostAtAdvance_ = 0.0;
  int64_t mixerBase_ = 0;  // the mixer's count when this device opened
  int64_t framesMixed_ = 0;
  Tap tap_;
  std::array<float, 2 * kChunkFrames> scratch_{};
};

}  // namespace engine
