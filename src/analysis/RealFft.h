#pragma once

#include <complex>
#include <span>
#include <vector>

namespace tovo {

// Spectrum of real frames of one power-of-two size, with the tables made once so
// that many threads can transform frames with one shared instance.
class RealFft {
 public:
  explicit RealFft(int size);

  int size() const { return size_; }
  // in: size() values; out: size() / 2 + 1 bins. `scratch` holds size() / 2 values
  // and belongs to the calling thread.
  void Forward(std::span<const float> in, std::span<std::complex<float>> out,
               std::span<std::complex<float>> scratch) const;

 private:
  int size_;
  std::vector<int> bitReverse_;               // for the half-size complex transform
  std::vector<float> twiddleRe_, twiddleIm_;  // every stage's factors, one stage after another
  std::vector<std::complex<float>> split_;    // e^(-2 pi i k / size), to unpack the real spectrum
};

}  // namespace tovo
