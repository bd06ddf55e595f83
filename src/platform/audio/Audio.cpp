#include "platform/audio/Audio.h"

namespace engine {
namespace {

// One object so the device always closes before the mixer it pulls from goes away.
struct Output {
  AudioMixer mixer;
  std::unique_ptr<AudioDevice> device;

  ~Output() {
    if (device) device->Close();
  }
};

Output& TheOutput() {
  static Output output;
  return output;
}

}  // namespace

AudioMixer& Audio::Mixer() { return TheOutput().mixer; }

bool Audio::Open(std::unique_ptr<AudioDevice> device) {
  Output& out = TheOutput();
  if (out.device) out.device->Close();
  out.device = std::move(device);
  return out.device && out.device->Open(out.mixer);
}

AudioDevice* Audio::Device() { return TheOutput().device.get(); }

void Audio::Close() {
  Output& out = TheOutput();
  if (out.device) out.device->Close();
  out.device.reset();
}

}  // namespace engine
