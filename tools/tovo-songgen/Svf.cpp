/*
 * Works out filter coefficients in double precision, then filters in float, one sample at a time.
 */
#include "Svf.h"

#include <algorithm>
#include <cmath>

#include "Waveforms.h"

namespace songgen {

void Svf::Set(double cutoffHz, double q, double sampleRate) {
  // tan grows without bound towards half the sample rate, so the cutoff stops at 0.45 of it: 21600
  // Hz at 48000.
  const double fc = std::clamp(cutoffHz, 10.0, sampleRate * 0.45);
  const double g = std::tan(kPi * fc / sampleRate);
  const double k = 1.0 / std::max(q, 0.1);
  const double a1 = 1.0 / (1.0 + g * (g + k));
  k_ = static_cast<float>(k);
  a1_ = static_cast<float>(a1);
  a2_ = static_cast<float>(g * a1);
  a3_ = static_cast<float>(g * g * a1);
}

Svf::Out Svf::Process(float in) {
  const float v3 = in - ic2_;
  const float v1 = a1_ * ic1_ + a2_ * v3;
  const float v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
  // The trapezoidal rule makes v1 and v2 midpoints between old and new state, so the new state is
  // twice the midpoint minus the old.
  ic1_ = 2.0f * v1 - ic1_;
  ic2_ = 2.0f * v2 - ic2_;
  return {v2, v1, in - k_ * v1 - v2};
}

void OnePole::SetLowpass(double cutoffHz, double sampleRate) {
  const double fc = std::clamp(cutoffHz, 1.0, sampleRate * 0.45);
  coef_ = static_cast<float>(1.0 - std::exp(-kTwoPi * fc / sampleRate));
}

}  // namespace songgen
