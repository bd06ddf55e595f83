#pragma once

#include <span>
#include <vector>

namespace tovo {

// How strongly new sound starts in each 10 ms step of a mono signal: spectral flux of
// log-compressed, adaptively whitened mel bands. Soft and loud passages, thin and
// dense mixes come out on one 0..1 scale, so the beat search sees every onset.
struct OnsetEnvelope {
  std::vector<float> strength;  // one value per hop, 0..1
  std::vector<float> bass;      // the same for the bass bands alone (kicks and bass notes)
  std::vector<float> full;      // the same over all bands, the bass no more than its share
  double frameRate = 0.0;       // hops per second
  int hop = 0;                  // samples per hop
  double riseDelay = 0.0;       // frames from the start of a sound to the peak of its onset
  int firstSound = 0;           // first hop that is not silence
  int lastSound = -1;           // last hop that is not silence; -1 for a silent signal

  // The same envelope to the last bit whatever `threads` is (0 or 1: this thread only).
  static OnsetEnvelope Compute(std::span<const float> mono, int frequency, int threads);
};

}  // namespace tovo
