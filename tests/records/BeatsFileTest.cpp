// The beats kept for the player's own songs: the content hash that names their file, and
// the file's form, read back exactly or refused when damaged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "data/BeatsFile.h"
#include "data/ContentHash.h"

namespace {

namespace fs = std::filesystem;

// Hands over a view of the text's bytes without copying, so the text must live until the call
// returns.
std::string Hash(const std::string& text) {
  return tovo::ContentHash::Of({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

TEST(ContentHashTest, IsSha256OfTheBytesHoweverTheyArrive) {
  EXPECT_EQ(Hash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Hash("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // These 56 bytes leave no room for SHA-256's padding byte and 8-byte length in one 64-byte
  // block, so a second block is needed.
  EXPECT_EQ(Hash("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // A million 'a's fed in pieces that straddle the 64-byte blocks.
  const std::string million(1000000, 'a');
  tovo::ContentHash pieces;
  // Piece sizes run 1, 14, 27 and so on up to 105, then 21, so block boundaries fall at changing
  // offsets within the pieces. The last piece is cut to what remains.
  for (size_t at = 0, step = 1; at < million.size(); at += step, step = step % 97 + 13) {
    const size_t n = std::min(step, million.size() - at);
    pieces.Add({reinterpret_cast<const uint8_t*>(million.data() + at), n});
  }
  EXPECT_EQ(pieces.Hex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");

  // The process id in the name keeps test runs going on at the same time from sharing a file.
  const fs::path file = fs::temp_directory_path() / ("tovo-hash-" + std::to_string(getpid()));
  std::ofstream(file, std::ios::binary) << million;
  std::string error;
  EXPECT_EQ(tovo::ContentHash::OfFile(file, error), Hash(million));
  fs::remove(file);
  EXPECT_FALSE(tovo::ContentHash::OfFile(file, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

TEST(BeatsFileTest, KeepsTheBeatsExactlyAndRefusesADamagedFile) {
  const fs::path dir = fs::temp_directory_path() / ("tovo-beats-" + std::to_string(getpid()));
  const fs::path path = tovo::BeatsFile::PathFor(dir, "abc123");
  EXPECT_EQ(path.filename(), "abc123.beats.json");
  tovo::BeatTrack track;
  // The comparisons below are exact, so the file must carry enough digits to tell
  // 1.3537000000000001 from 1.3537.
  track.beats = {0.3537, 0.8537, 1.3537000000000001, 1.8537};
  track.confidence = 0.875;
  track.bpm = 120.0;
  std::string error;
  // Nothing here creates the directory, so Write has to do it.
  ASSERT_TRUE(tovo::BeatsFile::Write(path, track, error)) << error;
  auto back = tovo::BeatsFile::Read(path, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->beats, track.beats);
  EXPECT_EQ(back->confidence, track.confidence);
  EXPECT_EQ(back->bpm, track.bpm);

  // Pairs a damaged text with a fragment its error must contain. The rows show the rules: version
  // 1, confidence no higher than 1, no negative tempo, and beat times that are numbers, not
  // negative and strictly rising, so 0.5 twice is refused.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "not JSON"},
      {R"({"version":1,"bpm":120,"confidence":0.9,"beats":[0.5,1.0)", "not JSON"},
      {R"([0.5,1.0])", "not a beats file"},
      {R"({"version":2,"bpm":120,"confidence":0.9,"beats":[0.5]})", "not a beats file"},
      {R"({"version":1,"bpm":120,"confidence":1.5,"beats":[0.5]})", "confidence or tempo"},
      {R"({"version":1,"bpm":-1,"confidence":0.5,"beats":[0.5]})", "confidence or tempo"},
      {R"({"version":1,"bpm":120,"beats":[0.5]})", "confidence or tempo"},
      {R"({"version":1,"bpm":120,"confidence":0.9})", "no beat list"},
      {R"({"version":1,"bpm":120,"confidence":0.9,"beats":[0.5,0.5]})", "beat times are damaged"},
      {R"({"version":1,"bpm":120,"confidence":0.9,"beats":[-0.1,0.5]})", "beat times are damaged"},
      {R"({"version":1,"bpm":120,"confidence":0.9,"beats":[0.5,"1.0"]})", "beat times are damaged"},
  };
  for (const Case& c : cases) {
    // The temporary stream closes at the end of this statement, so Read sees the whole text.
    std::ofstream(path, std::ios::trunc) << c.text;
    // Cleared so that a message left by the previous row cannot satisfy this one.
    error.clear();
    EXPECT_FALSE(tovo::BeatsFile::Read(path, error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << ": " << error;
  }
  fs::remove_all(dir);
  // With the directory gone, a missing file is also a failed read, not an empty track.
  EXPECT_FALSE(tovo::BeatsFile::Read(path, error));
}

}  // namespace
