#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <numbers>
#include <random>
#include <vector>

#include "analysis/LearnedBeats.h"

namespace {

using tovo::BeatTrack;
using tovo::BeatTracker;
using tovo::LearnedBeats;

constexpr double kRate = 100.0;

// An activation as the network gives one: a narrow peak at each beat over a low floor.
std::vector<float> Activation(double bpm, double seconds, double from, double until, float peak = 0.9f) {
  std::vector<float> a(static_cast<size_t>(seconds * kRate), 0.01f);
  for (double beat = from; beat < until; beat += 60.0 / bpm) {
    for (size_t t = 0; t < a.size(); ++t) {
      const double d = (t / kRate - beat) * kRate;
      a[t] = std::max(a[t], static_cast<float>(peak * std::exp(-0.5 * d * d)));
    }
  }
  return a;
}

TEST(LearnedBeatsTest, PeaksOfASteadyPulseAreDecodedAsItsBeats) {
  for (const double bpm : {70.0, 100.0, 140.0, 185.0}) {
    const double first = 0.537;
    const BeatTrack track = LearnedBeats::Decode(Activation(bpm, 30.0, first, 30.0), kRate);
    ASSERT_GT(track.beats.size(), 10u) << bpm;
    EXPECT_NEAR(track.bpm, bpm, 0.02 * bpm);
    EXPECT_GT(track.confidence, 0.8) << bpm;
    for (const double at : track.beats) {
      const double k = std::round((at - first) * bpm / 60.0);
      EXPECT_NEAR(at, first + k * 60.0 / bpm, 0.012) << bpm << " bpm";
    }
  }
}

// The decoder carries the pulse through silence; the song's beats are only where it plays.
TEST(LearnedBeatsTest, NoBeatsBeforeTheMusicStartsOrAfterItEnds) {
  const BeatTrack track = LearnedBeats::Decode(Activation(120.0, 40.0, 8.0, 30.0), kRate);
  ASSERT_FALSE(track.beats.empty());
  EXPECT_GT(track.beats.front(), 7.9);
  EXPECT_LT(track.beats.back(), 30.1);
}

// Ambient music or speech: the network hears no beat anywhere, and the song says so, so
// the game plays it on a steady tempo instead.
TEST(LearnedBeatsTest, ASongWithoutBeatsSaysSo) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> low(0.0f, 0.06f);
  std::vector<float> a(3000);
  for (float& v : a) v = low(rng);
  EXPECT_LT(LearnedBeats::Decode(a, kRate).confidence, BeatTracker::kMinConfidence);
  // Sharp sounds at random times (a door, a cough): peaks as high as beats, but no pulse.
  std::uniform_real_distribution<double> when(0.0, 30.0);
  for (int k = 0; k < 40; ++k) {
    const int at = static_cast<int>(when(rng) * kRate);
    for (int d = -1; d <= 1 && at + d < static_cast<int>(a.size()); ++d) {
      if (at + d >= 0) a[at + d] = d == 0 ? 0.9f : 0.5f;
    }
  }
  EXPECT_LT(LearnedBeats::Decode(a, kRate).confidence, BeatTracker::kMinConfidence);
  // Faint peaks of a pulse buried in the mix: beats, but not sure ones.
  const BeatTrack faint = LearnedBeats::Decode(Activation(120.0, 30.0, 0.5, 30.0, 0.15f), kRate);
  const BeatTrack clear = LearnedBeats::Decode(Activation(120.0, 30.0, 0.5, 30.0), kRate);
  EXPECT_LT(faint.confidence, clear.confidence);
}

// Peaks at twice the song's tempo, every other one (from `first`) `weaker` times as high;
// and the bass's rise on every other one of them, from `bassFirst`, or nowhere.
struct LevelCase {
  const char* name;
  double weaker;
  int bassFirst;  // -1: no bass
  double bpm;     // the tempo the song is played at
};

TEST(LearnedBeatsTest, EveryOtherPeakHeardLessOrTheBassOnOneInTwoHalvesTheTempo) {
  const double fast = 150.0, first = 0.5, seconds = 30.0;
  const LevelCase cases[] = {
      {"all alike, no bass", 1.0, -1, 150.0},
      {"every other peak far weaker", 0.3, -1, 75.0},
      {"a little weaker, no bass", 0.85, -1, 150.0},
      {"a little weaker, bass on the stronger", 0.85, 0, 75.0},
      {"a little weaker, bass pushed onto the weaker", 0.85, 1, 75.0},
      {"all alike, bass on one in two", 1.0, 0, 150.0},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> a(static_cast<size_t>(seconds * kRate), 0.01f), bass(a.size(), 0.0f);
    int k = 0;
    for (double beat = first; beat < seconds - 0.5; beat += 60.0 / fast, ++k) {
      const int at = static_cast<int>(std::lround(beat * kRate));
      for (int d = -3; d <= 3; ++d) {
        const float peak = static_cast<float>(0.9 * (k % 2 ? c.weaker : 1.0) * std::exp(-0.5 * d * d));
        a[at + d] = std::max(a[at + d], peak);
      }
      if (c.bassFirst >= 0 && k % 2 == c.bassFirst) bass[at] = 1.0f;
    }
    const BeatTrack track = LearnedBeats::Decode(a, kRate, bass);
    ASSERT_GT(track.beats.size(), 10u);
    EXPECT_NEAR(track.bpm, c.bpm, 0.02 * c.bpm);
    // Halved, the beats are the stronger peaks, whichever the bass is on.
    for (const double at : track.beats) {
      const double step = 60.0 / c.bpm, k2 = std::round((at - first) / step);
      EXPECT_NEAR(at, first + k2 * step, 0.012);
    }
  }
}

// A song that steps to another tempo after most of its length: the beats follow the
// step, although the first tempo rules the song as a whole. The peaks are as uneven as
// those of a song without drums, with a few stray ones between.
TEST(LearnedBeatsTest, BeatsFollowATempoStepInsideTheSong) {
  struct StepCase {
    double before, after;
  };
  const double seconds = 40.0, step = 26.0;
  for (const StepCase c : {StepCase{76.0, 101.0}, StepCase{120.0, 80.0}, StepCase{101.0, 76.0}, StepCase{80.0, 120.0}}) {
    SCOPED_TRACE(testing::Message() << c.before << " -> " << c.after << " bpm");
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> height(0.25f, 0.8f), floor(0.0f, 0.06f);
    std::uniform_real_distribution<double> stray(0.0, seconds);
    std::vector<float> a(static_cast<size_t>(seconds * kRate));
    for (float& v : a) v = floor(rng);
    auto peak = [&](double at, float h) {
      const int centre = static_cast<int>(std::lround(at * kRate));
      for (int d = -3; d <= 3; ++d) {
        if (centre + d >= 0 && centre + d < static_cast<int>(a.size())) {
          a[centre + d] = std::max(a[centre + d], static_cast<float>(h * std::exp(-0.5 * d * d)));
        }
      }
    };
    std::vector<double> truth;
    for (double beat = 0.5; beat < seconds - 0.3; beat += 60.0 / (beat < step ? c.before : c.after)) {
      truth.push_back(beat);
      peak(beat, height(rng));
    }
    for (int k = 0; k < 12; ++k) peak(stray(rng), 0.3f);
    const BeatTrack track = LearnedBeats::Decode(a, kRate);
    ASSERT_GT(track.beats.size(), 10u);
    // Every true beat from two seconds after the step has a tracked one within 70 ms, and
    // no tracked beat there is off them (the song's last, faint beat may be left out).
    auto after = [&](double t) { return t > step + 2.0 && t < seconds - 1.0; };
    auto nearest = [](const std::vector<double>& in, double t) {
      double best = 1e9;
      for (const double v : in) best = std::min(best, std::abs(v - t));
      return best;
    };
    int missed = 0, extra = 0;
    for (const double t : truth) missed += after(t) && nearest(track.beats, t) > 0.07;
    for (const double t : track.beats) extra += after(t) && nearest(truth, t) > 0.07;
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(extra, 0);
  }
}

TEST(LearnedBeatsTest, NothingToDecode) {
  EXPECT_TRUE(LearnedBeats::Decode({}, kRate).beats.empty());
  EXPECT_TRUE(LearnedBeats::Decode(std::vector<float>(50, 0.9f), kRate).beats.empty());
  EXPECT_TRUE(LearnedBeats::Decode(Activation(120.0, 10.0, 0.5, 10.0), 0.0).beats.empty());
}

}  // namespace

namespace {

// A kick and a snare in turn on every beat over a low hum, at 22.05 kHz.
std::vector<float> DrumSong(double bpm, double first, double seconds) {
  const int rate = 22050;
  std::vector<float> s(static_cast<size_t>(seconds * rate));
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  for (size_t i = 0; i < s.size(); ++i) s[i] = 0.05f * static_cast<float>(std::sin(2 * std::numbers::pi * 110 * i / rate));
  int k = 0;
  for (double beat = first; beat < seconds; beat += 60.0 / bpm, ++k) {
    const size_t start = static_cast<size_t>(beat * rate);
    for (size_t i = 0; i < static_cast<size_t>(rate / 8) && start + i < s.size(); ++i) {
      const double t = static_cast<double>(i) / rate;
      const double hit = k % 2 == 0 ? std::sin(2 * std::numbers::pi * (50 + 150 * std::exp(-t / 0.01)) * t)
                                    : 0.6 * noise(rng);
      s[start + i] += static_cast<float>(0.6 * std::exp(-t / 0.04) * hit);
    }
  }
  return s;
}

// The shipped network, end to end: a plain drum beat is heard on its beats, and noise
// without a pulse is not taken for one.
TEST(LearnedBeatsTest, TheShippedNetworkHearsADrumBeatAndNoPulseInNoise) {
  const double bpm = 112.0, first = 0.4;
  const std::optional<BeatTrack> drums = LearnedBeats::Track(DrumSong(bpm, first, 30.0), 22050);
  ASSERT_TRUE(drums);
  ASSERT_GT(drums->beats.size(), 40u);
  EXPECT_NEAR(drums->bpm, bpm, 2.0);
  EXPECT_GE(drums->confidence, BeatTracker::kMinConfidence);
  size_t near = 0;
  for (const double at : drums->beats) {
    const double k = std::round((at - first) * bpm / 60.0);
    if (std::abs(at - (first + k * 60.0 / bpm)) < 0.03) ++near;
  }
  EXPECT_GT(near, drums->beats.size() * 9 / 10);

  std::mt19937 rng(5);
  std::normal_distribution<float> hiss(0.0f, 0.1f);
  std::vector<float> noise(30 * 22050);
  for (float& v : noise) v = hiss(rng);
  const std::optional<BeatTrack> none = LearnedBeats::Track(noise, 22050);
  ASSERT_TRUE(none);
  EXPECT_LT(none->confidence, BeatTracker::kMinConfidence);
}

}  // namespace
