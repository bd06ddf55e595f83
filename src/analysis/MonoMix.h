#pragma once

#include <span>
#include <vector>

namespace tovo {

// The mono signal the beat tracker listens to: all channels mixed with equal weight,
// and at high sample rates thinned by a whole factor (after a short low-pass) to
// about 20 to 30 kHz, which keeps every sound that marks a beat at a fraction of the cost.
struct MonoMix {
  std::vector<float> samples;
  int frequency = 0;

  static MonoMix Mix(std::span<const float> interleaved, int channels, int frequency);
};

}  // namespace tovo
