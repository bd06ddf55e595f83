#include "analysis/MonoMixStream.h"

#include <algorithm>

namespace tovo {

namespace {

constexpr int kTargetFrequency = 20000;  // as MonoMix: thinned no lower than this

}  // namespace

MonoMixStream::MonoMixStream(int channels, int frequency)
    : channels_(channels), share_(channels > 0 ? 1.0f / static_cast<float>(channels) : 0.0f) {
  if (channels < 1 || frequency < 1) return;
  factor_ = std::max(1, frequency / kTargetFrequency);
  frequency_ = frequency / factor_;
}

float MonoMixStream::MonoOf(const float* v) const {
  // The sums in MonoMix's order, so the values agree exactly.
  if (channels_ == 1) return v[0];
  if (channels_ == 2) return (v[0] + v[1]) * share_;
  float sum = 0.0f;
  for (int c = 0; c < channels_; ++c) sum += v[c];
  return sum * share_;
}

void MonoMixStream::Feed(std::span<const float> interleaved, std::vector<float>& out) {
  if (frequency_ == 0) return;
  const size_t frames = interleaved.size() / static_cast<size_t>(channels_);
  if (factor_ == 1) {
    for (size_t f = 0; f < frames; ++f) out.push_back(MonoOf(interleaved.data() + f * channels_));
    return;
  }
  for (size_t f = 0; f < frames; ++f) pending_.push_back(MonoOf(interleaved.data() + f * channels_));
  const int64_t have = pendingStart_ + static_cast<int64_t>(pending_.size());
  auto at = [this](int64_t f) { return pending_[static_cast<size_t>(f - pendingStart_)]; };
  // A sample is complete once the frames up to its block's end are in; every frame it
  // reads after its centre then lies inside the song.
  for (; (nextOut_ + 1) * factor_ <= have; ++nextOut_) {
    const int64_t centre = nextOut_ * factor_;
    if (channels_ == 2 && factor_ == 2) {
      const float before = centre > 0 ? at(centre - 1) : 0.0f;
      out.push_back(0.25f * (2.0f * at(centre) + before + at(centre + 1)));
      continue;
    }
    float sum = static_cast<float>(factor_) * at(centre);
    for (int d = 1; d < factor_; ++d) {
      const float w = static_cast<float>(factor_ - d);
      if (centre >= d) sum += w * at(centre - d);
      sum += w * at(centre + d);
    }
    out.push_back(sum * (1.0f / static_cast<float>(factor_ * factor_)));
  }
  // Kept: the frames the next sample reads before its centre.
  const int64_t keepFrom = std::max<int64_t>(pendingStart_, nextOut_ * factor_ - (factor_ - 1));
  pending_.erase(pending_.begin(), pending_.begin() + (keepFrom - pendingStart_));
  pendingStart_ = keepFrom;
}

}  // namespace tovo
