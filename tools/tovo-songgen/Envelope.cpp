/*
 * Turns a note's gate time into a per-sample gain, with times fixed as frame counts and fall
 * coefficients up front so that each step costs one small update.
 */
#include "Envelope.h"

#include <algorithm>
#include <cmath>

namespace songgen {

Envelope::Envelope(const Shape& shape, double gateSeconds, double sampleRate)
    : attackFrames_(std::max<int64_t>(1, std::llround(shape.attack * sampleRate))),
      gateFrames_(std::max<int64_t>(1, std::llround(gateSeconds * sampleRate))),
      sustain_(shape.sustain),
      decayCoef_(static_cast<float>(std::exp(-1.0 / (std::max(shape.decay, 1e-4) * sampleRate)))),
      releaseCoef_(
          static_cast<float>(std::exp(-1.0 / (std::max(shape.release, 1e-4) * sampleRate)))) {
  constexpr double kToSilence = 4.6;  // e^-4.6 is -40 dB, lost under the mix
  lengthFrames_ = gateFrames_ + std::llround(std::max(shape.release, 1e-4) * kToSilence *
                                             sampleRate);
}

float Envelope::Next() {
  if (frame_ < gateFrames_) {
    if (frame_ < attackFrames_) {
      level_ = std::max(level_, static_cast<float>(frame_ + 1) / static_cast<float>(attackFrames_));
    } else {
      level_ = sustain_ + (level_ - sustain_) * decayCoef_;
    }
  } else {
    // The release falls from whatever level was reached, so a gate shorter than the attack fades
    // from a partial peak rather than jumping to full.
    level_ *= releaseCoef_;
  }
  ++frame_;
  return level_;
}

}  // namespace songgen
