/*
 * Checks how the song generator's command line is read into its options. Parse takes the arguments
 * without the program name, fills the options and the help flag, and returns false with a message
 * when it refuses them. The tests cover a line with each value option set, the defaults, and a
 * table of lines that must be refused.
 */
#include "../../tools/tovo-songgen/SongGenOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using songgen::ContentOptions;
using songgen::SongGenOptions;

TEST(SongGenOptionsTest, ReadsEveryOption) {
  ContentOptions options;
  // Starts as true so the check below proves that Parse clears the flag itself.
  bool help = true;
  std::string error;
  ASSERT_TRUE(SongGenOptions::Parse({"out", "--seconds-scale", "0.05", "--only", "starfall",
                                     "--base-url", "http://192.168.1.5:8765/", "--jobs", "3",
                                     "--quality", "0.3"},
                                    options, help, error))
      << error;
  EXPECT_FALSE(help);
  EXPECT_EQ(options.outDir, "out");
  EXPECT_DOUBLE_EQ(options.secondsScale, 0.05);
  EXPECT_EQ(options.only, "starfall");
  EXPECT_EQ(options.baseUrl, "http://192.168.1.5:8765/");
  EXPECT_EQ(options.jobs, 3);
  EXPECT_DOUBLE_EQ(options.quality, 0.3);
}

TEST(SongGenOptionsTest, DefaultsToFullLengthOnTheLocalServer) {
  ContentOptions options;
  bool help = false;
  std::string error;
  ASSERT_TRUE(SongGenOptions::Parse({"out"}, options, help, error));
  EXPECT_DOUBLE_EQ(options.secondsScale, 1.0);
  EXPECT_EQ(options.baseUrl, "http://127.0.0.1:8765");
  EXPECT_TRUE(options.only.empty());
  // Help is accepted without an output folder, which is otherwise required.
  EXPECT_TRUE(SongGenOptions::Parse({"--help"}, options, help, error));
  EXPECT_TRUE(help);
}

TEST(SongGenOptionsTest, RefusesBadCommandLines) {
  // The first two lack the output folder, the third names two, and the fourth ends before its
  // value. The scale must be above 0 and at most 1; "nan" slips past a test written as "below or
  // above the limits", and "0.1x" past a parser that ignores trailing text.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--only", "starfall"},
      {"out", "other"},
      {"out", "--seconds-scale"},
      {"out", "--seconds-scale", "0"},
      {"out", "--seconds-scale", "1.5"},
      {"out", "--seconds-scale", "nan"},
      {"out", "--seconds-scale", "0.1x"},
      {"out", "--only", "no-such-song"},
      {"out", "--base-url", "ftp://host/"},
      {"out", "--base-url", "file:///srv/songs"},
      {"out", "--jobs", "0"},
      {"out", "--jobs", "2.5"},
      {"out", "--quality", "2"},
      {"out", "--loud"},
  };
  for (const auto& args : cases) {
    // Fresh for each case, so an error text left by one line cannot satisfy the check for the
    // next.
    ContentOptions options;
    bool help = false;
    std::string error;
    std::string line;
    for (const auto& a : args) line += a + " ";
    EXPECT_FALSE(SongGenOptions::Parse(args, options, help, error)) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
}

}  // namespace
