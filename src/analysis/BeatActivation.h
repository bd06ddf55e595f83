#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/LogMelFrames.h"

namespace tovo {

// How likely a beat falls on each frame of a song, learned from songs with known beats:
// a convolution over the log-mel frames, then a stack of dilated convolutions over time
// (each twice the reach of the one before, with a residual path), then one sigmoid per
// frame. The weights come as one flat list of floats:
//   magic, version, bands, channels, blocks,
//   band mean[bands], band 1/deviation[bands],
//   front weights[channels][bands][3], front bias[channels],
//   per block: dilation, weights[channels][channels][3], bias[channels],
//              mix weights[channels][channels], mix bias[channels],
//   out weights[channels], out bias.
class BeatActivation {
 public:
  static constexpr float kMagic = 7391.0f;
  static constexpr float kVersion = 1.0f;

  // The network the game ships, read once; nullptr (and a log line) when its weights do
  // not fit the layout above, so the tracker keeps to its onsets.
  static const BeatActivation* Shipped();

  // Nothing, with the reason in `why`, for a list that does not fit the layout.
  static std::optional<BeatActivation> FromWeights(std::span<const float> weights, std::string* why);

  // One value per frame, 0..1. Frames of another band count give nothing.
  std::vector<float> Compute(const LogMelFrames& frames) const;

  int bands() const { return bands_; }
  int channels() const { return channels_; }
  size_t weightCount() const { return weightCount_; }

 private:
  struct Conv {
    int dilation = 1;
    int in = 0, out = 0, taps = 1;
    std::vector<float> weights;  // [tap][in][out]: one input's outputs side by side
    std::vector<float> bias;
  };
  struct Block {
    Conv wide, mix;
  };

  // dst[t][o] = bias[o] + sum over taps and inputs, the signal silent past both ends.
  static void Apply(const Conv& conv, const float* src, int frames, float* dst);

  int bands_ = 0, channels_ = 0;
  size_t weightCount_ = 0;
  std::vector<float> mean_, invDeviation_;
  Conv front_;
  std::vector<Block> blocks_;
  std::vector<float> outWeights_;
  float outBias_ = 0.0f;
};

}  // namespace tovo
