/*
 * Checks that beat analysis gives identical results whether a song arrives whole or piece by
 * piece. A synthetic song goes through the one-shot mix and envelope and through their chunked
 * counterparts, the mono output of the first chunked stage feeding the second. The other test
 * takes a song through a temporary WAV file and compares its beats with those tracked from memory.
 * Comparisons are exact, with no tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/FloatWav.h"
#include "analysis/BeatTracker.h"
#include "analysis/MonoMix.h"
#include "analysis/MonoMixStream.h"
#include "analysis/OnsetEnvelope.h"

namespace {

using tovo::BeatTrack;
using tovo::BeatTracker;

// Kicks on a steady beat and hi-hats between, over hiss; the channels differ a little.
std::vector<float> Song(double bpm, double seconds, int frequency, int channels) {
  // The fixed seed makes calls with the same arguments return the same samples.
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  const auto frames = static_cast<size_t>(seconds * frequency);
  std::vector<float> mono(frames);
  for (float& v : mono) v = 0.002f * noise(rng);
  const double period = 60.0 / bpm;
  for (double at = 0.4; at < seconds; at += period / 2) {
    // Steps are half a beat, so the remainder is near 0 on a beat and near period / 2 between: at
    // 120 bpm 0 or 0.25 s, against a limit of 0.125 s. The 1e-9 keeps a sum rounded just below a
    // whole beat from leaving almost a full period and losing its kick.
    const bool kick = std::fmod(at - 0.4 + 1e-9, period) < period / 4;
    const auto start = static_cast<size_t>(at * frequency);
    for (size_t i = 0; i < static_cast<size_t>(frequency / 12) && start + i < frames; ++i) {
      const double t = static_cast<double>(i) / frequency;
      const double tone = std::sin(2.0 * 3.14159265 * (kick ? 70.0 + 150.0 * std::exp(-t / 0.01) : 5000.0) * t);
      mono[start + i] += static_cast<float>((kick ? 0.6 : 0.08) * std::exp(-t / 0.03) * (0.7 * tone + 0.3 * noise(rng)));
    }
  }
  std::vector<float> out(frames * channels);
  for (size_t f = 0; f < frames; ++f) {
    // Gains fall by 0.05 a channel: 1.0, 0.95, 0.9.
    for (int c = 0; c < channels; ++c) out[f * channels + c] = mono[f] * (1.0f - 0.05f * static_cast<float>(c));
  }
  return out;
}

struct ShapeCase {
  const char* label;
  int frequency;
  int channels;
};

const ShapeCase kShapes[] = {
    {"stereo 44.1 kHz", 44100, 2},  // mixed and halved in one pass
    {"mono 48 kHz", 48000, 1},      {"three channels 96 kHz", 96000, 3},
    {"stereo 22.05 kHz", 22050, 2},  // not thinned
};

// Fed in chunks of any size, the mono mix and the envelope are the ones the whole signal
// gives, to the last bit.
TEST(BeatTrackerStream, ChunkedMixAndEnvelopeEqualTheWholeOnes) {
  for (const ShapeCase& c : kShapes) {
    SCOPED_TRACE(c.label);
    // Long enough for the envelope to be taken in several batches of hops.
    const std::vector<float> song = Song(118.0, 45.0, c.frequency, c.channels);
    const tovo::MonoMix whole = tovo::MonoMix::Mix(song, c.channels, c.frequency);
    tovo::MonoMixStream stream(c.channels, c.frequency);
    EXPECT_EQ(stream.frequency(), whole.frequency);
    std::vector<float> mono;
    const size_t frames = song.size() / c.channels;
    // Chunk sizes run 1, 4, 13, 40 and so on, at most 20011 frames; the + 1 keeps a step from
    // being 0, which would never end the loop. The position advances by the old step before the
    // new one is computed.
    for (size_t at = 0, step = 1; at < frames; at += step, step = step * 3 % 20011 + 1) {
      const size_t n = std::min(step, frames - at);
      stream.Feed(std::span<const float>(song).subspan(at * c.channels, n * c.channels), mono);
    }
    // Fatal, because the envelope comparison below feeds on this mix.
    ASSERT_EQ(mono, whole.samples);

    const tovo::OnsetEnvelope reference = tovo::OnsetEnvelope::Compute(whole.samples, whole.frequency, 3);
    // The last argument differs from the one above, 2 against 3, and the results must still agree.
    tovo::OnsetEnvelope::Builder builder(whole.frequency, 2);
    for (size_t at = 0, step = 7; at < mono.size(); at += step, step = step * 5 % 300007 + 1) {
      builder.Feed(std::span<const float>(mono).subspan(at, std::min(step, mono.size() - at)));
    }
    const tovo::OnsetEnvelope built = builder.Finish();
    EXPECT_EQ(built.strength, reference.strength);
    EXPECT_EQ(built.bass, reference.bass);
    EXPECT_EQ(built.full, reference.full);
    EXPECT_EQ(built.firstSound, reference.firstSound);
    EXPECT_EQ(built.lastSound, reference.lastSound);
    EXPECT_EQ(built.hop, reference.hop);
  }
}

TEST(BeatTrackerStream, ASongFileReadInChunksHasTheBeatsOfTheSongInMemory) {
  for (const ShapeCase& c : kShapes) {
    SCOPED_TRACE(c.label);
    const std::vector<float> song = Song(126.0, 12.0, c.frequency, c.channels);
    // Process id and rate keep concurrent runs and the shapes from sharing a file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("beats-" + std::to_string(::getpid()) + "-" + std::to_string(c.frequency) + ".wav");
    testsupport::WriteFloatWav(path, song, c.channels, c.frequency);
    const BeatTrack inMemory = BeatTracker::Track(song, c.channels, c.frequency);
    // About 25 beats fit in 12 s at 126 bpm; this rules out two empty results passing as equal.
    EXPECT_GT(inMemory.beats.size(), 16u);
    // Decoded beside the analysis on a thread of its own, and on this one alone.
    for (const int threads : {0, 1}) {
      BeatTracker::threadCount = threads;
      std::string why;
      const std::optional<BeatTrack> fromFile = BeatTracker::TrackFile(path, why);
      // The count is static, so it is reset before the assertion, which may leave the test early.
      BeatTracker::threadCount = 0;
      ASSERT_TRUE(fromFile) << why;
      EXPECT_EQ(fromFile->beats, inMemory.beats) << threads << " threads";
      EXPECT_EQ(fromFile->confidence, inMemory.confidence);
      EXPECT_EQ(fromFile->bpm, inMemory.bpm);
    }
    std::filesystem::remove(path);
  }
  std::string why;
  // A file that can't be opened yields no track and a reason in the string.
  EXPECT_FALSE(BeatTracker::TrackFile("/nonexistent/song.ogg", why));
  EXPECT_NE(why.find("no such file"), std::string::npos) << why;
}

}  // namespace
