#pragma once

#include <array>
#include <cstddef>
#include <cmath>

namespace songgen {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

// Band-limited oscillator shapes over a phase in [0, 1). `inc` is the phase step per
// sample; the polynomial corrections round off the jumps that would otherwise alias.
class Waveforms {
 public:
  static double PolyBlep(double t, double inc) {
    if (t < inc) {
      t /= inc;
      return t + t - t * t - 1.0;
    }
    if (t > 1.0 - inc) {
      t = (t - 1.0) / inc;
      return t * t + t + t + 1.0;
    }
    return 0.0;
  }

  static double Saw(double phase, double inc) { return 2.0 * phase - 1.0 - PolyBlep(phase, inc); }

  static double Pulse(double phase, double inc, double width) {
    double v = phase < width ? 1.0 : -1.0;
    v += PolyBlep(phase, inc);
    double shifted = phase - width;
    if (shifted < 0.0) shifted += 1.0;
    v -= PolyBlep(shifted, inc);
    // Centre the wave so narrow pulses carry no offset.
    return v - (2.0 * width - 1.0);
  }

  static double Triangle(double phase) { return 1.0 - 4.0 * std::fabs(phase - 0.5); }

  // The stepped triangle of old game consoles: sixteen levels.
  static double SteppedTriangle(double phase) {
    return std::floor((Triangle(phase) + 1.0) * 7.5 + 0.5) / 7.5 - 1.0;
  }

  // A sine read from a table: the synth needs millions of them and libm's is slow.
  // Any phase is accepted; whole cycles are dropped.
  static double Sine(double phase) {
    const double x = (phase - std::floor(phase)) * kSineSize;
    const auto i = static_cast<size_t>(x);
    const double f = x - static_cast<double>(i);
    const float a = kSineTable[i];
    return a + (kSineTable[i + 1] - a) * f;
  }

  static double MidiToHz(double midi) { return 440.0 * std::exp2((midi - 69.0) / 12.0); }

  static double Wrap(double phase) { return phase - std::floor(phase); }

 private:
  static constexpr size_t kSineSize = 4096;
  static const std::array<float, kSineSize + 2> kSineTable;
};

}  // namespace songgen
