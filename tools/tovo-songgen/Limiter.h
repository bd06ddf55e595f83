#pragma once

#include "StereoBus.h"

namespace songgen {

// A look-ahead brick-wall limiter for a whole song at once: the gain ramps down before a
// peak and recovers after it, and no sample leaves above the ceiling.
class Limiter {
 public:
  Limiter(float ceiling, double attackSeconds, double releaseSeconds, double sampleRate);
  // Returns the deepest gain it applied (1 when nothing was touched).
  float Process(StereoBus& bus) const;

 private:
  float ceiling_;
  double attack_;
  double release_;
  double rate_;
};

}  // namespace songgen
