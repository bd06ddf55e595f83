#pragma once

#include <cstdint>
#include <string>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/PlayHead.h"

namespace engine {

// The sound card, through SDL: 48 kHz stereo float, asking for 512-frame buffers
// (SDL's default of 2048 or more adds 40 ms and up of lag). When the chosen or
// default driver cannot open, it falls back to SDL's silent "dummy" driver so the
// game still runs at the pace of real audio.
class SdlAudioDevice : public AudioDevice {
 public:
  static constexpr int kRate = 48000;
  static constexpr int kWantedFrames = 512;

  ~SdlAudioDevice() override;

  bool Open(AudioMixer& mixer) override;
  void Close() override;
  bool isOpen() const override { return device_ != 0; }
  int sampleRate() const override { return rate_; }
  int bufferFrames() const override { return frames_; }
  std::string driverName() const override { return driver_; }
  double PlayedFrames() const override { return playHead_.PlayedFrames(); }
  void LeavingOpenerThread() override;

 private:
  bool TryOpen(AudioMixer& mixer, std::string& error);
  static void Callback(void* user, uint8_t* stream, int length);

  AudioMixer* mixer_ = nullptr;
  PlayHead playHead_;
  uint32_t device_ = 0;
  int rate_ = kRate;
  int frames_ = 0;
  std::string driver_;
};

}  // namespace engine
