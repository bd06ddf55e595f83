// The generated sounds; they live here because this program links the whole game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/sound/SoundBank.h"

namespace {

using engine::SoundBank;

const SoundBank& Bank() { return SoundBank::Shared(); }

// Takes the largest absolute value over both channels; a clip without samples gives 0.
float Peak(const engine::AudioClip& clip) {
  float peak = 0.0f;
  for (float v : clip.data()) peak = std::max(peak, std::fabs(v));
  return peak;
}

TEST(SoundBank, EverySoundIsThereAudibleAndInRange) {
  const SoundBank& bank = Bank();
  struct Case {
    const char* name;
    double maxSeconds;
  };
  for (const Case& c : {Case{"button", 0.2}, Case{"coin", 1.0}, Case{"gameOver", 2.5},
                        Case{"rewarded", 1.5}, Case{"defaultMusic", 30.0}}) {
    const auto clip = bank.Get(c.name);
    ASSERT_NE(clip, nullptr) << c.name;
    EXPECT_EQ(clip->name(), c.name);
    EXPECT_EQ(clip->frequency(), SoundBank::kRate);
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_LE(clip->length(), c.maxSeconds) << c.name;
    const float peak = Peak(*clip);
    EXPECT_GT(peak, 0.3f) << c.name;
    EXPECT_LT(peak, 0.9f) << c.name;  // headroom under the mixer's limiter
    const auto data = clip->data();
    EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](float v) { return std::isfinite(v); }))
        << c.name;
  }
  // A name the bank does not hold gives null, not a substitute sound.
  EXPECT_EQ(bank.Get("fanfare"), nullptr);
}

TEST(SoundBank, TheMenuMusicIsWholeBarsAndLoopsWithoutASeam) {
  const auto music = Bank().defaultMusic;
  // A bar is four beats of 60 / kMusicBpm seconds each.
  const double bar = 4 * 60.0 / SoundBank::kMusicBpm;
  EXPECT_EQ(music->samples(), std::llround(SoundBank::kMusicBars * bar * SoundBank::kRate));
  EXPECT_GE(music->length(), 16.0);

  const auto data = music->data();
  const size_t values = data.size();
  float biggestStep = 0.0f;
  // The samples are interleaved stereo, so the previous value of the same channel is two places
  // back.
  for (size_t i = 2; i < values; ++i)
    biggestStep = std::max(biggestStep, std::fabs(data[i] - data[i - 2]));
  for (int c = 0; c < 2; ++c) {
    // Looping plays the first frame right after the last one. That jump may be at most half the
    // largest step inside the music, so it does not stand out as a click.
    const float wrapStep = std::fabs(data[c] - data[values - 2 + c]);
    EXPECT_LE(wrapStep, biggestStep * 0.5f) << "channel " << c;
  }

  // Every bar has something playing.
  const size_t barValues = static_cast<size_t>(bar * SoundBank::kRate) * 2;
  for (size_t start = 0; start + barValues <= values; start += barValues) {
    double sum = 0.0;
    // The root mean square covers both channels together, so one silent channel alone would not
    // fail the check.
    for (size_t i = start; i < start + barValues; ++i) sum += data[i] * data[i];
    EXPECT_GT(std::sqrt(sum / barValues), 0.03) << "bar at value " << start;
  }
}

}  // namespace
