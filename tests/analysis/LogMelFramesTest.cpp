#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/LogMelFrames.h"

namespace {

using tovo::LogMelFrames;

std::vector<float> Sine(double hz, int frequency, double seconds, float gain) {
  std::vector<float> s(static_cast<size_t>(seconds * frequency));
  for (size_t i = 0; i < s.size(); ++i) s[i] = gain * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * i / frequency));
  return s;
}

int LoudestBand(const LogMelFrames& mel, int frame) {
  const float* row = mel.values.data() + static_cast<size_t>(frame) * LogMelFrames::kBands;
  return static_cast<int>(std::max_element(row, row + LogMelFrames::kBands) - row);
}

// The network was trained on the rates the mono mix gives (22.05 and 24 kHz, and songs
// at those rates as they are): a tone must land in the same band at each, at the same
// level, or songs of one rate would sound out of tune to it.
TEST(LogMelFramesTest, AToneLandsInTheSameBandAtTheSameLevelAtEveryRate) {
  struct Case {
    double hz;
  };
  for (const Case c : {Case{55.0}, Case{220.0}, Case{1000.0}, Case{5000.0}}) {
    int band[3];
    float level[3];
    const int rates[3] = {22050, 24000, 44100};
    for (int r = 0; r < 3; ++r) {
      const LogMelFrames mel = LogMelFrames::Compute(Sine(c.hz, rates[r], 1.0, 0.5f), rates[r]);
      ASSERT_GT(mel.frames, 60);
      band[r] = LoudestBand(mel, 50);
      level[r] = mel.values[50 * LogMelFrames::kBands + band[r]];
    }
    EXPECT_EQ(band[0], band[1]) << c.hz << " Hz";
    EXPECT_EQ(band[0], band[2]) << c.hz << " Hz";
    EXPECT_NEAR(level[0], level[1], 0.1) << c.hz << " Hz";
    EXPECT_NEAR(level[0], level[2], 0.1) << c.hz << " Hz";
  }
}

TEST(LogMelFramesTest, HigherTonesLandInHigherBands) {
  int last = -1;
  for (double hz : {40.0, 100.0, 300.0, 900.0, 2700.0, 7000.0}) {
    const LogMelFrames mel = LogMelFrames::Compute(Sine(hz, 22050, 0.6, 0.5f), 22050);
    const int band = LoudestBand(mel, 30);
    EXPECT_GT(band, last) << hz << " Hz";
    last = band;
  }
}

// Frame t is centred on sample t * hop, so a click is heard in the frames around its own.
TEST(LogMelFramesTest, FramesAreCentredOnTheirHop) {
  const int rate = 24000;
  std::vector<float> s(rate, 0.0f);
  const int click = 240 * 40;  // frame 40
  for (int i = 0; i < 24; ++i) s[click + i] = 0.8f;
  const LogMelFrames mel = LogMelFrames::Compute(s, rate);
  EXPECT_EQ(mel.hop, 240);
  EXPECT_DOUBLE_EQ(mel.frameRate, 100.0);
  EXPECT_EQ(mel.frames, 100);
  auto energy = [&](int t) {
    float sum = 0.0f;
    for (int b = 0; b < LogMelFrames::kBands; ++b) sum += mel.values[t * LogMelFrames::kBands + b];
    return sum;
  };
  EXPECT_GT(energy(40), 0.0f);
  EXPECT_EQ(energy(30), 0.0f);
  EXPECT_EQ(energy(50), 0.0f);
}

TEST(LogMelFramesTest, SilenceAndEmptyInput) {
  const LogMelFrames silent = LogMelFrames::Compute(std::vector<float>(22050, 0.0f), 22050);
  EXPECT_GT(silent.frames, 0);
  EXPECT_TRUE(std::all_of(silent.values.begin(), silent.values.end(), [](float v) { return v == 0.0f; }));
  EXPECT_EQ(LogMelFrames::Compute({}, 22050).frames, 0);
  EXPECT_EQ(LogMelFrames::Compute(std::vector<float>(100, 0.5f), 0).frames, 0);
}

}  // namespace

namespace {

// Songs are analysed on several threads; a song must not play on other beats for it.
TEST(LogMelFramesTest, TheFramesAreTheSameWhateverTheThreadCount) {
  std::vector<float> s = Sine(330.0, 22050, 12.0, 0.3f);
  for (size_t i = 0; i < s.size(); i += 5000) s[i] += 0.5f;
  const LogMelFrames one = LogMelFrames::Compute(s, 22050, 1);
  for (const int threads : {0, 3, 8}) {
    const LogMelFrames many = LogMelFrames::Compute(s, 22050, threads);
    EXPECT_EQ(many.frames, one.frames) << threads;
    EXPECT_EQ(many.values, one.values) << threads;
  }
}

}  // namespace
