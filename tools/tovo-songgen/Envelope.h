#pragma once

#include <cstdint>

namespace songgen {

// Attack, decay, sustain, release: a linear rise, then exponential falls, stepped once
// per sample.
class Envelope {
 public:
  struct Shape {
    double attack = 0.005;  // seconds to full level
    double decay = 0.3;     // time constant of the fall towards sustain
    float sustain = 0.7f;
    double release = 0.2;   // time constant of the fall after the gate closes
  };

  Envelope(const Shape& shape, double gateSeconds, double sampleRate);

  float Next();
  // Gate plus the release down to -40 dB: how long a note needs rendering.
  int64_t LengthFrames() const { return lengthFrames_; }

 private:
  int64_t frame_ = 0;
  int64_t attackFrames_;
  int64_t gateFrames_;
  int64_t lengthFrames_;
  float sustain_;
  float decayCoef_;
  float releaseCoef_;
  float level_ = 0.0f;
};

}  // namespace songgen
