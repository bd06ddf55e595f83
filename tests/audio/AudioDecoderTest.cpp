/*
 * Runs the audio decoder over streams encoded on the spot, from whole files in several formats to
 * cut, forged and random bytes, and checks the clip, the status and the reason that come back. The
 * same bytes are passed through several entry points (decode, read, check, file) which must agree
 * on the verdict. Background load jobs are tested on top of that, for progress, hand-over and
 * being dropped early. The duration cap and the thread count are settings shared by the whole
 * decoder, so the tests that change them set them again right after the reads.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "EncodedAudio.h"
#include "LogCapture.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioLoadJob.h"

namespace {

using audiotest::Encode;
using audiotest::LogCapture;
using audiotest::Sine;

// Root mean square over the samples of all channels together. The clip must not be empty, since
// the sum is divided by the sample count; adding up in double keeps small terms from being lost in
// a long clip.
double Rms(const engine::AudioClip& clip) {
  double sum = 0.0;
  for (float v : clip.data()) sum += static_cast<double>(v) * v;
  return std::sqrt(sum / static_cast<double>(clip.data().size()));
}

struct FormatCase {
  const char* label;
  int format;
  int frequency;
  int channels;
  // Allowed difference from the expected length, in frames. Zero demands the exact count, as for
  // the WAV, FLAC and Vorbis cases.
  int64_t frameSlack;  // encoders may pad a little
};

class DecodeFormat : public testing::TestWithParam<FormatCase> {};

// One second is encoded, so the expected frame count equals the sample rate, for mono and stereo
// alike: samples() counts per channel. The clip's name is the one passed in and says nothing about
// the format, which has to come from the bytes.
TEST_P(DecodeFormat, DecodesFromMemoryWhateverTheName) {
  const FormatCase& c = GetParam();
  const auto bytes =
      Encode(Sine(1.0, 440.0, c.channels, c.frequency), c.channels, c.frequency, c.format);
  ASSERT_FALSE(bytes.empty()) << "encoder for " << c.label;

  // Cached songs are all called *.mp3 whatever they hold.
  const auto clip = engine::AudioDecoder::Decode(bytes.data(), bytes.size(), "cached.mp3");
  ASSERT_NE(clip, nullptr) << c.label;
  EXPECT_EQ(clip->name(), "cached.mp3");
  EXPECT_EQ(clip->frequency(), c.frequency);
  EXPECT_EQ(clip->channels(), c.channels);
  EXPECT_NEAR(static_cast<double>(clip->samples()), c.frequency, c.frameSlack) << c.label;
  // The same slack in seconds: 1200 frames at 44100 Hz allow about 0.027 s for the MP3 case.
  EXPECT_NEAR(clip->length(), 1.0, static_cast<double>(c.frameSlack) / c.frequency);
  // A 0.5 sine has an RMS of 0.354; lossy codecs land close to it.
  EXPECT_NEAR(Rms(*clip), 0.3536, 0.03) << c.label;
}

// The labels become the last part of the test names, so each must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Formats, DecodeFormat,
    testing::Values(FormatCase{"wav16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 0},
                    FormatCase{"wavfloat", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 22050, 1, 0},
                    FormatCase{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 2, 0},
                    FormatCase{"vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 2, 0},
                    FormatCase{"opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 48000, 1, 1000},
                    FormatCase{"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, 1200}),
    [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.label); });

TEST(AudioDecoder, TruncatedMp3KeepsWhatCouldBeDecoded) {
  const auto whole =
      Encode(Sine(4.0, 440.0, 2, 44100), 2, 44100, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
  ASSERT_FALSE(whole.empty());
  const std::vector<uint8_t> half(whole.begin(), whole.begin() + whole.size() / 2);

  const auto clip = engine::AudioDecoder::Decode(half.data(), half.size(), "half");
  ASSERT_NE(clip, nullptr);
  // The header still promises four seconds; the clip holds the two or so that exist.
  EXPECT_NEAR(clip->length(), 1.9, 0.25);
  // The data must shrink to what was decoded, not stay at the promised size. A clip padded with
  // silence to four seconds would also fail the level check below, as its RMS would drop to about
  // 0.3536 * sqrt(1.9 / 4) = 0.24.
  EXPECT_EQ(clip->data().size(), static_cast<size_t>(clip->samples()) * 2);
  EXPECT_NEAR(Rms(*clip), 0.3536, 0.03);
}

// mpg123 inside libsndfile warns on stderr about every broken frame it skips.
class QuietStderr {
 public:
  // Points the process's stderr descriptor at /dev/null and keeps a duplicate of the old one. It
  // works on the descriptor because the messages come from a C library that knows nothing of C++
  // streams. While an object lives, everything the process writes to stderr is dropped, from other
  // threads too.
  QuietStderr() : saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    // Descriptor 2 now refers to /dev/null by itself, so this one is no longer needed.
    close(null);
  }
  ~QuietStderr() {
    // Restore first, then close: the duplicate is the only way back to the old stderr.
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  // A copy would share saved_ and close it a second time, perhaps after the number had been given
  // to another file.
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

struct BadCase {
  const char* label;
  // A std::string carries its length, so bytes of zero inside a case are kept. The WAV case needs
  // this and passes its length of 16 explicitly; without it the literal would end at the first
  // zero, after five bytes.
  std::string bytes;
};

TEST(AudioDecoder, RefusesWhatIsNotAudioWithALogLine) {
  const auto mp3 =
      Encode(Sine(0.5, 440.0, 1, 44100), 1, 44100, SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III);
  const auto flac = Encode(Sine(0.5, 440.0, 1, 44100), 1, 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  const BadCase cases[] = {
      {"empty", ""},
      {"html",
       "<!DOCTYPE html><html><head><title>404 Not Found</title></head>"
       "<body><h1>Not Found</h1></body></html>\n"},
      {"json", R"({"error":"quota exceeded"})"},
      {"wav header only", std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16)},
      {"mp3 first bytes", std::string(mp3.begin(), mp3.begin() + 10)},
      {"flac first bytes", std::string(flac.begin(), flac.begin() + 20)},
  };
  for (const BadCase& c : cases) {
    LogCapture log;
    // Declared inside the loop so that a reason left from an earlier case cannot pass for this
    // one's.
    std::string why;
    const auto clip = engine::AudioDecoder::Decode(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                                   c.bytes.size(), "song42", &why);
    EXPECT_EQ(clip, nullptr) << c.label;
    EXPECT_FALSE(why.empty()) << c.label;
    EXPECT_TRUE(log.Contains("AudioDecoder: cannot decode \"song42\"")) << c.label;
    // A download's check refuses it the same way, for the same reason.
    const auto* bytes = reinterpret_cast<const uint8_t*>(c.bytes.data());
    const engine::DecodeResult checked = engine::AudioDecoder::Check(bytes, c.bytes.size(), "song42");
    const engine::DecodeResult read = engine::AudioDecoder::Read(bytes, c.bytes.size(), "song42");
    // Only a refusal is demanded, not a certain status; what matters is that Check and Read name
    // the same one.
    EXPECT_NE(checked.status, engine::DecodeStatus::Ok) << c.label;
    EXPECT_EQ(checked.status, read.status) << c.label;
    EXPECT_EQ(checked.reason, read.reason) << c.label;
  }
}

TEST(AudioDecoder, SurvivesThousandsOfDamagedBuffers) {
  // A fixed seed gives the same 3000 buffers on each run, so a failure can be repeated.
  std::mt19937 rng(20240611);
  const auto wav = Encode(Sine(0.05, 440.0, 2, 44100), 2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const auto ogg = Encode(Sine(0.05, 440.0, 2, 44100), 2, 44100, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  // Starts that look like a known format, so that many buffers get past format detection and into
  // the parsers behind it. The last two are real headers taken from encoded audio; the empty one
  // leaves pure noise.
  const std::string prefixes[] = {"",
                                  "RIFF",
                                  "OggS",
                                  "fLaC",
                                  "ID3\x04",
                                  "\xFF\xFB\x90",
                                  std::string(wav.begin(), wav.begin() + 44),
                                  std::string(ogg.begin(), ogg.begin() + 60)};
  QuietStderr quiet;
  int decoded = 0;
  for (int i = 0; i < 3000; ++i) {
    // The prefixes take turns, 375 rounds each. Up to 2047 random bytes follow, and with no prefix
    // and no extra bytes the buffer can even be empty.
    std::string bytes = prefixes[i % std::size(prefixes)];
    const size_t extra = rng() % 2048;
    for (size_t k = 0; k < extra; ++k) bytes.push_back(static_cast<char>(rng() & 0xFF));
    const auto clip = engine::AudioDecoder::Decode(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                   bytes.size(), "fuzz");
    if (!clip) continue;
    ++decoded;
    // Whatever came out must be a well-formed clip.
    ASSERT_GE(clip->channels(), 1);
    // A stream that yields no frames must come back as null, never as an empty clip.
    ASSERT_GT(clip->samples(), 0);
    ASSERT_EQ(clip->data().size(), static_cast<size_t>(clip->samples() * clip->channels()));
  }
  // Random bytes are almost never audio; a valid header with garbage may be.
  EXPECT_LT(decoded, 1000);
}

TEST(AudioDecoder, DecodeFileReadsFromDiskAndNamesTheClipAfterTheFile) {
  const auto dir = std::filesystem::temp_directory_path() / "tovo-audio-decoder-test";
  std::filesystem::create_directories(dir);
  // The file holds WAV data under an mp3 name, so reading from disk must not go by the extension
  // either.
  const auto path = dir / "song7.mp3";
  const auto bytes =
      Encode(Sine(0.25, 440.0, 1, 44100), 1, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  // The stream is a temporary and closes at the end of this statement, so the bytes are on file
  // before the decoder opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));

  const auto clip = engine::AudioDecoder::DecodeFile(path);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->name(), "song7");
  // 0.25 s at 44100 Hz.
  EXPECT_EQ(clip->samples(), 11025);

  std::string why;
  LogCapture log;
  EXPECT_EQ(engine::AudioDecoder::DecodeFile(dir / "missing.mp3", &why), nullptr);
  EXPECT_NE(why.find("no such file"), std::string::npos);
  EXPECT_EQ(engine::AudioDecoder::DecodeFile(dir, &why), nullptr);
  EXPECT_NE(why.find("folder"), std::string::npos);
  // One line for each of the two failures; the capture began after the good decode, so nothing
  // from that is counted.
  EXPECT_EQ(log.lines.size(), 2u);
  std::filesystem::remove_all(dir);
}

// A body whose end was only the connection closing may have lost its tail; the decoder
// tells by the length the stream's own header promised (or, for Ogg, its last page).
TEST(AudioDecoder, TellsAWholeStreamFromOneCutShort) {
  struct Case {
    const char* label;
    int format;
  };
  // Opus is not among the formats here, so nothing is claimed about how a cut Opus stream is told.
  for (const Case& c : {Case{"wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16}, Case{"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
                        Case{"vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
                        Case{"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III}}) {
    SCOPED_TRACE(c.label);
    // Long enough for the Ogg stream to hold several pages of audio before the cut.
    const auto bytes = Encode(Sine(12.0, 440.0, 2, 44100), 2, 44100, c.format);
    ASSERT_FALSE(bytes.empty());
    const engine::DecodeResult whole = engine::AudioDecoder::Read(bytes.data(), bytes.size(), "whole");
    ASSERT_NE(whole.clip, nullptr) << whole.reason;
    EXPECT_TRUE(whole.whole);
    // Keeps 60 percent of the bytes. Multiplying before dividing avoids losing the fraction in
    // integer arithmetic.
    const size_t cut = bytes.size() * 6 / 10;
    // Lives to the end of this round, so it also covers the checks and file reads of the cut
    // stream below.
    QuietStderr quiet;
    const engine::DecodeResult part = engine::AudioDecoder::Read(bytes.data(), cut, "cut");
    ASSERT_NE(part.clip, nullptr) << part.reason << " " << engine::DecodeStatusName(part.status);
    // A cut stream is still a success with a clip; only this flag tells the caller that the tail
    // is missing.
    EXPECT_FALSE(part.whole) << part.clip->length() << " s decoded";
    // A download's check decodes the same way and keeps nothing: the same verdict, no clip.
    for (const size_t size : {bytes.size(), cut}) {
      const engine::DecodeResult checked = engine::AudioDecoder::Check(bytes.data(), size, "check");
      EXPECT_EQ(checked.status, engine::DecodeStatus::Ok) << checked.reason;
      EXPECT_EQ(checked.clip, nullptr);
      // Expected true for the full size and false for the cut one, the verdicts Read gave above.
      EXPECT_EQ(checked.whole, size == bytes.size()) << size;
    }

    // Read from a file (WAV and FLAC straight into the clip), the same clip and verdict.
    for (const engine::DecodeResult* fromBytes : {&whole, &part}) {
      // Comparing addresses tells which of the two results this round is about, and so how many
      // bytes to write to the file.
      const size_t size = fromBytes == &whole ? bytes.size() : cut;
      const auto path = std::filesystem::temp_directory_path() / ("tovo-cut-" + std::to_string(getpid()) + ".mp3");
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
      const engine::DecodeResult fromFile = engine::AudioDecoder::ReadFile(path, "file");
      std::filesystem::remove(path);
      ASSERT_NE(fromFile.clip, nullptr) << fromFile.reason;
      EXPECT_EQ(fromFile.whole, fromBytes->whole);
      // Must hold before the comparison below, which takes its length from the first range and
      // would read past the end of a shorter second one.
      ASSERT_EQ(fromFile.clip->frames(), fromBytes->clip->frames());
      EXPECT_TRUE(std::equal(fromFile.clip->data().begin(), fromFile.clip->data().end(), fromBytes->clip->data().begin()));
    }
  }
}

// FLAC's STREAMINFO holds the stream's length in 36 bits at bytes 21 to 25.
void SetFlacLength(std::vector<uint8_t>& flac, uint64_t frames) {
  // The upper half of byte 21 belongs to another field and is kept; its lower half takes the top
  // four bits of the length. The other 32 bits follow, highest byte first. Three hours at 44100 Hz
  // are 476280000 frames, or 0x1C6374C0, so the nibble becomes 0 and bytes 22 to 25 become 1C 63
  // 74 C0. The vector must hold at least 26 bytes.
  flac[21] = static_cast<uint8_t>((flac[21] & 0xF0) | ((frames >> 32) & 0x0F));
  for (int i = 0; i < 4; ++i) flac[22 + i] = static_cast<uint8_t>(frames >> (24 - 8 * i));
}

// The cap refuses a stream that says it is too long before taking any memory for it,
// and stops one that does not say and runs past it.
TEST(AudioDecoder, StreamsPastTheDurationCapAreRefused) {
  auto flac = Encode(Sine(3.0, 440.0, 2, 44100), 2, 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  ASSERT_GT(flac.size(), 26u);
  ASSERT_EQ(std::string(flac.begin(), flac.begin() + 4), "fLaC");
  const auto wav = Encode(Sine(3.0, 440.0, 2, 44100), 2, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16);

  auto threeHours = flac;
  // The stream still holds three seconds of audio, so a refusal here can only come from the length
  // it claims.
  SetFlacLength(threeHours, uint64_t{3} * 3600 * 44100);
  const engine::DecodeResult claimed = engine::AudioDecoder::Read(threeHours.data(), threeHours.size(), "long");
  EXPECT_EQ(claimed.status, engine::DecodeStatus::TooLong);
  EXPECT_EQ(claimed.reason, "the song is longer than 30 minutes");

  auto unsaid = flac;
  // In FLAC a length of zero means unknown, so the decoder has to notice the cap while decoding.
  SetFlacLength(unsaid, 0);
  struct Case {
    const char* label;
    // Only refers to the buffers above, which must outlive the cases.
    const std::vector<uint8_t>& bytes;
    double capSeconds;
    engine::DecodeStatus want;
  };
  const Case cases[] = {
      {"wav under the cap", wav, 3.5, engine::DecodeStatus::Ok},
      {"wav over the cap", wav, 2.0, engine::DecodeStatus::TooLong},
      {"flac without a length, under", unsaid, 3.5, engine::DecodeStatus::Ok},
      {"flac without a length, over", unsaid, 1.0, engine::DecodeStatus::TooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The cap is static and would reach later tests, so it is put back right after the read,
    // before any check can fail.
    engine::AudioDecoder::SetMaxSeconds(c.capSeconds);
    const engine::DecodeResult result = engine::AudioDecoder::Read(c.bytes.data(), c.bytes.size(), "song");
    engine::AudioDecoder::SetMaxSeconds(engine::AudioDecoder::kDefaultMaxSeconds);
    EXPECT_EQ(result.status, c.want) << result.reason;
    // A song stopped at the cap gives no clip at all, not a shortened one.
    EXPECT_EQ(result.clip != nullptr, c.want == engine::DecodeStatus::Ok);
  }
}

TEST(AudioLoadJob, DecodesOnItsOwnThreadAndHandsOverTheWholeClip) {
  const auto dir = std::filesystem::temp_directory_path() / ("tovo-load-job-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto bytes = Encode(Sine(2.0, 440.0, 2, 44100), 2, 44100, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
  const auto path = dir / "song.mp3";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  const auto job = engine::AudioLoadJob::FromFile(path, "song");
  float last = 0.0f;
  while (!job->isDone()) {
    // A clip only ever shows once the job says it is done.
    if (job->result().clip != nullptr) {
      // Asked again because the job may have finished between the loop's test and the look at the
      // result; a clip is wrong only if the job still says it is not done.
      EXPECT_TRUE(job->isDone()) << "handed over before the end";
    }
    // Progress may stand still but must never run backwards, whichever moment of the decoding the
    // poll hits.
    EXPECT_GE(job->progress(), last);
    last = job->progress();
    std::this_thread::yield();
  }
  ASSERT_NE(job->result().clip, nullptr) << job->result().reason;
  // Two seconds at 44100 Hz, counted in frames and so not doubled for stereo.
  EXPECT_EQ(job->result().clip->frames(), 88200);
  EXPECT_EQ(job->progress(), 1.0f);

  // A pipe where a song should be is refused at once instead of blocking the read.
  const auto fifo = dir / "pipe.mp3";
  // Opening a pipe for reading normally waits for a writer, and none ever comes here. If the job
  // did open it, the loop below would spin forever.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto piped = engine::AudioLoadJob::FromFile(fifo, "pipe");
  while (!piped->isDone()) std::this_thread::yield();
  EXPECT_EQ(piped->result().status, engine::DecodeStatus::Unreadable);
  EXPECT_NE(piped->result().reason.find("not a plain file"), std::string::npos);
  std::filesystem::remove_all(dir);
}

TEST(AudioLoadJob, ADroppedJobStopsCountingAtOnce) {
  // Shared ownership lets the job keep the encoded bytes as long as it needs them, without a copy.
  const auto bytes = std::make_shared<const std::vector<uint8_t>>(
      Encode(Sine(20.0, 440.0, 2, 44100), 2, 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
  {
    const auto job = engine::AudioLoadJob::FromBytes(bytes, "dropped");
    // A fast machine may have finished the decode already, in which case nothing needs to be
    // pending.
    EXPECT_GE(engine::AudioLoadJob::PendingCount(), job->isDone() ? 0 : 1);
  }
  // Leaving the block dropped the job. There is no wait here, so the count has to be right the
  // moment the handle is gone; it covers all jobs, so one left over from elsewhere would show as
  // well.
  EXPECT_EQ(engine::AudioLoadJob::PendingCount(), 0);
}

// A long song is split over threads, each starting its stretch from a seek: the clip must
// be the one a single thread decodes, sample for sample, seams included.
TEST(AudioDecoder, ASongSplitOverThreadsMatchesOneDecodedInOrder) {
  std::vector<float> music = Sine(25.0, 440.0, 2, 44100);
  // The second tone runs over the interleaved index, so left and right differ by one step and
  // swapped channels would be noticed. It repeats about every 255 frames, which makes the wave
  // less regular than the 440 Hz tone alone, so a stretch joined at the wrong place is less likely
  // to match by chance.
  for (size_t i = 0; i < music.size(); ++i) music[i] += 0.2f * std::sin(static_cast<float>(i) * 0.0123f);
  for (const int format : {SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, SF_FORMAT_OGG | SF_FORMAT_VORBIS}) {
    SCOPED_TRACE(format);
    const auto bytes = Encode(music, 2, 44100, format);
    ASSERT_FALSE(bytes.empty());
    engine::AudioDecoder::SetThreads(1);
    const engine::DecodeResult alone = engine::AudioDecoder::Read(bytes.data(), bytes.size(), "alone");
    engine::AudioDecoder::SetThreads(3);
    const engine::DecodeResult split = engine::AudioDecoder::Read(bytes.data(), bytes.size(), "split");
    // Set again before any assertion can leave the test, so a failure does not pass three threads
    // on to later ones.
    engine::AudioDecoder::SetThreads(0);
    ASSERT_NE(alone.clip, nullptr) << alone.reason;
    ASSERT_NE(split.clip, nullptr) << split.reason;
    // The loop below indexes both clips by the length of the first, so they must be equally long.
    ASSERT_EQ(split.clip->frames(), alone.clip->frames());
    EXPECT_TRUE(split.whole);
    const auto a = alone.clip->data();
    const auto b = split.clip->data();
    float worst = 0.0f;
    // The size stands for "no difference yet", as no valid index can equal it.
    size_t first = a.size();
    for (size_t i = 0; i < a.size(); ++i) {
      const float d = std::fabs(a[i] - b[i]);
      if (d >= 1e-4f && first == a.size()) first = i;
      worst = std::max(worst, d);
    }
    // Halving turns a sample index into a frame number, as two channels are interleaved: index
    // 88201 is the right sample of frame 44100.
    EXPECT_LT(worst, 1e-4f) << "first apart at frame " << first / 2 << " of " << a.size() / 2;
  }
}

}  // namespace
