#include "platform/audio/Audio.h"

#include <mutex>
#include <system_error>
#include <thread>

namespace engine {
namespace {

// One object so the device always closes before the mixer it pulls from goes away.
struct Output {
  AudioMixer mixer;
  std::unique_ptr<AudioDevice> device;
  // A device being opened away from the frames; joined before the device is touched.
  std::thread opener;
  std::mutex openerMutex;

  void FinishOpening() {
    std::lock_guard lock(openerMutex);
    if (opener.joinable()) opener.join();
  }

  ~Output() {
    FinishOpening();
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
  out.FinishOpening();
  if (out.device) out.device->Close();
  out.device = std::move(device);
  return out.device && out.device->Open(out.mixer);
}

void Audio::OpenInBackground(std::unique_ptr<AudioDevice> device) {
  Output& out = TheOutput();
  out.FinishOpening();
  if (out.device) out.device->Close();
  out.device = std::move(device);
  if (!out.device) return;
  AudioDevice* opening = out.device.get();
  std::lock_guard lock(out.openerMutex);
  try {
    out.opener = std::thread([opening, &out] {
      opening->Open(out.mixer);
      opening->LeavingOpenerThread();
    });
  } catch (const std::system_error&) {
    // No thread to be had: the device opens here, as it always could.
    opening->Open(out.mixer);
  }
}

AudioDevice* Audio::Device() {
  Output& out = TheOutput();
  out.FinishOpening();
  return out.device.get();
}

void Audio::Close() {
  Output& out = TheOutput();
  out.FinishOpening();
  if (out.device) out.device->Close();
  out.device.reset();
}

}  // namespace engine
