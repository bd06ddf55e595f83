#pragma once

#include <vector>

#include "StereoBus.h"

namespace songgen {

// A room: parallel damped comb filters into series all-passes per channel, with the
// right channel's delays a little longer than the left's for width.
class Reverb {
 public:
  struct Settings {
    float size = 0.8f;      // 0 small .. 1 hall
    float damping = 0.4f;   // how fast the highs die away
    double preDelay = 0.02;
    float lowCutHz = 220.0f;  // keeps kick and bass out of the tail
  };

  Reverb(const Settings& settings, double sampleRate);
  // Adds the reverberated `in` to `out`, scaled by `wet`. One song per reverb.
  void Process(const StereoBus& in, StereoBus& out, float wet);

 private:
  Settings settings_;
  double rate_;
  // Left channel's lines first, then the right's.
  std::vector<std::vector<float>> combLines_;
  std::vector<std::vector<float>> passLines_;
};

}  // namespace songgen
