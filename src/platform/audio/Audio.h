#pragma once

#include <memory>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioMixer.h"

namespace engine {

// The process-wide audio output: one mixer every AudioSource joins by default, and
// the device that pulls from it.
class Audio {
 public:
  static AudioMixer& Mixer();
  // Closes the current device, then opens `device` on the mixer. The device is
  // kept either way; false when it did not open.
  static bool Open(std::unique_ptr<AudioDevice> device);
  // As Open, but the device opens on a thread of its own, so a slow sound server holds
  // up no frame. Sources play on the mixer meanwhile and are heard once it opens; the
  // mixer's clock stands still until then. Device() and Close() wait for the open.
  static void OpenInBackground(std::unique_ptr<AudioDevice> device);
  static AudioDevice* Device();
  static void Close();
};

}  // namespace engine
