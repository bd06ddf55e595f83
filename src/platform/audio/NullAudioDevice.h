#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/audio/AudioDevice.h"

namespace engine {

// A device with no output, for tests and headless runs: it mixes only when told,
// so a virtual clock drives playback and every run mixes the same frames.
class NullAudioDevice : public AudioDevice {
 public:
  static constexpr int kRate = 48000;
  static constexpr int kChunkFrames = 1024;
  using Tap = std::function<void(std::span<const float> stereo)>;

  ~NullAudioDevice() override;

  bool Open(AudioMixer& mixer) override;
  void Close() override;
  bool isOpen() const override { return mixer_ != nullptr; }
  int sampleRate() const override { return kRate; }
  int bufferFrames() const override { return kChunkFrames; }
  std::string driverName() const override { return "null"; }

  // Moves the device clock on by `seconds` and mixes the frames that brings due:
  // round(total seconds × 48000) minus those already mixed, so fractions carry
  // over between calls. Returns the frames mixed.
  int64_t Advance(double seconds);
  // Called with each mixed chunk; tests use it to hear what was played.
  void SetTap(Tap tap) { tap_ = std::move(tap); }
  double clockSeconds() const { return clock_; }
  int64_t framesMixed() const { return framesMixed_; }

 private:
  AudioMixer* mixer_ = nullptr;
  double clock_ = 0.0;
  int64_t framesMixed_ = 0;
  Tap tap_;
  std::array<float, 2 * kChunkFrames> scratch_{};
};

}  // namespace engine
