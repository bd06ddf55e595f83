#pragma once

#include <string>

namespace engine {

class AudioMixer;

// Where mixed audio goes. A device pulls stereo float frames from one mixer.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // Starts pulling from `mixer`, setting the mixer's rate to the device's. False
  // (with a log line) when no output could be opened.
  virtual bool Open(AudioMixer& mixer) = 0;
  // Stops pulling; after it returns the mixer is no longer touched.
  virtual void Close() = 0;
  virtual bool isOpen() const = 0;
  virtual int sampleRate() const = 0;
  // Frames per pull: the output latency that the mixer adds.
  virtual int bufferFrames() const = 0;
  virtual std::string driverName() const = 0;

  double latencySeconds() const {
    return sampleRate() > 0 ? static_cast<double>(bufferFrames()) / sampleRate() : 0.0;
  }

  // Where the listener has got to in the mixer's output, in mixer frames (fractions
  // included): the frames handed to the output, carried forward between pulls by the
  // clock the device plays on. Any thread; never goes back while the device is open.
  virtual double PlayedFrames() const = 0;
  // How long what is played takes to reach the ear: the output latency the game
  // assumes until the player sets one. A buffer's worth for a real output.
  virtual double outputLatencySeconds() const { return latencySeconds(); }
  // Called on a thread that opened the device just before that thread ends: what the
  // output's library keeps for the thread goes with it.
  virtual void LeavingOpenerThread() {}
};

}  // namespace engine
