// Songs as the generator writes them: encoded, decoded again with the game's decoder and
// measured, so the beat ticks are checked against what a player hears.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../../tools/tovo-songgen/ContentWriter.h"
#include "../../tools/tovo-songgen/OggPages.h"
#include "content/ContentTestSupport.h"
#include "data/DemoSongs.h"
#include "platform/audio/AudioDecoder.h"

namespace {

using tovo::DemoSong;
using tovo::DemoSongs;

constexpr double kScale = contenttest::kShortScale;

struct MadeSong {
  std::vector<uint8_t> bytes;
  songgen::SongReport report;
  std::shared_ptr<engine::AudioClip> clip;
};

// Synthesis is the slow part, so each short song is made once for the whole program.
const MadeSong& Made(const std::string& code) {
  static std::mutex mutex;
  static std::map<std::string, MadeSong> made;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = made.find(code);
  if (it == made.end()) {
    MadeSong song;
    song.bytes = songgen::ContentWriter::MakeSong(*DemoSongs::Find(code), kScale, 0.5, song.report);
    song.clip = engine::AudioDecoder::Decode(song.bytes.data(), song.bytes.size(), code);
    it = made.emplace(code, std::move(song)).first;
  }
  return it->second;
}

std::vector<float> Mono(const engine::AudioClip& clip) {
  std::vector<float> mono(static_cast<size_t>(clip.frames()));
  const auto data = clip.data();
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (data[2 * i] + data[2 * i + 1]);
  return mono;
}

double Energy(const std::vector<float>& x, double fromMs, double toMs) {
  const auto from = std::max<int64_t>(0, std::llround(fromMs * DemoSongs::kSampleRate / 1000.0));
  const auto to = std::min<int64_t>(static_cast<int64_t>(x.size()),
                                    std::llround(toMs * DemoSongs::kSampleRate / 1000.0));
  double e = 0.0;
  for (int64_t i = from; i < to; ++i) e += static_cast<double>(x[static_cast<size_t>(i)]) * x[static_cast<size_t>(i)];
  return e;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// The sharp part of each hit (the kick's click, the snare's crack), where an onset can be
// timed to the millisecond; the kick's low body takes a cycle to show.
std::vector<float> Sharp(const std::vector<float>& x) {
  std::vector<float> out(x.size());
  const float coef = 1.0f - std::exp(-2.0f * 3.14159265f * 1500.0f / DemoSongs::kSampleRate);
  float low1 = 0.0f, low2 = 0.0f;
  for (size_t i = 0; i < x.size(); ++i) {
    low1 += coef * (x[i] - low1);
    low2 += coef * (low1 - low2);
    out[i] = x[i] - low2;
  }
  return out;
}

TEST(SongGeneratorTest, TheSameSongEncodesToTheSameBytes) {
  const DemoSong& song = *DemoSongs::Find("pixel-quest");
  songgen::SongReport again;
  const std::vector<uint8_t> second = songgen::ContentWriter::MakeSong(song, kScale, 0.5, again);
  const MadeSong& first = Made(song.code);
  ASSERT_TRUE(first.report.ok) << first.report.error;
  ASSERT_TRUE(again.ok) << again.error;
  ASSERT_GT(second.size(), 4u);
  EXPECT_EQ(std::string(second.begin(), second.begin() + 4), "OggS");
  EXPECT_TRUE(first.bytes == second) << "two runs differ: the generator is not deterministic";
}

TEST(SongGeneratorTest, OggSerialRewriteKeepsPagesValid) {
  std::vector<uint8_t> bytes = Made("pixel-quest").bytes;
  ASSERT_FALSE(bytes.empty());
  ASSERT_TRUE(songgen::OggPages::SetSerial(bytes, 0x01020304u));
  EXPECT_EQ(bytes[14], 0x04);
  EXPECT_EQ(bytes[17], 0x01);
  // The checksums were redone: the stream still decodes.
  EXPECT_NE(engine::AudioDecoder::Decode(bytes.data(), bytes.size(), "reserialised"), nullptr);

  std::vector<uint8_t> garbage = {'O', 'g', 'g', 'S', 0, 0};
  EXPECT_FALSE(songgen::OggPages::SetSerial(garbage, 1));
  std::vector<uint8_t> truncated(Made("pixel-quest").bytes.begin(),
                                 Made("pixel-quest").bytes.begin() + 100);
  EXPECT_FALSE(songgen::OggPages::SetSerial(truncated, 1));
}

class ShortSongTest : public ::testing::TestWithParam<const char*> {};

// One test per song, as each test runs in a process of its own and making the song is the
// slow part.
TEST_P(ShortSongTest, DecodesToItsLengthAtAPlayableLevelWithHitsOnTheBeatTicks) {
  const MadeSong& made = Made(GetParam());
  ASSERT_TRUE(made.report.ok) << made.report.error;
  ASSERT_NE(made.clip, nullptr);
  const DemoSong& song = *DemoSongs::Find(GetParam());
  EXPECT_EQ(made.clip->frequency(), DemoSongs::kSampleRate);
  EXPECT_EQ(made.clip->channels(), DemoSongs::kChannels);
  EXPECT_EQ(made.clip->frames(), DemoSongs::TotalFrames(song, kScale));
  EXPECT_LE(contenttest::Peak(*made.clip), 1.0f);
  const float rms = contenttest::Rms(*made.clip);
  EXPECT_GT(rms, 0.05f) << "too quiet to play to";
  EXPECT_LT(rms, 0.35f);

  const tovo::BeatData beats = DemoSongs::Beats(song, kScale);
  const std::vector<float> mono = Mono(*made.clip);
  const std::vector<float> sharp = Sharp(mono);
  const double beatMs = DemoSongs::BeatSeconds(song) * 1000.0;
  std::vector<double> rise, overMid, offsets;
  for (size_t k = 1; k + 1 < beats.list.size(); ++k) {
    const double t = static_cast<double>(beats.list[k] - beats.start);
    rise.push_back(Energy(mono, t, t + 15) / (Energy(mono, t - 20, t - 5) + 1e-9));
    overMid.push_back(Energy(mono, t, t + 40) /
                      (Energy(mono, t + beatMs / 2, t + beatMs / 2 + 40) + 1e-9));
    // Where, within 30 ms either side, the sharp band jumps the most.
    double best = -1.0, at = 0.0;
    for (double o = -30; o <= 30; o += 0.5) {
      const double jump = Energy(sharp, t + o, t + o + 3) - Energy(sharp, t + o - 3, t + o);
      if (jump > best) {
        best = jump;
        at = o;
      }
    }
    offsets.push_back(at);
  }
  ASSERT_FALSE(rise.empty());
  const auto risen = std::count_if(rise.begin(), rise.end(), [](double r) { return r >= 1.5; });
  EXPECT_GE(static_cast<double>(risen), 0.9 * static_cast<double>(rise.size()))
      << "the sound should jump on most beats";
  EXPECT_GE(Median(rise), 3.0);
  EXPECT_GE(Median(overMid), 1.3) << "beats should be louder than the points between them";
  // A decoder or encoder delay (an MP3 without its header runs about 25 ms late) shows here.
  EXPECT_GE(Median(offsets), -2.0);
  EXPECT_LE(Median(offsets), 3.0);
}

INSTANTIATE_TEST_SUITE_P(Styles, ShortSongTest,
                         ::testing::Values("pixel-quest", "velvet-pocket", "rooftop-riot"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                           return name;
                         });

}  // namespace
