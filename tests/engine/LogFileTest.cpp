// The game's log file: one per launch, the last few launches kept, each of bounded size.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/engine/Log.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened yields an empty string, so a missing log fails the comparison
// instead of throwing.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's directory.
    dir = fs::temp_directory_path() / ("tovo-log-" + std::to_string(getpid()));
    fs::create_directories(dir);
    engine::Log::SetEcho(false);
  }
  // Log settings are shared by the whole process, so limit and echo are put back for later tests.
  // The file is closed before its directory is removed.
  void TearDown() override {
    engine::Log::CloseFile();
    engine::Log::SetFileLimit(0);
    engine::Log::SetEcho(true);
    fs::remove_all(dir);
  }
  // One launch's worth of logging, as the game does it.
  void Launch(const std::string& line) {
    // Rotation comes before opening, so that the previous launch's file has moved aside when the
    // new one starts.
    engine::Log::Rotate(file().string(), 3);
    ASSERT_TRUE(engine::Log::OpenFile(file().string()));
    engine::Log::Write(line);
    engine::Log::CloseFile();
  }
  fs::path file() const { return dir / "tovo.log"; }
  fs::path dir;
};

TEST_F(LogFileTest, EachLaunchStartsAFileAndTheLastThreeBeforeItAreKept) {
  // Six launches against three kept files: launch 6 is current, 5 to 3 sit in .1 to .3, and 1 and
  // 2 have dropped off the end.
  for (int n = 1; n <= 6; ++n) Launch("launch " + std::to_string(n));
  EXPECT_EQ(ReadAll(file()), "launch 6\n");
  EXPECT_EQ(ReadAll(dir / "tovo.log.1"), "launch 5\n");
  EXPECT_EQ(ReadAll(dir / "tovo.log.2"), "launch 4\n");
  EXPECT_EQ(ReadAll(dir / "tovo.log.3"), "launch 3\n");
  EXPECT_FALSE(fs::exists(dir / "tovo.log.4"));
}

TEST_F(LogFileTest, ALaunchWritesNoMoreThanTheLimit) {
  engine::Log::SetFileLimit(1000);
  ASSERT_TRUE(engine::Log::OpenFile(file().string()));
  std::string seen;
  engine::Log::SetSink([&seen](std::string_view line) { seen = std::string(line); });
  // A line takes 28 to 30 bytes with its newline, so the loop offers almost 30,000 bytes against a
  // limit of 1000.
  for (int i = 0; i < 1000; ++i) engine::Log::Write("a line of the log, number " + std::to_string(i));
  engine::Log::SetSink(nullptr);
  engine::Log::CloseFile();
  EXPECT_EQ(seen, "a line of the log, number 999") << "lines past the limit still reach the sink";
  const auto size = fs::file_size(file());
  // The margin over 1000 leaves room for the notice that says the rest is left out.
  EXPECT_LT(size, 1200u);
  EXPECT_NE(ReadAll(file()).find("the rest goes to stderr only"), std::string::npos);
}

// However large the lines, the file of a launch never holds a byte more than its limit,
// and it still says why it stopped.
TEST_F(LogFileTest, TheLimitHoldsToTheByteWhateverTheLines) {
  const size_t limits[] = {1000, 5000, 20000};
  for (size_t limit : limits) {
    SCOPED_TRACE(limit);
    fs::remove(file());
    engine::Log::SetFileLimit(limit);
    ASSERT_TRUE(engine::Log::OpenFile(file().string()));
    for (int i = 0; i < 50; ++i) engine::Log::Write(std::string(100 + i * 97, 'x'));
    engine::Log::CloseFile();
    EXPECT_LE(fs::file_size(file()), limit);
    EXPECT_NE(ReadAll(file()).find("the rest goes to stderr only"), std::string::npos);
  }
}

// A line longer than 4 KB is cut there, on a character's boundary, and says how much
// was left off: in the file, for the capture and on standard output alike. Shorter
// lines pass whole.
TEST_F(LogFileTest, LongLinesAreCutAtFourKilobytes) {
  const std::string euro = "\u20ac";  // three bytes
  const struct {
    const char* name;
    std::string line;
    std::string expected;
  } cases[] = {
      {"short", "UserData Load: {}", "UserData Load: {}"},
      {"exactly the limit", std::string(4096, 'a'), std::string(4096, 'a')},
      {"one byte over", std::string(4097, 'a'), std::string(4096, 'a') + "\u2026(1 bytes more)"},
      {"a profile", "UserData Load: " + std::string(40000, 'p'),
       "UserData Load: " + std::string(4096 - 15, 'p') + "\u2026(35919 bytes more)"},
      {"a character across the cut", std::string(4095, 'a') + euro + "b",
       std::string(4095, 'a') + "\u2026(4 bytes more)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file());
    ASSERT_TRUE(engine::Log::OpenFile(file().string()));
    std::string seen;
    engine::Log::SetSink([&seen](std::string_view line) { seen = std::string(line); });
    engine::Log::Write(c.line);
    engine::Log::SetSink(nullptr);
    engine::Log::CloseFile();
    EXPECT_EQ(seen, c.expected);
    EXPECT_EQ(ReadAll(file()), c.expected + "\n");
    EXPECT_EQ(engine::Log::Shortened(c.line), c.expected) << "what the game prints elsewhere";
    // A label and a value given apart make the very same line, wherever they meet.
    for (const size_t split : {size_t{0}, std::min<size_t>(15, c.line.size()), c.line.size() / 2, c.line.size()}) {
      SCOPED_TRACE(split);
      fs::remove(file());
      ASSERT_TRUE(engine::Log::OpenFile(file().string()));
      engine::Log::SetSink([&seen](std::string_view line) { seen = std::string(line); });
      engine::Log::Write(std::string_view(c.line).substr(0, split), std::string_view(c.line).substr(split));
      engine::Log::SetSink(nullptr);
      engine::Log::CloseFile();
      EXPECT_EQ(seen, c.expected);
      EXPECT_EQ(ReadAll(file()), c.expected + "\n");
    }
  }
}

}  // namespace
