#pragma once

#include "StereoBus.h"

namespace songgen {

// Echoes that bounce between the speakers, each a little darker than the last.
class PingPongDelay {
 public:
  PingPongDelay(double delaySeconds, float feedback, float toneHz, double sampleRate);
  // Adds the echoes of `in` to `out`, scaled by `wet`.
  void Process(const StereoBus& in, StereoBus& out, float wet) const;

 private:
  double delay_;
  float feedback_;
  float toneHz_;
  double rate_;
};

}  // namespace songgen
