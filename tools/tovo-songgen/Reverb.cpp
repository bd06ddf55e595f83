/*
 * Sums the input to mono, delays it, cuts its lows and sends it through eight combs side by side
 * and then four all-passes in a row for each channel. The constructor lays out the lines with the
 * left set first, and Process relies on that order when it splits them in half. Line contents
 * outlive a call while positions and filter states do not, which is why one reverb serves one
 * song.
 */
#include "Reverb.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Svf.h"

namespace songgen {
namespace {

// Delay lengths in samples at 44.1 kHz, chosen to share no common factors.
constexpr std::array<int, 8> kCombLengths = {1103, 1171, 1249, 1327, 1399, 1451, 1531, 1601};
constexpr std::array<int, 4> kAllPassLengths = {547, 433, 337, 223};
constexpr int kRightSpread = 27;

// Keeps delay times the same at other rates: 1103 samples at 44100 Hz become 1201 at 48000 Hz.
size_t Scaled(int length, double rate) {
  return static_cast<size_t>(std::max(1L, std::lround(length * rate / 44100.0)));
}

}  // namespace

Reverb::Reverb(const Settings& settings, double sampleRate)
    : settings_(settings), rate_(sampleRate) {
  for (int spread : {0, kRightSpread}) {
    for (int len : kCombLengths) combLines_.emplace_back(Scaled(len + spread, rate_), 0.0f);
    for (int len : kAllPassLengths) passLines_.emplace_back(Scaled(len + spread, rate_), 0.0f);
  }
}

void Reverb::Process(const StereoBus& in, StereoBus& out, float wet) {
  // Size 0 to 1 maps to a feedback of 0.70 to 0.98, below 1 so that the tail decays; the default
  // 0.8 gives 0.924.
  const float feedback = 0.7f + 0.28f * std::clamp(settings_.size, 0.0f, 1.0f);
  const float damp = std::clamp(settings_.damping, 0.0f, 0.95f);
  const int64_t pre = std::llround(settings_.preDelay * rate_);
  OnePole lowCut;
  lowCut.SetLowpass(settings_.lowCutHz, rate_);
  const float inputGain = 0.03f;
  const float* inL = in.left().data();
  const float* inR = in.right().data();
  float* outL = out.left().data();
  float* outR = out.right().data();
  const int64_t frames = std::min(in.frames(), out.frames());
  // Plain arrays and positions: this runs sixteen combs for every sample of a song.
  struct Line {
    float* data;
    size_t size;
    size_t pos;
    float store;
  };
  std::vector<Line> combs, passes;
  for (auto& line : combLines_) combs.push_back({line.data(), line.size(), 0, 0.0f});
  for (auto& line : passLines_) passes.push_back({line.data(), line.size(), 0, 0.0f});
  const size_t half = combs.size() / 2;
  const size_t passHalf = passes.size() / 2;
  for (int64_t i = 0; i < frames; ++i) {
    // For the first pre frames the source lies before the song and counts as silence; 0.02 s at
    // 44100 Hz is 882 frames.
    const int64_t src = i - pre;
    float x = 0.0f;
    if (src >= 0) x = (inL[src] + inR[src]) * inputGain;
    x = lowCut.High(x);
    float sides[2] = {0.0f, 0.0f};
    for (size_t c = 0; c < combs.size(); ++c) {
      Line& line = combs[c];
      const float held = line.data[line.pos];
      // A lowpass inside the feedback loop, so the highs lose more on every trip round the line.
      line.store = held * (1.0f - damp) + line.store * damp;
      line.data[line.pos] = x + line.store * feedback;
      if (++line.pos == line.size) line.pos = 0;
      sides[c < half ? 0 : 1] += held;
    }
    for (size_t a = 0; a < passes.size(); ++a) {
      Line& line = passes[a];
      // A reference, so each all-pass works on the output of the one before it on the same side.
      float& v = sides[a < passHalf ? 0 : 1];
      const float held = line.data[line.pos];
      line.data[line.pos] = v + held * 0.5f;
      if (++line.pos == line.size) line.pos = 0;
      v = held - v;
    }
    outL[i] += sides[0] * wet;
    outR[i] += sides[1] * wet;
  }
}

}  // namespace songgen
