#pragma once

#include <vector>

#include "StereoBus.h"

namespace songgen {

// Ducks a bus under the kick, the pumping that makes a dance track breathe; it also keeps
// the kick, which the player hops to, standing clear of pads and bass.
class Sidechain {
 public:
  Sidechain(float depth, double recoverSeconds, double sampleRate);
  void Process(StereoBus& bus, const std::vector<double>& kickTimes) const;

 private:
  float depth_;
  double recover_;
  double rate_;
};

}  // namespace songgen
