#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "analysis/BeatTracker.h"

namespace {

using tovo::BeatTrack;
using tovo::BeatTracker;

// A drum-like hit: a falling tone with a burst of noise, 80 ms long.
void AddHit(std::vector<float>& mono, int frequency, double at, float gain, std::mt19937& rng) {
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  const int start = static_cast<int>(std::lround(at * frequency));
  const int length = frequency * 8 / 100;
  for (int i = 0; i < length && start + i < static_cast<int>(mono.size()); ++i) {
    if (start + i < 0) continue;
    const double t = static_cast<double>(i) / frequency;
    const double tone = std::sin(2.0 * std::numbers::pi * (80.0 + 200.0 * std::exp(-t / 0.01)) * t);
    const double decay = std::exp(-t / 0.03);
    mono[start + i] += gain * static_cast<float>(decay * (0.7 * tone + 0.3 * noise(rng)));
  }
}

std::vector<double> Beats(double first, double bpm, double until) {
  std::vector<double> beats;
  for (double t = first; t < until; t += 60.0 / bpm) beats.push_back(t);
  return beats;
}

// Hits on `beats`, and a much softer one half-way between (20 dB down, as a hi-hat under a
// kick would be), over quiet noise.
std::vector<float> Song(const std::vector<double>& beats, double seconds, int frequency) {
  std::vector<float> mono(static_cast<size_t>(seconds * frequency));
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> hiss(-0.002f, 0.002f);
  for (float& v : mono) v = hiss(rng);
  for (size_t i = 0; i < beats.size(); ++i) {
    AddHit(mono, frequency, beats[i], 0.6f, rng);
    if (i + 1 < beats.size()) AddHit(mono, frequency, 0.5 * (beats[i] + beats[i + 1]), 0.06f, rng);
  }
  return mono;
}

// A soft note: a few harmonics that swell in over `attack` seconds and ring for a while,
// as a piano or a pad without any drum would.
void AddNote(std::vector<float>& mono, int frequency, double at, double hz, double attack,
             double length, float gain) {
  const int start = static_cast<int>(std::lround(at * frequency));
  const int count = static_cast<int>(length * frequency);
  for (int i = 0; i < count && start + i < static_cast<int>(mono.size()); ++i) {
    if (start + i < 0) continue;
    const double t = static_cast<double>(i) / frequency;
    double tone = 0.0;
    for (int h = 1; h <= 3; ++h) tone += std::pow(0.4, h - 1) * std::sin(2.0 * std::numbers::pi * hz * h * t);
    const double shape = std::min(1.0, t / attack) * std::exp(-t / 0.4) * std::min(1.0, (length - t) / 0.02);
    mono[start + i] += gain * static_cast<float>(shape * tone);
  }
}

// An open hi-hat: bright noise (the difference of white noise) ringing for 200 ms.
void AddHat(std::vector<float>& mono, int frequency, double at, float gain, std::mt19937& rng) {
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  const int start = static_cast<int>(std::lround(at * frequency));
  float last = 0.0f;
  for (int i = 0; i < frequency / 5 && start + i < static_cast<int>(mono.size()); ++i) {
    const float white = noise(rng);
    if (start + i >= 0) {
      mono[start + i] += gain * static_cast<float>(std::exp(-static_cast<double>(i) / frequency / 0.06)) * (white - last);
    }
    last = white;
  }
}

std::vector<float> Interleave(const std::vector<float>& mono, int channels) {
  std::vector<float> out(mono.size() * channels);
  for (size_t f = 0; f < mono.size(); ++f) {
    for (int c = 0; c < channels; ++c) out[f * channels + c] = mono[f];
  }
  return out;
}

// Share of the true beats in [from, to) that have a tracked beat within `tolerance`,
// and the tracked beats in that span that match no true beat.
struct Match {
  double found = 0.0;
  int extra = 0;
};

Match Compare(const std::vector<double>& tracked, const std::vector<double>& truth, double from,
              double to, double tolerance = 0.03) {
  Match m;
  int total = 0, hit = 0;
  for (double t : truth) {
    if (t < from || t >= to) continue;
    ++total;
    if (std::any_of(tracked.begin(), tracked.end(), [&](double b) { return std::abs(b - t) <= tolerance; })) ++hit;
  }
  for (double b : tracked) {
    if (b < from || b >= to) continue;
    if (std::none_of(truth.begin(), truth.end(), [&](double t) { return std::abs(b - t) <= tolerance; })) ++m.extra;
  }
  m.found = total > 0 ? static_cast<double>(hit) / total : 0.0;
  return m;
}

class BeatTrackerTest : public testing::Test {
 protected:
  void TearDown() override { BeatTracker::threadCount = 0; }
};

struct SteadyCase {
  const char* name;
  double bpm;
  int frequency;
  int channels;
};

TEST_F(BeatTrackerTest, FindsTheBeatsOfSteadySongsAtAnyTempoRateAndChannelCount) {
  const SteadyCase cases[] = {
      {"slow, mono 44.1 kHz", 72.0, 44100, 1},     {"mid, stereo 44.1 kHz", 100.0, 44100, 2},
      {"dance, mono 48 kHz", 128.0, 48000, 1},     {"fast, stereo 48 kHz", 174.0, 48000, 2},
      {"mid, mono 22.05 kHz", 110.0, 22050, 1},    {"mid, six channels 16 kHz", 92.0, 16000, 6},
  };
  for (const SteadyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const double seconds = 14.0;
    const std::vector<double> truth = Beats(0.5, c.bpm, seconds - 0.2);
    const BeatTrack track =
        BeatTracker::Track(Interleave(Song(truth, seconds, c.frequency), c.channels), c.channels, c.frequency);
    const Match m = Compare(track.beats, truth, 1.0, seconds - 1.0);
    EXPECT_GE(m.found, 0.95);
    EXPECT_EQ(m.extra, 0);
    EXPECT_NEAR(track.bpm, c.bpm, c.bpm * 0.03);
    EXPECT_GE(track.confidence, BeatTracker::kMinConfidence);
    EXPECT_TRUE(std::is_sorted(track.beats.begin(), track.beats.end()));
  }
}

TEST_F(BeatTrackerTest, NoBeatsInASilentIntroThenTheSongsBeats) {
  const double seconds = 16.0;
  const std::vector<double> truth = Beats(5.0, 120.0, seconds - 0.2);
  std::vector<float> mono = Song(truth, seconds, 44100);
  std::fill(mono.begin(), mono.begin() + 44100 * 5 - 100, 0.0f);
  const BeatTrack track = BeatTracker::Track(mono, 1, 44100);
  ASSERT_FALSE(track.beats.empty());
  EXPECT_GE(track.beats.front(), 4.9);
  const Match m = Compare(track.beats, truth, 5.5, seconds - 1.0);
  EXPECT_GE(m.found, 0.95);
  EXPECT_EQ(m.extra, 0);
}

TEST_F(BeatTrackerTest, FollowsTheBeatsOfASoftSongToItsLastBar) {
  // No drums: a soft note on every beat and, on each bar, a bass note and a chord that
  // swell in more slowly and stand well above the beats between.
  const double seconds = 20.0;
  const std::vector<double> truth = Beats(0.5, 112.0, seconds - 0.6);
  std::vector<float> mono(static_cast<size_t>(seconds * 44100));
  for (size_t i = 0; i < truth.size(); ++i) {
    const double bar = 4 * 60.0 / 112.0;
    AddNote(mono, 44100, truth[i], i % 2 ? 523.3 : 659.3, 0.03, 0.5, 0.12f);
    if (i % 4 == 0) {
      AddNote(mono, 44100, truth[i], 65.4, 0.12, bar, 0.4f);
      for (double hz : {261.6, 329.6, 392.0}) AddNote(mono, 44100, truth[i], hz, 0.15, bar, 0.1f);
    }
  }
  const BeatTrack track = BeatTracker::Track(mono, 1, 44100);
  const Match m = Compare(track.beats, truth, 1.0, seconds, 0.06);
  EXPECT_GE(m.found, 0.97);
  EXPECT_EQ(m.extra, 0);
  EXPECT_GE(track.confidence, BeatTracker::kMinConfidence);
}

TEST_F(BeatTrackerTest, ASongWithoutDrumsWhoseBassPlaysOnceABarKeepsItsOwnTempo) {
  // A soft note on every beat, a bass note and a chord swelling in on each bar of four,
  // and a melody on some of the eighths. Quick, the bar lasts two beats of half the tempo;
  // slow, a bass on every eighth beat of twice the tempo would make a bar of eight.
  for (const double bpm : {156.0, 146.0, 78.0, 72.0}) {
    SCOPED_TRACE(std::to_string(bpm) + " bpm");
    const double seconds = 30.0, beat = 60.0 / bpm;
    const std::vector<double> truth = Beats(0.5, bpm, seconds - 0.8);
    std::vector<float> mono(static_cast<size_t>(seconds * 44100));
    std::mt19937 rng(static_cast<unsigned>(bpm));
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    const double scale[] = {261.6, 293.7, 329.6, 392.0, 440.0, 523.3, 587.3, 659.3};
    for (size_t i = 0; i < truth.size(); ++i) {
      const double t = truth[i];
      AddNote(mono, 44100, t, scale[5 + i % 3], 0.03, 0.6, i % 4 == 0 ? 0.4f : 0.3f);
      if (i % 4 == 0) {
        AddNote(mono, 44100, t, 65.4, 0.12, 4 * beat, 0.4f);
        for (double hz : {261.6, 329.6, 392.0}) AddNote(mono, 44100, t, hz, 0.15, 4 * beat, 0.12f);
      }
      for (int half = 0; half < 2; ++half) {
        if (chance(rng) < 0.45) continue;
        AddNote(mono, 44100, t + half * beat / 2, scale[static_cast<int>(8 * chance(rng))] * 2, 0.04, 0.45 * beat,
                0.18f);
      }
    }
    const BeatTrack track = BeatTracker::Track(mono, 1, 44100);
    EXPECT_GE(Compare(track.beats, truth, 1.0, seconds - 1.0, 0.06).found, 0.95);
    EXPECT_NEAR(track.bpm, bpm, 3.0);
  }
}

TEST_F(BeatTrackerTest, ASlowSongWithItsOffBeatsLoudKeepsItsOwnTempo) {
  // Kick and bass on every beat; an open hi-hat and a chord stab, louder than the kick,
  // on every "and" between, as reggae or ska would have them.
  const double seconds = 24.0, bpm = 76.0;
  const std::vector<double> truth = Beats(0.5, bpm, seconds - 0.8);
  std::vector<float> mono(static_cast<size_t>(seconds * 44100));
  std::mt19937 rng(11);
  for (double t : truth) {
    AddHit(mono, 44100, t, 0.35f, rng);
    AddNote(mono, 44100, t, 55.0, 0.004, 0.3, 0.3f);
    const double off = t + 30.0 / bpm;
    AddHat(mono, 44100, off, 0.5f, rng);
    for (double hz : {392.0, 493.9, 587.3}) AddNote(mono, 44100, off, hz, 0.002, 0.12, 0.12f);
  }
  const BeatTrack track = BeatTracker::Track(mono, 1, 44100);
  const Match m = Compare(track.beats, truth, 1.0, seconds - 1.0, 0.05);
  EXPECT_GE(m.found, 0.95);
  EXPECT_EQ(m.extra, 0);
  EXPECT_NEAR(track.bpm, bpm, 3.0);
}

TEST_F(BeatTrackerTest, ABassLinePushedOffTheBeatLeavesTheBeatsOnTheDrums) {
  // Kick on one and three, a snare on two and four, a hi-hat on every beat; the bass
  // plays short notes on every "and", ahead of the beat, as a pushed bass line would.
  const double seconds = 24.0, bpm = 100.0;
  const std::vector<double> truth = Beats(0.5, bpm, seconds - 0.8);
  std::vector<float> mono(static_cast<size_t>(seconds * 44100));
  std::mt19937 rng(5);
  for (size_t i = 0; i < truth.size(); ++i) {
    const double t = truth[i];
    if (i % 2 == 0) AddHit(mono, 44100, t, 0.15f, rng);
    if (i % 2 == 1) {
      AddHat(mono, 44100, t, 0.6f, rng);
      for (double hz : {196.0, 311.1}) AddNote(mono, 44100, t, hz, 0.001, 0.1, 0.15f);
    }
    AddHat(mono, 44100, t, 0.25f, rng);
    AddNote(mono, 44100, t + 30.0 / bpm, 49.0, 0.003, 0.2, 0.8f);
  }
  const BeatTrack track = BeatTracker::Track(mono, 1, 44100);
  const Match m = Compare(track.beats, truth, 1.0, seconds - 1.0, 0.05);
  EXPECT_GE(m.found, 0.95);
  EXPECT_EQ(m.extra, 0);
  EXPECT_NEAR(track.bpm, bpm, 3.0);
}

TEST_F(BeatTrackerTest, KicksOnEveryOtherBeatAndHatsBetweenAreNotAPulseTooSlowToPlay) {
  // A kick and a bass note on every other beat, a quiet hi-hat on the beats between: at
  // half the tempo the pulse would be slower than any song's beat.
  const struct {
    double bpm;
    float hat;
  } cases[] = {{124.0, 0.15f}, {128.0, 0.1f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bpm) + " bpm");
    const double seconds = 24.0;
    const std::vector<double> truth = Beats(0.5, c.bpm, seconds - 0.8);
    std::vector<float> mono(static_cast<size_t>(seconds * 44100));
    std::mt19937 rng(3);
    for (size_t i = 0; i < truth.size(); ++i) {
      if (i % 2 == 0) {
        AddHit(mono, 44100, truth[i], 0.6f, rng);
        AddNote(mono, 44100, truth[i], 55.0, 0.003, 0.4, 0.5f);
      } else {
        AddHat(mono, 44100, truth[i], c.hat, rng);
      }
    }
    const BeatTrack track = BeatTracker::Track(mono, 1, 44100);
    EXPECT_GE(Compare(track.beats, truth, 1.0, seconds - 1.0, 0.05).found, 0.95);
    EXPECT_NEAR(track.bpm, c.bpm, 3.0);
  }
}

TEST_F(BeatTrackerTest, FollowsATempoThatDriftsToAndFro) {
  // A kick on every beat, a hi-hat and a softer kick on every other one; the tempo swings
  // 8 % either way over 12 s. Slow songs change their beat interval most from beat to beat.
  for (const double bpm : {78.0, 90.0, 100.0, 140.0}) {
    SCOPED_TRACE(std::to_string(bpm) + " bpm");
    const double seconds = 30.0;
    std::vector<double> truth;
    for (double t = 0.5; t < seconds - 0.8;) {
      truth.push_back(t);
      t += 60.0 / (bpm * (1.0 + 0.08 * std::sin(2.0 * std::numbers::pi * (t - 0.5) / 12.0)));
    }
    std::vector<float> mono(static_cast<size_t>(seconds * 44100));
    std::mt19937 rng(9);
    for (size_t i = 0; i < truth.size(); ++i) {
      AddHit(mono, 44100, truth[i], i % 2 ? 0.3f : 0.6f, rng);
      if (i % 2) AddHat(mono, 44100, truth[i], 0.5f, rng);
    }
    const BeatTrack track = BeatTracker::Track(mono, 1, 44100);
    const Match m = Compare(track.beats, truth, 1.0, seconds - 1.0, 0.05);
    EXPECT_GE(m.found, 0.95);
    EXPECT_EQ(m.extra, 0);
  }
}

TEST_F(BeatTrackerTest, FollowsATempoChange) {
  // A gradual-looking step up, and a new section a good third slower.
  const struct {
    double before, after;
  } cases[] = {{100.0, 130.0}, {172.0, 124.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.before) + " to " + std::to_string(c.after));
    std::vector<double> truth = Beats(0.5, c.before, 10.0);
    for (double t : Beats(truth.back() + 60.0 / c.after, c.after, 21.8)) truth.push_back(t);
    const BeatTrack track = BeatTracker::Track(Song(truth, 22.0, 44100), 1, 44100);
    EXPECT_GE(Compare(track.beats, truth, 1.0, 9.0).found, 0.95);
    EXPECT_GE(Compare(track.beats, truth, 13.0, 21.0).found, 0.95);
    EXPECT_EQ(Compare(track.beats, truth, 1.0, 9.0).extra, 0);
    EXPECT_EQ(Compare(track.beats, truth, 13.0, 21.0).extra, 0);
  }
}

TEST_F(BeatTrackerTest, StereoGivesTheBeatsOfItsMonoMix) {
  const std::vector<double> truth = Beats(0.3, 115.0, 11.8);
  const std::vector<float> mono = Song(truth, 12.0, 48000);
  // Left and right differ; their mean is the mono song.
  std::vector<float> stereo(mono.size() * 2);
  for (size_t f = 0; f < mono.size(); ++f) {
    const float side = 0.1f * std::sin(0.001f * static_cast<float>(f));
    stereo[2 * f] = mono[f] + side;
    stereo[2 * f + 1] = mono[f] - side;
  }
  const BeatTrack fromMono = BeatTracker::Track(mono, 1, 48000);
  const BeatTrack fromStereo = BeatTracker::Track(stereo, 2, 48000);
  ASSERT_FALSE(fromMono.beats.empty());
  ASSERT_EQ(fromStereo.beats.size(), fromMono.beats.size());
  for (size_t i = 0; i < fromMono.beats.size(); ++i) EXPECT_NEAR(fromStereo.beats[i], fromMono.beats[i], 0.0005);
}

TEST_F(BeatTrackerTest, SameBeatsWhateverTheThreadCount) {
  std::vector<double> truth = Beats(0.4, 96.0, 8.0);
  for (double t : Beats(8.0 + 60.0 / 96.0, 104.0, 19.8)) truth.push_back(t);
  const std::vector<float> stereo = Interleave(Song(truth, 20.0, 44100), 2);
  BeatTracker::threadCount = 1;
  const BeatTrack one = BeatTracker::Track(stereo, 2, 44100);
  for (int threads : {2, 3, 8}) {
    BeatTracker::threadCount = threads;
    const BeatTrack many = BeatTracker::Track(stereo, 2, 44100);
    EXPECT_EQ(many.beats, one.beats) << threads << " threads";
    EXPECT_EQ(many.confidence, one.confidence) << threads << " threads";
    EXPECT_EQ(many.bpm, one.bpm) << threads << " threads";
  }
}

TEST_F(BeatTrackerTest, NothingToTrackGivesNoBeatsAndNoConfidence) {
  struct Case {
    const char* name;
    std::vector<float> samples;
    int channels;
    int frequency;
  };
  const Case cases[] = {
      {"empty", {}, 2, 44100},
      {"a tenth of a second", Song({0.05}, 0.1, 44100), 1, 44100},
      {"one second", Song(Beats(0.1, 120.0, 1.0), 1.0, 44100), 1, 44100},
      {"ten seconds of silence", std::vector<float>(441000, 0.0f), 1, 44100},
      {"no channels", std::vector<float>(44100, 0.1f), 0, 44100},
      {"no rate", std::vector<float>(44100, 0.1f), 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BeatTrack track = BeatTracker::Track(c.samples, c.channels, c.frequency);
    EXPECT_TRUE(track.beats.empty());
    EXPECT_EQ(track.confidence, 0.0);
    EXPECT_EQ(track.bpm, 0.0);
  }
}

TEST_F(BeatTrackerTest, NoiseWithoutAPulseHasLowConfidence) {
  std::mt19937 rng(3);
  std::normal_distribution<float> noise(0.0f, 0.2f);
  std::vector<float> mono(44100 * 12);
  for (float& v : mono) v = noise(rng);
  // Hits at random times: onsets, but no pulse.
  std::uniform_real_distribution<double> when(0.0, 12.0);
  for (int i = 0; i < 30; ++i) AddHit(mono, 44100, when(rng), 0.8f, rng);
  EXPECT_LT(BeatTracker::Track(mono, 1, 44100).confidence, BeatTracker::kMinConfidence);
}

// Sound without a pulse says so, and the game plays it on its steady tempo: pads and
// bells swelling in at random times, as ambient music has them; and a voice, syllables of
// a few formants at a talker's uneven pace with pauses between phrases.
TEST_F(BeatTrackerTest, AmbientPadsAndSpeechHaveLowConfidence) {
  const int rate = 44100;
  const double seconds = 20.0;
  std::mt19937 rng(21);
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  std::vector<float> pads(static_cast<size_t>(seconds * rate));
  const double keys[] = {130.8, 164.8, 196.0, 246.9, 293.7, 392.0, 523.3};
  for (double t = chance(rng); t < seconds - 1.0; t += 0.4 + 2.5 * chance(rng)) {
    AddNote(pads, rate, t, keys[static_cast<int>(7 * chance(rng))], 0.3 + chance(rng), 1.5 + 3.0 * chance(rng),
            0.08f + 0.1f * static_cast<float>(chance(rng)));
  }
  std::vector<float> voice(static_cast<size_t>(seconds * rate));
  std::normal_distribution<float> breath(0.0f, 1.0f);
  for (double t = 0.3; t < seconds - 1.0;) {
    const double length = 0.08 + 0.25 * chance(rng), pitch = 110.0 + 90.0 * chance(rng);
    const double formant = 400.0 + 1800.0 * chance(rng);
    const int start = static_cast<int>(t * rate), count = static_cast<int>(length * rate);
    for (int i = 0; i < count && start + i < static_cast<int>(voice.size()); ++i) {
      const double u = static_cast<double>(i) / rate;
      const double shape = std::sin(std::numbers::pi * i / count);
      voice[start + i] += static_cast<float>(0.25 * shape *
          (std::sin(2.0 * std::numbers::pi * pitch * u) * std::sin(2.0 * std::numbers::pi * formant * u) +
           0.1 * breath(rng)));
    }
    t += length + 0.03 + 0.2 * chance(rng) + (chance(rng) < 0.12 ? 0.6 : 0.0);
  }
  for (const auto& [name, mono] : {std::pair{"ambient pads", &pads}, std::pair{"speech", &voice}}) {
    SCOPED_TRACE(name);
    EXPECT_LT(BeatTracker::Track(*mono, 1, rate).confidence, BeatTracker::kMinConfidence);
  }
}

TEST_F(BeatTrackerTest, TracksAClip) {
  const std::vector<double> truth = Beats(0.5, 120.0, 9.8);
  auto clip = engine::AudioClip::FromSamples("song", Interleave(Song(truth, 10.0, 44100), 2), 2, 44100);
  ASSERT_TRUE(clip);
  const BeatTrack track = BeatTracker::Track(*clip);
  EXPECT_GE(Compare(track.beats, truth, 1.0, 9.0).found, 0.95);
  EXPECT_EQ(track.beats, BeatTracker::Track(clip->data(), 2, 44100).beats);
}

}  // namespace
