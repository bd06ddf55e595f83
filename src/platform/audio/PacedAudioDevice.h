#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/PlayHead.h"

namespace engine {

// A silent device that pulls from the mixer on its own thread, like a sound card, but
// on a clock of our choosing: `speed` 1.02 consumes frames 2 % faster than the wall
// clock says it should, 0.98 2 % slower. Real cards drift like this (less, as a rule);
// it is how the game's music clock is tried against one that is not the wall clock.
class PacedAudioDevice : public AudioDevice {
 public:
  static constexpr int kRate = 48000;

  explicit PacedAudioDevice(double speed = 1.0, int bufferFrames = 512);
  ~PacedAudioDevice() override;

  bool Open(AudioMixer& mixer) override;
  void Close() override;
  bool isOpen() const override { return running_.load(); }
  int sampleRate() const override { return kRate; }
  int bufferFrames() const override { return frames_; }
  std::string driverName() const override;
  double PlayedFrames() const override { return playHead_.PlayedFrames(); }

  double speed() const { return speed_; }
  int64_t pulls() const { return playHead_.pulls(); }

 private:
  void Run();

  double speed_;
  int frames_;
  AudioMixer* mixer_ = nullptr;
  PlayHead playHead_;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace engine
