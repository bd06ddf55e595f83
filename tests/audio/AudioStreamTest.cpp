/*
 * Checks that a song streamed from disk gives the same frames as the same song decoded whole or
 * held in memory. Most tests build noise-and-tone samples, encode them in memory with libsndfile,
 * write the bytes to a temporary file and open that. The first half drives the stream decoder
 * directly, reading, seeking, refusing bad input and getting past damage. The second half plays a
 * streamed clip through a mixer source, in two tests beside a reference mixer that receives the
 * same calls. Decoder limits and thread counts are set through static calls, so the tests that
 * change them set them to 0 again.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "EncodedAudio.h"
#include "LogCapture.h"
#include "MixTestUtil.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioLoadJob.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioStream.h"
#include "platform/audio/AudioStreamDecoder.h"

namespace {

namespace fs = std::filesystem;
using audiotest::Encode;
using audiotest::MixFrames;

constexpr int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;

// A few seconds of something like music, below the limiter's knee so mixes compare exactly.
std::vector<float> Music(double seconds, int channels, int frequency) {
  // The fixed seed makes two calls with the same arguments return the same samples.
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> noise(-0.1f, 0.1f);
  const auto frames = static_cast<size_t>(seconds * frequency);
  std::vector<float> out(frames * channels);
  for (size_t i = 0; i < frames; ++i) {
    // The tone peaks at 0.3 and the noise adds at most 0.1, so no sample goes beyond 0.4. The slow
    // sine swells and fades the tone, which makes different places in the song differ. Noise is
    // drawn per channel, so swapped channels would show as well.
    const float tone = 0.3f * std::sin(static_cast<float>(i) * 0.031f) * std::sin(static_cast<float>(i) * 0.0002f);
    for (int c = 0; c < channels; ++c) out[i * channels + c] = tone + noise(rng);
  }
  return out;
}

class TempFile {
 public:
  // The process id keeps test processes running side by side apart, and the counter keeps files
  // within one process apart, so two live instances never share a path.
  explicit TempFile(const std::vector<uint8_t>& bytes, const std::string& name = "song.bin")
      : path_(fs::temp_directory_path() / (std::to_string(::getpid()) + "-" + std::to_string(counter_++) + name)) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before anyone opens it.
    std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                  static_cast<std::streamsize>(bytes.size()));
  }
  ~TempFile() {
    // With an error code, remove does not throw from the destructor; one test has already deleted
    // the file by then.
    std::error_code ec;
    fs::remove(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

// Reports a failed open but still returns null, because a gtest ASSERT cannot be used in a
// function that returns a value. Callers have to check the pointer before using it.
std::unique_ptr<engine::AudioStreamDecoder> OpenStream(const fs::path& path) {
  engine::DecodeStatus status{};
  std::string why;
  auto decoder = engine::AudioStreamDecoder::Open(path, status, why);
  EXPECT_NE(decoder, nullptr) << why;
  return decoder;
}

std::vector<float> ReadAll(engine::AudioStreamDecoder& d) {
  std::vector<float> all;
  std::vector<float> chunk(1000 * static_cast<size_t>(d.channels()));  // an odd size on purpose
  // Read counts in frames while the vector holds interleaved samples, hence the factor of
  // channels. A last, shorter chunk adds only the frames it really delivered, and a result of 0 or
  // below ends the loop.
  for (int64_t n; (n = d.Read(chunk.data(), 1000)) > 0;) all.insert(all.end(), chunk.begin(), chunk.begin() + n * d.channels());
  return all;
}

// Largest difference between two sample runs over their common length. A shorter run is not
// noticed here, and two empty ones give 0, so length has to be checked separately. The seek test
// relies on this: it compares 4096 frames with everything left in the clip.
float WorstGap(std::span<const float> a, std::span<const float> b) {
  float worst = 0.0f;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
  return worst;
}

// One encoding to test. The label becomes part of the gtest name, so it may hold only letters,
// digits and underscores.
struct FormatCase {
  const char* label;
  int format;
  int frequency;
  int channels;
};

class StreamFormat : public testing::TestWithParam<FormatCase> {};

// The stream reads, in chunks and after seeks, what the whole-song decode gives.
TEST_P(StreamFormat, ReadsAndSeeksToWhatTheWholeDecodeGives) {
  const FormatCase& c = GetParam();
  const auto bytes = Encode(Music(6.0, c.channels, c.frequency), c.channels, c.frequency, c.format);
  ASSERT_FALSE(bytes.empty());
  const TempFile file(bytes);
  // The yardstick is the whole decode of the same bytes, not the samples from Music, so what a
  // lossy codec changes does not count as an error.
  const auto whole = engine::AudioDecoder::Read(bytes.data(), bytes.size(), "whole");
  ASSERT_NE(whole.clip, nullptr) << whole.reason;
  auto stream = OpenStream(file.path());
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->channels(), c.channels);
  EXPECT_EQ(stream->frequency(), c.frequency);
  EXPECT_EQ(stream->frames(), whole.clip->frames());

  const std::vector<float> all = ReadAll(*stream);
  EXPECT_EQ(static_cast<int64_t>(all.size()), whole.clip->frames() * c.channels);
  EXPECT_LT(WorstGap(all, whole.clip->data()), 1e-4f);

  // The stream stands at its end here, so the first seek is a rewind. At 44100 Hz the next goes
  // forward to frame 132317 and the last back to frame 6300, neither a round position. In six
  // seconds of song each leaves more than the 4096 frames read below.
  for (const int64_t at : {int64_t{0}, int64_t{c.frequency} * 3 + 17, int64_t{c.frequency} / 7}) {
    SCOPED_TRACE(at);
    ASSERT_TRUE(stream->Seek(at));
    std::vector<float> got(4096 * static_cast<size_t>(c.channels));
    ASSERT_EQ(stream->Read(got.data(), 4096), 4096);
    EXPECT_LT(WorstGap(got, whole.clip->data().subspan(static_cast<size_t>(at) * c.channels)), 1e-4f);
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, StreamFormat,
                         testing::Values(FormatCase{"wav16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2},
                                         FormatCase{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 2},
                                         FormatCase{"vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2},
                                         FormatCase{"mp3", kMp3, 44100, 2},
                                         FormatCase{"mono_mp3", kMp3, 22050, 1}),
                         [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.label); });

// A file that must not open. An empty reason means the wording is left open and only some text is
// required.
struct RefusedCase {
  const char* label;
  std::vector<uint8_t> bytes;
  engine::DecodeStatus status;
  const char* reason;
};

TEST(AudioStreamDecoder, RefusesWhatIsNoSongWithItsReason) {
  std::vector<uint8_t> garbage(300000);
  std::mt19937 rng(5);
  for (uint8_t& b : garbage) b = static_cast<uint8_t>(rng());
  std::vector<uint8_t> fakeMp3 = garbage;
  // Lays an ID3v2 header over the first ten bytes: the mark, version 3.0, no flags and, in bytes 6
  // to 9, a tag size of zero. The file thus announces itself as an MP3, yet only random bytes
  // follow.
  fakeMp3[0] = 'I', fakeMp3[1] = 'D', fakeMp3[2] = '3', fakeMp3[3] = 3, fakeMp3[4] = 0, fakeMp3[5] = 0;
  std::fill(fakeMp3.begin() + 6, fakeMp3.begin() + 10, 0);
  const std::vector<RefusedCase> cases = {
      {"empty", {}, engine::DecodeStatus::NoData, "no data"},
      {"garbage", garbage, engine::DecodeStatus::NotAudio, ""},
      {"mp3 tag over garbage", fakeMp3, engine::DecodeStatus::NotAudio, ""},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.label);
    const TempFile file(c.bytes);
    engine::DecodeStatus status{};
    std::string why;
    EXPECT_EQ(engine::AudioStreamDecoder::Open(file.path(), status, why), nullptr);
    EXPECT_EQ(status, c.status);
    EXPECT_FALSE(why.empty());
    if (*c.reason) {
      EXPECT_EQ(why, c.reason);
    }
  }
  engine::DecodeStatus status{};
  std::string why;
  EXPECT_EQ(engine::AudioStreamDecoder::Open("/nonexistent/song.mp3", status, why), nullptr);
  EXPECT_EQ(status, engine::DecodeStatus::Unreadable);
  EXPECT_EQ(engine::AudioStreamDecoder::Open(fs::temp_directory_path(), status, why), nullptr);
  EXPECT_EQ(status, engine::DecodeStatus::Unreadable);
}

TEST(AudioStreamDecoder, ASongPastTheDurationCapIsRefused) {
  const auto bytes = Encode(Music(3.0, 1, 22050), 1, 22050, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const TempFile file(bytes);
  // The song lasts 3 seconds, one more than the cap. The cap is set for the whole process, so it
  // is changed back right after the open, before anything is checked.
  engine::AudioDecoder::SetMaxSeconds(2.0);
  engine::DecodeStatus status{};
  std::string why;
  const auto refused = engine::AudioStreamDecoder::Open(file.path(), status, why);
  engine::AudioDecoder::SetMaxSeconds(0);
  EXPECT_EQ(refused, nullptr);
  EXPECT_EQ(status, engine::DecodeStatus::TooLong);
  EXPECT_NE(why.find("longer than"), std::string::npos) << why;
}

// 300 KB of garbage in the middle of an MP3: both readable halves play, in both the
// streamed and the whole-song decode.
TEST(AudioStreamDecoder, AnMp3DamagedInTheMiddlePlaysItsReadableParts) {
  const auto bytes = Encode(Music(30.0, 2, 44100), 2, 44100, kMp3);
  ASSERT_FALSE(bytes.empty());
  // The cut falls at half the byte count, wherever that lies within an MP3 frame, so a frame may
  // be torn at each edge of the garbage.
  std::vector<uint8_t> damaged(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
  std::mt19937 rng(9);
  for (int i = 0; i < 300 * 1024; ++i) damaged.push_back(static_cast<uint8_t>(rng()));
  damaged.insert(damaged.end(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2), bytes.end());
  const TempFile file(damaged);

  auto stream = OpenStream(file.path());
  ASSERT_NE(stream, nullptr);
  const std::vector<float> all = ReadAll(*stream);
  const double seconds = static_cast<double>(all.size()) / 2 / 44100;
  // The two halves add up to 30 seconds. The range leaves room for frames lost at the seams but
  // not for losing a half.
  EXPECT_GT(seconds, 28.0);
  EXPECT_LT(seconds, 31.0);
  // What only looks like frames inside the garbage is neither played nor counted in the
  // length: the length is what plays.
  EXPECT_EQ(stream->frames(), static_cast<int64_t>(all.size() / 2));

  // Runs the whole decode on one thread and on several, since damage must not cost a half in
  // either case.
  for (const int threads : {1, 3}) {
    engine::AudioDecoder::SetThreads(threads);
    const auto whole = engine::AudioDecoder::Read(damaged.data(), damaged.size(), "damaged");
    engine::AudioDecoder::SetThreads(0);
    ASSERT_NE(whole.clip, nullptr) << whole.reason;
    EXPECT_GT(whole.clip->length(), 28.0) << threads << " threads";
  }
}

// --- playing a streamed clip ---------------------------------------------------------

class StreamedSource : public testing::Test {
 protected:
  // Prepares the same samples twice, as a clip in memory and as a clip streamed from a file. The
  // mixer is told to wait for streamed frames, so results do not depend on how fast the decoder
  // runs.
  void SetUp() override {
    mixer.SetWaitForStreams(true);
    samples = Music(5.0, 2, 44100);
    // Float WAV stores the samples unchanged, which lets the tests below compare mixes for
    // equality instead of within a tolerance.
    bytes = Encode(samples, 2, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    file = std::make_unique<TempFile>(bytes);
    memoryClip = audiotest::ClipOf(samples, 2, 44100);
    job = engine::AudioLoadJob::StreamFile(file->path(), "song");
    while (!job->isDone()) std::this_thread::yield();
    streamedClip = job->result().clip;
    ASSERT_NE(streamedClip, nullptr) << job->result().reason;
  }

  // Declared before the source that refers to it, so it is built first and destroyed after it.
  engine::AudioMixer mixer{48000};
  engine::AudioSource streamed{mixer};
  std::vector<float> samples;
  std::vector<uint8_t> bytes;
  std::unique_ptr<TempFile> file;
  std::shared_ptr<engine::AudioClip> memoryClip, streamedClip;
  std::shared_ptr<engine::AudioLoadJob> job;
};

TEST_F(StreamedSource, TheLoadJobHandsOverAClipWithoutSamples) {
  EXPECT_TRUE(streamedClip->streamed());
  EXPECT_TRUE(streamedClip->data().empty());
  EXPECT_EQ(streamedClip->frames(), memoryClip->frames());
  EXPECT_EQ(streamedClip->streamPath(), file->path());
}

// Resampled, moved and played to its end, a streamed song sounds exactly as the same song
// held in memory.
TEST_F(StreamedSource, SoundsAsTheSameSongInMemoryThroughSeeksAndPitch) {
  engine::AudioMixer reference(48000);
  engine::AudioSource inMemory(reference);
  inMemory.SetClip(memoryClip);
  streamed.SetClip(streamedClip);
  struct Step {
    double seek;  // < 0: leave the position
    float pitch;
    int frames;
  };
  // The steps run on from one another. The last has 0.4 s of song left and mixes 40000 frames,
  // about 0.83 s at 48000 Hz, so the song ends inside it.
  const Step steps[] = {{0.0, 1.0f, 20000}, {-1, 1.7f, 30000}, {3.2, 0.6f, 10000}, {1.0, 16.0f, 2000},
                        {4.6, 1.1f, 40000}};
  for (const Step& s : steps) {
    for (engine::AudioSource* source : {&inMemory, &streamed}) {
      if (s.seek >= 0) source->SetTime(s.seek);
      source->SetPitch(s.pitch);
      if (!source->isPlaying()) source->Play();
    }
    const auto want = MixFrames(reference, s.frames);
    const auto got = MixFrames(mixer, s.frames);
    // Stops at the first difference, because every later step starts from the state this one left.
    ASSERT_EQ(got, want) << "seek " << s.seek << " pitch " << s.pitch;
    EXPECT_EQ(streamed.time(), inMemory.time());
    EXPECT_EQ(streamed.isPlaying(), inMemory.isPlaying());
  }
  EXPECT_FALSE(streamed.isPlaying());  // both ran out at the song's end
}

TEST_F(StreamedSource, ALoopingStreamGoesOnFromTheStartAndItsTimeWraps) {
  streamed.SetClip(streamedClip);
  streamed.SetLoop(true);
  streamed.SetTime(4.5);
  streamed.Play();
  const auto out = MixFrames(mixer, 48000);  // one second: half of it after the wrap
  EXPECT_TRUE(streamed.isPlaying());
  EXPECT_NEAR(streamed.time(), 0.5, 0.01);
  float tail = 0.0f;
  // The wrap comes after 0.5 s, at frame 24000 of the output. Index 96000 / 2 + 4800 = 52800 is
  // frame 26400, so the search starts 50 ms into the second pass and cannot pick up the end of the
  // first.
  for (size_t i = out.size() / 2 + 4800; i < out.size(); ++i) tail = std::max(tail, std::fabs(out[i]));
  EXPECT_GT(tail, 0.1f);  // the song's start, not silence
}

// The game restarts the song on the other of its two sources at every loop of a level.
TEST_F(StreamedSource, TwoSourcesOfOneSongTakeTurnsFromItsStart) {
  engine::AudioSource other(mixer);
  streamed.SetClip(streamedClip);
  other.SetClip(streamedClip);
  engine::AudioMixer reference(48000);
  engine::AudioSource inMemory(reference);
  inMemory.SetClip(memoryClip);
  for (int turn = 0; turn < 3; ++turn) {
    engine::AudioSource& now = turn % 2 == 0 ? streamed : other;
    engine::AudioSource& before = turn % 2 == 0 ? other : streamed;
    // Only one of the two sources may sound at a time, or the mix could not equal that of the
    // single source in memory.
    before.Stop();
    now.SetTime(0.0);
    now.SetPitch(1.0f + 0.1f * static_cast<float>(turn));
    now.Play();
    // The reference gets no SetTime, so from the second turn on the mixes match only if Stop takes
    // it back to the start.
    inMemory.Stop();
    inMemory.SetPitch(now.pitch());
    inMemory.Play();
    ASSERT_EQ(MixFrames(mixer, 30000), MixFrames(reference, 30000)) << "turn " << turn;
  }
}

TEST_F(StreamedSource, ASongWhoseFileIsGoneStopsInsteadOfHangingAndSaysSo) {
  audiotest::LogCapture log;
  // The clip was loaded while the file existed, so the failure can only come up once the source
  // starts to play.
  fs::remove(file->path());
  streamed.SetClip(streamedClip);
  streamed.Play();
  const auto out = MixFrames(mixer, 4800);
  EXPECT_FALSE(streamed.isPlaying());
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
  EXPECT_TRUE(log.Contains("AudioStream: cannot play \"song\": no such file")) << (log.lines.empty() ? "" : log.lines[0]);
}

// On a sound card the mix never waits: frames not decoded yet are silence, and the
// position holds until they come, so the song's time is what was heard.
TEST_F(StreamedSource, WithoutWaitingTheSourceHoldsItsPlaceUntilFramesCome) {
  mixer.SetWaitForStreams(false);
  streamed.SetClip(streamedClip);
  streamed.SetTime(2.0);
  streamed.Play();
  double last = streamed.time();
  // Each round mixes 10 ms, so half a second takes at least 50 rounds that find frames ready. The
  // rest are spare for rounds in which the position holds, and the limit ends the test if the
  // frames never come.
  for (int i = 0; i < 2000 && streamed.time() < 2.5; ++i) {
    MixFrames(mixer, 480);
    EXPECT_GE(streamed.time(), last);
    last = streamed.time();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  EXPECT_GE(streamed.time(), 2.5);
}

}  // namespace
