/*
 * Compares the real-input FFT with a direct sum of the transform's definition in double precision,
 * on repeatable random input. Bins 0 to size / 2 are enough, since the upper bins of a real signal
 * mirror them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "analysis/RealFft.h"

namespace {

TEST(RealFftTest, MatchesTheDirectTransformAtEverySize) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  for (int size : {4, 8, 64, 1024}) {
    SCOPED_TRACE(size);
    std::vector<float> in(size);
    for (float& v : in) v = value(rng);
    const tovo::RealFft fft(size);
    std::vector<std::complex<float>> out(size / 2 + 1), scratch(size / 2);
    fft.Forward(in, out, scratch);
    for (int k = 0; k <= size / 2; ++k) {
      std::complex<double> direct;
      for (int n = 0; n < size; ++n) {
        direct += static_cast<double>(in[n]) * std::polar(1.0, -2.0 * std::numbers::pi * k * n / size);
      }
      // The tolerance grows with the root of the size: 0.002 at 4, 0.032 at 1024.
      EXPECT_NEAR(out[k].real(), direct.real(), 1e-3 * std::sqrt(size)) << "bin " << k;
      EXPECT_NEAR(out[k].imag(), direct.imag(), 1e-3 * std::sqrt(size)) << "bin " << k;
    }
  }
}

}  // namespace
