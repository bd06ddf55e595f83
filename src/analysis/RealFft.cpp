#include "analysis/RealFft.h"

#include <cmath>
#include <numbers>

namespace tovo {

RealFft::RealFft(int size) : size_(size) {
  const int half = size / 2;
  bitReverse_.resize(half);
  int bits = 0;
  while ((1 << bits) < half) ++bits;
  for (int i = 0; i < half; ++i) {
    int r = 0;
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    bitReverse_[i] = r;
  }
  // Stage of length len uses e^(-2 pi i k / len) for k < len / 2, stored contiguously.
  for (int len = 2; len <= half; len <<= 1) {
    for (int k = 0; k < len / 2; ++k) {
      const double a = -2.0 * std::numbers::pi * k / len;
      twiddleRe_.push_back(static_cast<float>(std::cos(a)));
      twiddleIm_.push_back(static_cast<float>(std::sin(a)));
    }
  }
  split_.resize(half + 1);
  for (int k = 0; k <= half; ++k) {
    const double a = -2.0 * std::numbers::pi * k / size;
    split_[k] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
  }
}

void RealFft::Forward(std::span<const float> in, std::span<std::complex<float>> out,
                      std::span<std::complex<float>> scratch) const {
  const int half = size_ / 2;
  // Even samples as real parts, odd ones as imaginary parts: one complex transform of half
  // size, held as separate real and imaginary rows so the butterflies run on whole vectors
  // (and without std::complex's checks for infinities at every product).
  float* re = reinterpret_cast<float*>(scratch.data());
  float* im = re + half;
  for (int i = 0; i < half; ++i) {
    re[bitReverse_[i]] = in[2 * i];
    im[bitReverse_[i]] = in[2 * i + 1];
  }
  size_t stage = 0;
  for (int len = 2; len <= half; len <<= 1) {
    const float* wr = twiddleRe_.data() + stage;
    const float* wi = twiddleIm_.data() + stage;
    const int m = len / 2;
    for (int start = 0; start < half; start += len) {
      float* __restrict ar = re + start;
      float* __restrict ai = im + start;
      float* __restrict br = re + start + m;
      float* __restrict bi = im + start + m;
      for (int k = 0; k < m; ++k) {
        const float tr = wr[k] * br[k] - wi[k] * bi[k];
        const float ti = wr[k] * bi[k] + wi[k] * br[k];
        const float ur = ar[k], ui = ai[k];
        ar[k] = ur + tr;
        ai[k] = ui + ti;
        br[k] = ur - tr;
        bi[k] = ui - ti;
      }
    }
    stage += m;
  }
  for (int k = 0; k <= half; ++k) {
    const int j = k % half, mirror = (half - k) % half;
    const float ar = re[j], ai = im[j], br = re[mirror], bi = -im[mirror];
    const float er = 0.5f * (ar + br), ei = 0.5f * (ai + bi);
    const float or_ = 0.5f * (ai - bi), oi = -0.5f * (ar - br);
    const float sr = split_[k].real(), si = split_[k].imag();
    out[k] = {er + sr * or_ - si * oi, ei + sr * oi + si * or_};
  }
}

}  // namespace tovo
