#include "analysis/MonoMix.h"

#include <algorithm>

namespace tovo {

namespace {

constexpr int kTargetFrequency = 20000;  // thinned no lower than this

}  // namespace

MonoMix MonoMix::Mix(std::span<const float> interleaved, int channels, int frequency) {
  MonoMix mix;
  if (channels < 1 || frequency < 1) return mix;
  const int factor = std::max(1, frequency / kTargetFrequency);
  mix.frequency = frequency / factor;
  const size_t frames = interleaved.size() / static_cast<size_t>(channels);
  const float share = 1.0f / static_cast<float>(channels);
  if (channels == 2 && factor == 2) {
    // The common case in one pass: left and right mixed and thinned together.
    const size_t out = frames / 2;
    mix.samples.resize(out);
    const float* v = interleaved.data();
    auto mono = [v](size_t f) { return 0.5f * (v[2 * f] + v[2 * f + 1]); };
    for (size_t i = 0; i < out; ++i) {
      const size_t c = 2 * i;
      const float before = c > 0 ? mono(c - 1) : 0.0f;
      const float after = c + 1 < frames ? mono(c + 1) : 0.0f;
      mix.samples[i] = 0.25f * (2.0f * mono(c) + before + after);
    }
    return mix;
  }
  // Mixed first, in one pass over the interleaved values (a mono signal is read as it
  // is); then thinned.
  std::vector<float> mono;
  if (channels > 1) mono.resize(frames);
  if (channels == 1) {
    if (factor == 1) {
      mix.samples.assign(interleaved.begin(), interleaved.begin() + frames);
      return mix;
    }
  } else if (channels == 2) {
    for (size_t f = 0; f < frames; ++f) mono[f] = (interleaved[2 * f] + interleaved[2 * f + 1]) * share;
  } else {
    for (size_t f = 0; f < frames; ++f) {
      float sum = 0.0f;
      for (int c = 0; c < channels; ++c) sum += interleaved[f * channels + c];
      mono[f] = sum * share;
    }
  }
  if (factor == 1) {
    mix.samples = std::move(mono);
    return mix;
  }
  const float* source = channels == 1 ? interleaved.data() : mono.data();
  auto at = [source](size_t f) { return source[f]; };
  // A triangular low-pass of 2 * factor - 1 taps centred on every kept sample.
  const size_t out = frames / factor;
  mix.samples.resize(out);
  const float norm = 1.0f / static_cast<float>(factor * factor);
  for (size_t i = 0; i < out; ++i) {
    const size_t centre = i * factor;
    float sum = static_cast<float>(factor) * at(centre);
    for (int d = 1; d < factor; ++d) {
      const float w = static_cast<float>(factor - d);
      if (centre >= static_cast<size_t>(d)) sum += w * at(centre - d);
      if (centre + d < frames) sum += w * at(centre + d);
    }
    mix.samples[i] = sum * norm;
  }
  return mix;
}

}  // namespace tovo
