/*
 * Checks how a clip becomes a tempo: its samples are cut into blocks, each block becomes a volume
 * relative to the loudest, and rises in volume are scored against the candidate tempos. AnalyzeBpm
 * runs the whole path, while CreateVolumeArray and SearchBpm are also called alone with small
 * inputs. The scores stay in a static table that the next scan overwrites, so a test that compares
 * two scans copies the table in between. The later tests hold the block sums, the threaded search
 * and the streamed clip to exactly the same numbers as their plain counterparts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/FloatWav.h"
#include "data/TempoScanner.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioLoadJob.h"
#include "platform/engine/Log.h"

namespace {

using tovo::TempoScanner;

class TempoScannerTest : public testing::Test {
 protected:
  // The sink holds this fixture's address, so TearDown must remove it before the fixture and its
  // lines are gone.
  void SetUp() override {
    engine::Log::SetSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  void TearDown() override {
    engine::Log::SetSink({});
    // The thread count is static and would carry over from the parallel test into later ones.
    TempoScanner::threadCount = 0;
  }

  bool Logged(std::string_view text) const {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  }

  // The table starts at MIN_BPM, and the index is not checked, so bpm must be one of the
  // candidates.
  static float Match(int bpm) {
    return TempoScanner::bpmMatchDatas[bpm - TempoScanner::MIN_BPM].match;
  }
  static float BestMatch() {
    float best = 0.0f;
    for (const auto& e : TempoScanner::bpmMatchDatas) best = std::max(best, e.match);
    return best;
  }

  std::vector<std::string> lines;
};

std::shared_ptr<engine::AudioClip> Clip(std::vector<float> samples, int channels, int frequency) {
  return engine::AudioClip::FromSamples("song", std::move(samples), channels, frequency);
}

// `seconds` of near silence with a 10 ms click every `period` seconds.
std::shared_ptr<engine::AudioClip> ClickTrack(double period, double seconds, int channels,
                                              int frequency) {
  const size_t frames = static_cast<size_t>(seconds * frequency);
  // The background of 0.01 lies under the 0.1 loudness floor, so blocks without a click count as
  // silent.
  std::vector<float> s(frames * channels, 0.01f);
  // The period must round to at least one frame, or the loop below would not advance.
  const size_t step = static_cast<size_t>(std::llround(period * frequency));
  const size_t click = static_cast<size_t>(frequency / 100);
  for (size_t at = 0; at < frames; at += step) {
    for (size_t f = at; f < std::min(frames, at + click); ++f) {
      for (int c = 0; c < channels; ++c) s[f * channels + c] = 0.5f;
    }
  }
  return Clip(std::move(s), channels, frequency);
}

TEST_F(TempoScannerTest, BlockSizeFollowsRateAndChannels) {
  struct Case {
    int frequency;
    int channels;
    int size;
  };
  // Each expected size is rate times channels over 40, rounded down: 44100 * 2 / 40 = 2205, and
  // 22050 / 40 = 551.25 gives 551.
  for (const Case& c :
       {Case{44100, 2, 2205}, Case{44100, 1, 1102}, Case{48000, 2, 2400}, Case{22050, 1, 551}}) {
    EXPECT_EQ(TempoScanner::SplitSampleSize(c.frequency, c.channels), c.size)
        << c.frequency << " Hz, " << c.channels << " channels";
  }
}

TEST_F(TempoScannerTest, NoClipGivesMinusOneAndClearsTheScores) {
  // A real scan first fills the table, so the zeros below show that it was cleared and not merely
  // untouched.
  ASSERT_GT(TempoScanner::AnalyzeBpm(ClickTrack(0.5, 3.0, 1, 44100)), 0);
  lines.clear();
  EXPECT_EQ(TempoScanner::AnalyzeBpm(nullptr), -1);
  EXPECT_TRUE(lines.empty());
  for (int k = 0; k < TempoScanner::kCandidates; ++k) {
    EXPECT_EQ(TempoScanner::bpmMatchDatas[k].bpm, 60 + k);
    EXPECT_EQ(TempoScanner::bpmMatchDatas[k].match, 0.0f);
  }
}

TEST_F(TempoScannerTest, NothingToHearGivesTheLowestTempo) {
  struct Case {
    const char* label;
    std::vector<float> samples;
    int channels;
    const char* maxVolumeLine;
  };
  // A sine of height 0.05 can never reach an rms of 0.1, so all its blocks become 0.
  std::vector<float> quiet(44100 * 2);
  for (size_t i = 0; i < quiet.size(); ++i) quiet[i] = 0.05f * std::sin(0.05f * i);
  const Case cases[] = {
      {"silence", std::vector<float>(44100 * 2, 0.0f), 2, "maxVolume: 0"},
      {"below the loudness floor", quiet, 2, "maxVolume: 0"},
      {"a single block", std::vector<float>(1102, 0.5f), 1, "maxVolume: 0.5"},
  };
  for (const Case& c : cases) {
    lines.clear();
    // The single block is loud, but there is no second block to rise from the first. With all
    // scores at 0 the tie goes to the lowest tempo, 60.
    EXPECT_EQ(TempoScanner::AnalyzeBpm(Clip(c.samples, c.channels, 44100)), 60) << c.label;
    EXPECT_TRUE(Logged(c.maxVolumeLine)) << c.label;
    EXPECT_TRUE(Logged("Matched BPM : 60")) << c.label;
    EXPECT_EQ(BestMatch(), 0.0f) << c.label;
  }
}

TEST_F(TempoScannerTest, AClipWithoutSamplesFailsWithALogLine) {
  // A clip with no samples returns 0, which keeps it apart from the -1 for no clip at all.
  EXPECT_EQ(TempoScanner::AnalyzeBpm(engine::AudioClip::Create("empty", 0, 2, 44100)), 0);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("TempoScanner -> AnalyzeBpm -> throw exception: ", 0), 0u) << lines[0];
}

// The block rate is the sample rate over the block size (20 for 44.1 kHz stereo,
// about 40 for mono), so the same half-second clicks score differently.
TEST_F(TempoScannerTest, ScoresFollowBlockCountsNotSeconds) {
  // In stereo, half a second is 44100 samples, or 20 blocks of 2205. The search counts 20 blocks
  // as one second, so the clicks look like 60 bpm, and multiples of 60 fit them as well.
  const int stereo = TempoScanner::AnalyzeBpm(ClickTrack(0.5, 10.0, 2, 44100));
  EXPECT_EQ(stereo % 60, 0) << stereo;
  EXPECT_GT(Match(60), 0.99f * BestMatch());

  // In mono, half a second is 22050 samples, about 20 blocks of 1102, but now about 40 blocks make
  // a second. The clicks come out at their true 120.
  const int mono = TempoScanner::AnalyzeBpm(ClickTrack(0.5, 10.0, 1, 44100));
  EXPECT_EQ(mono, 120);
  EXPECT_LT(Match(60), 0.1f * BestMatch());
  EXPECT_TRUE(Logged("Matched BPM : 120"));
}

TEST_F(TempoScannerTest, EqualScoresGoToTheLowerTempo) {
  // One rise, at the first block: every tempo sees it at phase 0.
  const std::vector<float> volumes{0.0f, 1.0f};
  EXPECT_EQ(TempoScanner::SearchBpm(volumes, 44100, 2205), 60);
  for (const auto& e : TempoScanner::bpmMatchDatas) ASSERT_EQ(e.match, 1.0f) << e.bpm;

  // Volumes that only fall contain no rise, so every score is 0 and the lowest tempo wins again.
  EXPECT_EQ(TempoScanner::SearchBpm(std::vector<float>{1.0f, 0.5f, 0.0f}, 44100, 2205), 60);
  EXPECT_EQ(BestMatch(), 0.0f);
}

TEST_F(TempoScannerTest, OutOfRangeValuesAreSkippedButFillTheirBlock) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Block 0 holds two good values; block 2 is short and still divided by the full size.
  const std::vector<float> samples{0.5f, 0.5f,  2.0f,  nan,   0.5f,  0.5f, 0.5f,
                                   0.5f, 0.09f, 0.09f, 0.09f, 0.09f, 0.5f};
  const auto v = TempoScanner::CreateVolumeArray(samples, 44100, 2, 4);
  // Thirteen values in blocks of four round up to four blocks.
  ASSERT_EQ(v.size(), 4u);
  // The 2.0 and the NaN add nothing to the sum but still count in the divisor: sqrt(0.5 / 4) is
  // about 0.354, and over the loudest block's 0.5 about 0.707.
  EXPECT_EQ(v[0], std::sqrt(0.5f / 4.0f) / 0.5f);
  EXPECT_EQ(v[1], 1.0f);
  EXPECT_EQ(v[2], 0.0f);  // rms 0.09 is under the floor
  // The last block holds one value: sqrt(0.25 / 4) = 0.25, which is half of the loudest.
  EXPECT_EQ(v[3], std::sqrt(0.25f / 4.0f) / 0.5f);
  EXPECT_TRUE(Logged("maxVolume: 0.5"));

  std::string why;
  EXPECT_TRUE(TempoScanner::CreateVolumeArray({}, 44100, 2, 2205, &why).empty());
  EXPECT_FALSE(why.empty());
  EXPECT_TRUE(TempoScanner::CreateVolumeArray(samples, 44100, 2, 0, &why).empty());
}

// The block sums as written out plainly, one block after the other.
std::vector<float> PlainVolumes(const std::vector<float>& samples, size_t size) {
  std::vector<float> v;
  for (size_t start = 0; start < samples.size(); start += size) {
    float sum = 0.0f;
    for (size_t i = start; i < std::min(samples.size(), start + size); ++i) {
      // A NaN fails this comparison too, so it is left out along with values beyond 1.
      if (std::fabs(samples[i]) <= 1.0f) sum += samples[i] * samples[i];
    }
    const float rms = std::sqrt(sum / static_cast<float>(size));
    v.push_back(rms >= 0.1 ? rms : 0.0f);
  }
  // The samples must not be empty, since the largest element of an empty list cannot be read.
  const float top = *std::max_element(v.begin(), v.end());
  for (float& x : v) x /= top;
  return v;
}

TEST_F(TempoScannerTest, VolumesAreTheBlockSumsInOrderToTheBit) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> value(-1.2f, 1.2f);
  // The counts cover whole blocks, a last block of 1000 samples, a short clip, and less than one
  // block.
  for (size_t count : {2205u * 8, 2205u * 37 + 1000, 2205u * 3, 10u}) {
    std::vector<float> samples(count);
    // Every third run of 5000 samples is scaled to at most 0.06, under the floor. The other runs
    // reach 1.2, so some of their values are out of range and skipped.
    for (size_t i = 0; i < count; ++i) samples[i] = value(rng) * (i / 5000 % 3 == 0 ? 0.05f : 1.0f);
    const auto v = TempoScanner::CreateVolumeArray(samples, 44100, 2, 2205);
    const auto plain = PlainVolumes(samples, 2205);
    ASSERT_EQ(v.size(), plain.size());
    // Bits are compared and not values: ten quiet samples make PlainVolumes divide 0 by 0, and a
    // NaN never equals itself under ==.
    EXPECT_EQ(std::memcmp(v.data(), plain.data(), v.size() * sizeof(float)), 0) << count;
  }
}

TEST_F(TempoScannerTest, ParallelScoringMatchesSerialToTheBit) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  std::vector<float> bursts(44100 * 12);
  for (size_t i = 0; i < bursts.size(); ++i) {
    const float envelope = (i / 3000) % 7 < 2 ? 0.8f : 0.1f;
    bursts[i] = envelope * noise(rng);
  }
  // And a 48 kHz stereo track with a beat and a melody line over it.
  std::vector<float> song(48000 * 2 * 10);
  for (size_t f = 0; f < song.size() / 2; ++f) {
    // 28800 frames at 48 kHz make a beat every 0.6 s, loud for 50 ms.
    const float beat = f % 28800 < 2400 ? 0.6f : 0.05f;
    const float tone = 0.3f * std::sin(0.001f * static_cast<float>(f) * (1.0f + (f / 12000) % 5));
    song[2 * f] = beat * noise(rng) + tone;
    song[2 * f + 1] = beat * noise(rng) - tone;
  }
  for (const auto& clip : {Clip(bursts, 1, 44100), Clip(song, 2, 48000)}) {
    const int size = TempoScanner::SplitSampleSize(clip->frequency(), clip->channels());
    const auto volumes =
        TempoScanner::CreateVolumeArray(clip->data(), clip->frequency(), clip->channels(), size);

    const int serial = TempoScanner::SearchBpm(volumes, clip->frequency(), size, false);
    // This must be a copy, because each threaded search below writes the same static table.
    const auto serialTable = TempoScanner::bpmMatchDatas;
    for (int threads : {2, 3, 16}) {
      TempoScanner::threadCount = threads;
      EXPECT_EQ(TempoScanner::SearchBpm(volumes, clip->frequency(), size, true), serial);
      EXPECT_EQ(
          std::memcmp(serialTable.data(), TempoScanner::bpmMatchDatas.data(), sizeof(serialTable)),
          0)
          << threads << " threads";
    }
    // Without this, two tables of zeros would pass as a match.
    EXPECT_GT(BestMatch(), 0.0f);
  }
}

}  // namespace

// A song played from its file is scanned a chunk at a time, to the same scores as the
// same song held in memory.
TEST_F(TempoScannerTest, AStreamedSongScoresAsTheSameSongInMemory) {
  // The process id in the name keeps test programs running side by side off each other's file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("tempo-" + std::to_string(::getpid()) + ".wav");
  const auto song = ClickTrack(0.6, 12.0, 2, 44100);
  testsupport::WriteFloatWav(path, song->data(), 2, 44100);
  // Both clips are read from the same file, so any difference in score comes from the chunked scan
  // and not from the samples.
  const auto inMemory = engine::AudioDecoder::DecodeFile(path);
  ASSERT_NE(inMemory, nullptr);
  const auto job = engine::AudioLoadJob::StreamFile(path, "song");
  while (!job->isDone()) std::this_thread::yield();
  const auto streamed = job->result().clip;
  ASSERT_NE(streamed, nullptr) << job->result().reason;
  // If the job had handed back a clip held in memory, the comparison below would prove nothing
  // about streaming.
  ASSERT_TRUE(streamed->streamed());

  const int fromMemory = TempoScanner::AnalyzeBpm(inMemory);
  const auto memoryScores = TempoScanner::bpmMatchDatas;
  EXPECT_EQ(TempoScanner::AnalyzeBpm(streamed), fromMemory);
  for (int k = 0; k < TempoScanner::kCandidates; ++k) {
    ASSERT_EQ(TempoScanner::bpmMatchDatas[k].match, memoryScores[k].match) << TempoScanner::bpmMatchDatas[k].bpm;
  }
  std::filesystem::remove(path);
}
