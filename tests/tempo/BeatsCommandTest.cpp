// tovo-beats' command, built into this test program so the test drives the tool's own code.
#include "../../tools/tovo-beats/BeatsCommand.cpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <cstdlib>
#include <filesystem>

namespace {

// A 16-bit mono WAV file of clicks at 120 bpm, or of silence, or of hiss.
void WriteClicks(const std::filesystem::path& path, double seconds, bool silent = false, bool hiss = false) {
  // Each sample is written by up to two steps, hiss first and then clicks, and the clicks
  // overwrite whatever lies under them. With both flags off the file is zeros between the clicks.
  const int rate = 22050;
  std::vector<int16_t> pcm(static_cast<size_t>(seconds * rate));
  uint32_t noise = 1;
  for (int16_t& v : pcm) {
    // Unsigned arithmetic wraps, so this generator gives the same hiss on every run.
    noise = noise * 1664525u + 1013904223u;
    // The top 16 bits, 0 to 65535, divided by 8 and shifted down by 4096 give values from -4096 to
    // 4095, centred near zero.
    if (hiss) v = static_cast<int16_t>(static_cast<int32_t>(noise >> 16) / 8 - 4096);
  }
  // The first click falls at 0.25 s (sample 5512) and the rest follow every 11025 samples, so
  // click n, counted from 0, is at 0.25 + 0.5n seconds. Eight seconds hold 16 clicks.
  for (size_t beat = rate / 4; !silent && beat < pcm.size(); beat += rate / 2) {
    for (size_t i = 0; i < 400 && beat + i < pcm.size(); ++i) {
      pcm[beat + i] = static_cast<int16_t>(20000.0 * std::exp(-static_cast<double>(i) / 80.0) * std::sin(0.3 * i));
    }
  }
  // These helpers write the bytes as they lie in memory, which matches WAV's little-endian fields
  // only on a little-endian machine.
  auto u32 = [](std::ofstream& o, uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [](std::ofstream& o, uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
  std::ofstream o(path, std::ios::binary);
  const uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
  o.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for
  // the data chunk's header make 36, plus the samples.
  u32(o, 36 + bytes);
  o.write("WAVEfmt ", 8);
  u32(o, 16);
  u16(o, 1);
  u16(o, 1);
  u32(o, rate);
  u32(o, rate * 2);
  u16(o, 2);
  u16(o, 16);
  o.write("data", 4);
  u32(o, bytes);
  o.write(reinterpret_cast<const char*>(pcm.data()), bytes);
}

// Rewinding lets the stream switch from writing to reading, and makes a second call return the
// whole text again.
std::string ReadAll(std::FILE* f) {
  std::rewind(f);
  std::string text;
  char buffer[4096];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
  return text;
}

// Text after the last newline is dropped, so an unfinished line would not be counted.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

class BeatsCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tovo-beats-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable string, and the directory's real
    // name is known only afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    song = dir / "clicks.wav";
    notAudio = dir / "notes.txt";
    WriteClicks(song, 8.0);
    std::ofstream(notAudio) << "not a song";
  }
  void TearDown() override {
    std::fclose(out);
    std::fclose(err);
    std::filesystem::remove_all(dir);
  }

  int Run(const std::vector<std::string>& files) { return beats::RunBeats(files, out, err); }

  std::filesystem::path dir, song, notAudio;
  // A new fixture object is built for each test, so each test starts with two empty streams.
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
};

TEST_F(BeatsCommandTest, OneFileGivesOneBeatTimePerLineInMilliseconds) {
  EXPECT_EQ(Run({song.string()}), 0);
  const std::vector<std::string> lines = Lines(ReadAll(out));
  // Sixteen clicks were written; two may be missed.
  ASSERT_GE(lines.size(), 14u);
  // A dot four places from the end means three decimals, as in "1.750", the shortest form allowed.
  for (const std::string& line : lines) EXPECT_TRUE(line.size() >= 5 && line[line.size() - 4] == '.') << line;
  // The fourth click is at 0.25 + 3 * 0.5 = 1.75 s.
  EXPECT_NEAR(std::stod(lines[3]), 1.75, 0.02);
  EXPECT_NEAR(std::stod(lines[4]), 2.25, 0.02);
  EXPECT_EQ(ReadAll(err), "");
}

TEST_F(BeatsCommandTest, SeveralFilesNameEachLineAndAnUnreadableOneFailsAlone) {
  // The unreadable file stands between two good ones, so the run must go on past it and still
  // return 1.
  EXPECT_EQ(Run({song.string(), notAudio.string(), song.string()}), 1);
  const std::vector<std::string> lines = Lines(ReadAll(out));
  const std::string prefix = song.string() + ": ";
  ASSERT_GE(lines.size(), 28u);
  // Searching backwards from position 0 can match only at the very start of the line.
  for (const std::string& line : lines) EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
  const std::string errors = ReadAll(err);
  EXPECT_NE(errors.find("tovo-beats: " + notAudio.string() + ": cannot read audio"), std::string::npos) << errors;
}

TEST_F(BeatsCommandTest, TheCommandLineIsReadAsUsageOptionsAndFiles) {
  const std::filesystem::path dashed = dir / "-take2.wav";
  WriteClicks(dashed, 8.0);
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* outHas;  // text the output holds, or "" for none
    const char* errHas;
  } cases[] = {
      {{}, 2, "", "usage: tovo-beats FILE..."},
      {{"--help"}, 0, "usage: tovo-beats FILE...", ""},
      {{song.string(), "-h"}, 0, "usage: tovo-beats FILE...", ""},
      {{"-x", song.string()}, 2, "", "tovo-beats: unknown option -x"},
      {{"--"}, 2, "", "usage: tovo-beats FILE..."},
      {{"--", dashed.string()}, 0, "\n1.7", ""},
  };
  for (const Case& c : cases) {
    // Fresh streams for each case keep one case's output from satisfying the next.
    std::FILE* o = std::tmpfile();
    std::FILE* e = std::tmpfile();
    EXPECT_EQ(beats::RunBeats(c.args, o, e), c.status) << testing::PrintToString(c.args);
    const std::string printed = ReadAll(o), errors = ReadAll(e);
    if (*c.outHas) EXPECT_NE(printed.find(c.outHas), std::string::npos) << printed;
    else EXPECT_EQ(printed, "");
    if (*c.errHas) EXPECT_NE(errors.find(c.errHas), std::string::npos) << errors;
    else EXPECT_EQ(errors, "");
    std::fclose(o);
    std::fclose(e);
  }
}

TEST_F(BeatsCommandTest, ASilentFileIsReadButSaysItHasNoBeats) {
  const std::filesystem::path silence = dir / "silence.wav";
  WriteClicks(silence, 8.0, true);
  // Finding no beats is a message on the error stream, not a failure status.
  EXPECT_EQ(Run({silence.string()}), 0);
  EXPECT_EQ(ReadAll(out), "");
  EXPECT_NE(ReadAll(err).find("tovo-beats: " + silence.string() + ": no beats found"), std::string::npos);
}

// Hiss has no pulse: either no beats at all, or beats the tool says are not to be trusted.
TEST_F(BeatsCommandTest, HissSaysItHasNoSteadyPulse) {
  const std::filesystem::path hiss = dir / "hiss.wav";
  // The silent flag leaves out the clicks, while hiss still fills the samples.
  WriteClicks(hiss, 12.0, true, true);
  EXPECT_EQ(Run({hiss.string()}), 0);
  const std::string errors = ReadAll(err), file = "tovo-beats: " + hiss.string() + ": ";
  EXPECT_TRUE(errors.find(file + "no steady pulse (confidence 0.") != std::string::npos ||
              (errors.find(file + "no beats found") != std::string::npos && ReadAll(out).empty()))
      << errors;
}

}  // namespace
