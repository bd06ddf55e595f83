#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "analysis/BeatActivation.h"

namespace {

using tovo::BeatActivation;
using tovo::LogMelFrames;

constexpr int kBands = LogMelFrames::kBands;

// A network of one channel whose front passes band 0 of the frame before, and whose only
// block adds the (ELU of the) value `dilation` frames later: out = x[t - 1] + x[t + d].
std::vector<float> OneChannelNet(int dilation) {
  std::vector<float> w = {BeatActivation::kMagic, BeatActivation::kVersion, kBands, 1, 1};
  for (int b = 0; b < kBands; ++b) w.push_back(0.0f);  // mean
  for (int b = 0; b < kBands; ++b) w.push_back(1.0f);  // 1/deviation
  for (int b = 0; b < kBands; ++b) {                   // front [1][bands][3]
    w.insert(w.end(), {b == 0 ? 1.0f : 0.0f, 0.0f, 0.0f});
  }
  w.push_back(0.0f);  // front bias
  w.push_back(static_cast<float>(dilation));
  w.insert(w.end(), {0.0f, 0.0f, 1.0f, 0.0f});  // wide taps (t - d, t, t + d), bias
  w.insert(w.end(), {1.0f, 0.0f});              // mix weight, bias
  w.insert(w.end(), {1.0f, 0.0f});              // out weight, bias
  return w;
}

float Logit(float p) { return std::log(p / (1.0f - p)); }

// The taps must be read as the trainer writes them: tap k of a dilated convolution looks
// (k - 1) x dilation frames away, the signal silent past both ends.
TEST(BeatActivationTest, TapsAndDilationsReadTheFramesTheTrainerMeant) {
  const int dilation = 3, frames = 12;
  std::string why;
  const auto net = BeatActivation::FromWeights(OneChannelNet(dilation), &why);
  ASSERT_TRUE(net) << why;
  LogMelFrames mel;
  mel.frames = frames;
  mel.values.assign(static_cast<size_t>(frames) * kBands, 0.0f);
  mel.values[5 * kBands] = 0.5f;  // band 0, frame 5
  mel.values[7 * kBands + 9] = 4.0f;  // another band: unheard
  const std::vector<float> a = net->Compute(mel);
  ASSERT_EQ(a.size(), static_cast<size_t>(frames));
  for (int t = 0; t < frames; ++t) {
    const float front = t - 1 == 5 ? 0.5f : 0.0f;       // h[t] = x[t - 1]
    const float later = t + dilation - 1 == 5 ? 0.5f : 0.0f;  // h[t + d]
    EXPECT_NEAR(Logit(a[t]), front + later, 1e-4) << "frame " << t;
  }
}

TEST(BeatActivationTest, WeightsThatDoNotFitTheLayoutAreRefusedWithAReason) {
  struct Case {
    const char* what;
    std::vector<float> weights;
  };
  std::vector<float> extra = OneChannelNet(2), shortened = OneChannelNet(2), notNumber = OneChannelNet(2);
  std::vector<float> badMagic = OneChannelNet(2), badVersion = OneChannelNet(2), wide = OneChannelNet(2);
  std::vector<float> badDilation = OneChannelNet(2);
  extra.push_back(0.0f);
  shortened.pop_back();
  notNumber[40] = std::numeric_limits<float>::quiet_NaN();
  badMagic[0] = 1.0f;
  badVersion[1] = 2.0f;
  wide[3] = 1e9f;
  badDilation[5 + 2 * kBands + 3 * kBands + 1] = 0.5f;
  const Case cases[] = {
      {"nothing", {}},
      {"one more weight", extra},
      {"one weight short", shortened},
      {"a weight not a number", notNumber},
      {"another file", badMagic},
      {"another version", badVersion},
      {"a layer too wide", wide},
      {"a dilation between frames", badDilation},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(BeatActivation::FromWeights(c.weights, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

TEST(BeatActivationTest, FramesOfAnotherShapeGiveNothing) {
  const auto net = BeatActivation::FromWeights(OneChannelNet(1), nullptr);
  ASSERT_TRUE(net);
  LogMelFrames mel;
  mel.frames = 4;
  mel.values.assign(3 * kBands, 0.0f);
  EXPECT_TRUE(net->Compute(mel).empty());
  EXPECT_TRUE(net->Compute(LogMelFrames{}).empty());
}

TEST(BeatActivationTest, TheShippedWeightsFitTheLayout) {
  const BeatActivation* net = BeatActivation::Shipped();
  ASSERT_NE(net, nullptr);
  EXPECT_EQ(net->bands(), kBands);
}

}  // namespace
