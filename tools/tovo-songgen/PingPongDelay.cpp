/*
 * Runs two circular delay lines of equal length that feed each other through a lowpass and the
 * feedback gain. The input, summed to mono, is heard after one delay on the left, two on the
 * right, three on the left and so on.
 */
#include "PingPongDelay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Svf.h"

namespace songgen {

// Feedback is held below 1 so that the repeats die away.
PingPongDelay::PingPongDelay(double delaySeconds, float feedback, float toneHz, double sampleRate)
    : delay_(delaySeconds), feedback_(std::clamp(feedback, 0.0f, 0.9f)), toneHz_(toneHz),
      rate_(sampleRate) {}

void PingPongDelay::Process(const StereoBus& in, StereoBus& out, float wet) const {
  // At least one sample, since an empty line could not be indexed; 0.25 s at 44100 Hz gives 11025.
  const size_t length = static_cast<size_t>(std::max(1LL, std::llround(delay_ * rate_)));
  std::vector<float> lineL(length, 0.0f), lineR(length, 0.0f);
  OnePole toneL, toneR;
  toneL.SetLowpass(toneHz_, rate_);
  toneR.SetLowpass(toneHz_, rate_);
  const auto& inL = in.left();
  const auto& inR = in.right();
  const int64_t frames = std::min(in.frames(), out.frames());
  size_t pos = 0;
  for (int64_t i = 0; i < frames; ++i) {
    const float dl = lineL[pos];
    const float dr = lineR[pos];
    const size_t idx = static_cast<size_t>(i);
    // The dry signal enters on the left; every repeat crosses to the other side.
    lineL[pos] = 0.5f * (inL[idx] + inR[idx]) + toneR.Low(dr) * feedback_;
    lineR[pos] = toneL.Low(dl) * feedback_;
    if (++pos == length) pos = 0;
    out.Add(i, dl * wet, dr * wet);
  }
}

}  // namespace songgen
