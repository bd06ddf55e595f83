#pragma once

#include <span>
#include <vector>

namespace tovo {

// What the learned beat activation listens to: the log-compressed magnitude of a mono
// signal in mel bands, 100 frames a second. The bands and the scale are fixed in hertz
// and in level, so a song gives nearly the same frames at any sample rate.
struct LogMelFrames {
  static constexpr int kBands = 64;
  static constexpr double kFrameRate = 100.0;  // frames per second asked for
  static constexpr double kLowHz = 30.0;
  static constexpr double kHighHz = 8000.0;

  std::vector<float> values;  // frames x kBands, one frame after another
  int frames = 0;
  int hop = 0;               // samples per frame
  double frameRate = 0.0;    // frames per second of this signal (hop rounded to a sample)

  // Frame t is centred on sample t * hop; the signal is silent outside its ends. The
  // frames are the same to the last bit whatever `threads` is (0 or 1: this thread only).
  static LogMelFrames Compute(std::span<const float> mono, int frequency, int threads = 1);
  // The centre of a band, in hertz, for a signal of that rate.
  static double BandCentreHz(int band, int frequency);
};

}  // namespace tovo
