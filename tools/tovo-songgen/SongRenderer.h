#pragma once

#include <cstdint>
#include <vector>

#include "data/DemoSong.h"

namespace songgen {

// A finished song: interleaved stereo at the demo songs' sample rate.
struct RenderedSong {
  std::vector<float> samples;
  int64_t frames = 0;
  float peak = 0.0f;
  float rms = 0.0f;          // over the music, without the ring-out
  float limiterGain = 1.0f;  // deepest reduction the limiter applied
};

// Turns a demo song into sound: composes its score, plays every part, mixes, adds the
// room and the echoes, and masters to a steady loudness without clipping.
class SongRenderer {
 public:
  static constexpr float kCeiling = 0.89f;  // -1 dBFS, headroom for the encoder

  static RenderedSong Render(const tovo::DemoSong& song, double secondsScale = 1.0);
};

}  // namespace songgen
