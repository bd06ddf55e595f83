/*
 * Averages interleaved channels into one mono signal and, at 40000 Hz and above, thins it by a
 * whole factor behind a low-pass filter. Invalid channel counts or frequencies return a default
 * MonoMix.
 */
#include "data/MonoMix.h"

#include <algorithm>

namespace tovo {

namespace {

constexpr int kTargetFrequency = 20000;  // thinned no lower than this

}  // namespace

MonoMix MonoMix::Mix(std::span<const float> interleaved, int channels, int frequency) {
  MonoMix mix;
  if (channels < 1 || frequency < 1) return mix;
  // Integer division: 44100 gives 2 and a rate of 22050, while 39999 gives 1 and stays as it is.
  const int factor = std::max(1, frequency / kTargetFrequency);
  mix.frequency = frequency / factor;
  const size_t frames = interleaved.size() / static_cast<size_t>(channels);
  const float share = 1.0f / static_cast<float>(channels);
  auto at = [&](size_t f) {
    float sum = 0.0f;
    for (int c = 0; c < channels; ++c) sum += interleaved[f * channels + c];
    return sum * share;
  };
  if (factor == 1) {
    mix.samples.resize(frames);
    for (size_t f = 0; f < frames; ++f) mix.samples[f] = at(f);
    return mix;
  }
  // A triangular low-pass of 2 * factor - 1 taps centred on every kept sample.
  const size_t out = frames / factor;
  mix.samples.resize(out);
  // The weights add up to factor squared: for factor 2 they are 1, 2, 1, divided by 4.
  const float norm = 1.0f / static_cast<float>(factor * factor);
  for (size_t i = 0; i < out; ++i) {
    const size_t centre = i * factor;
    float sum = static_cast<float>(factor) * at(centre);
    for (int d = 1; d < factor; ++d) {
      const float w = static_cast<float>(factor - d);
      // Taps before the first or past the last frame are left out, counting as silence.
      if (centre >= static_cast<size_t>(d)) sum += w * at(centre - d);
      if (centre + d < frames) sum += w * at(centre + d);
    }
    mix.samples[i] = sum * norm;
  }
  return mix;
}

}  // namespace tovo
