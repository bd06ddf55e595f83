/*
 * Computes the spectrum of a block of real samples through a complex transform of half its length.
 * The constructor works out the tables once; Forward only reads them and works in the caller's z.
 * The size must be a power of two, at least 2, or the bit-reversed indices do not fit the
 * half-size buffer.
 */
#include "data/RealFft.h"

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
    // With size 16, half is 8 and bits is 3, so i = 3 (011) gives r = 6 (110).
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
    bitReverse_[i] = r;
  }
  twiddle_.resize(half / 2 > 0 ? half / 2 : 1);
  for (int k = 0; k < half / 2; ++k) {
    const double a = -2.0 * std::numbers::pi * k / half;
    twiddle_[k] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
  }
  split_.resize(half + 1);
  for (int k = 0; k <= half; ++k) {
    const double a = -2.0 * std::numbers::pi * k / size;
    split_[k] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
  }
}

void RealFft::Forward(std::span<const float> in, std::span<std::complex<float>> out,
                      std::span<std::complex<float>> z) const {
  const int half = size_ / 2;
  // Even samples as real parts, odd ones as imaginary parts: one complex transform of half size.
  for (int i = 0; i < half; ++i) z[bitReverse_[i]] = {in[2 * i], in[2 * i + 1]};
  for (int len = 2; len <= half; len <<= 1) {
    // Fits the one table to each stage: with half 8 and len 4, k = 1 reads twiddle_[2], which is
    // -i.
    const int step = half / len;
    for (int start = 0; start < half; start += len) {
      for (int k = 0; k < len / 2; ++k) {
        // Written out: std::complex's operator* checks for infinities at every call.
        const float wr = twiddle_[k * step].real(), wi = twiddle_[k * step].imag();
        const float xr = z[start + k + len / 2].real(), xi = z[start + k + len / 2].imag();
        const float tr = wr * xr - wi * xi, ti = wr * xi + wi * xr;
        const float ur = z[start + k].real(), ui = z[start + k].imag();
        z[start + k] = {ur + tr, ui + ti};
        z[start + k + len / 2] = {ur - tr, ui - ti};
      }
    }
  }
  for (int k = 0; k <= half; ++k) {
    // Both ends wrap to z[0]: out[0] becomes its real plus its imaginary part, out[half] the
    // difference. Late steps still read the low elements of z, so out must not overlap it.
    const std::complex<float> a = z[k % half];
    const std::complex<float> b = std::conj(z[(half - k) % half]);
    const float er = 0.5f * (a.real() + b.real()), ei = 0.5f * (a.imag() + b.imag());
    const float or_ = 0.5f * (a.imag() - b.imag()), oi = -0.5f * (a.real() - b.real());
    const float sr = split_[k].real(), si = split_[k].imag();
    out[k] = {er + sr * or_ - si * oi, ei + sr * oi + si * or_};
  }
}

}  // namespace tovo
