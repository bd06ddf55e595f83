#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tovo {

// MonoMix a piece at a time: the same mono signal, to the last bit, from a song read in
// chunks of any size, keeping only the few frames the low-pass needs from one chunk to
// the next.
class MonoMixStream {
 public:
  MonoMixStream(int channels, int frequency);

  // The rate of the mono signal; 0 when the shape cannot be mixed.
  int frequency() const { return frequency_; }
  // Appends the mono samples that `interleaved` (whole frames) completes to `out`.
  void Feed(std::span<const float> interleaved, std::vector<float>& out);

 private:
  float MonoOf(const float* frame) const;

  int channels_;
  int factor_ = 1;
  int frequency_ = 0;
  float share_;
  // Mixed frames not yet thinned, and the ones before them the next sample reads; the
  // first is mono frame `pendingStart_` of the song.
  std::vector<float> pending_;
  int64_t pendingStart_ = 0;
  int64_t nextOut_ = 0;
};

}  // namespace tovo
