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
  static AudioDevice* Device();
  static void Close();
};

}  // namespace engine
