/*
 * Checks the built-in song table and the numbers derived from it: bars, seconds, frames, beat
 * ticks and the catalog record. The length and beat functions take a song and an optional scale;
 * left out, it gives the full song, and small scales give the short versions other tests generate.
 * The tests compare these functions with one another, so a change to how bars are rounded must
 * carry through seconds, frames and ticks together. Nothing here makes sound or touches the
 * network.
 */
#include "data/DemoSongs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "data/IsoDateTime.h"

namespace {

using tovo::DemoSong;
using tovo::DemoSongs;

// The index loop is needed because an id must equal its row number plus one: inserting a song in
// the middle shifts the ids after it.
TEST(DemoSongsTest, AtLeastEightSongsOfDistinctStylesAcrossTheTempoRange) {
  const auto songs = DemoSongs::All();
  ASSERT_GE(songs.size(), 8u);
  std::set<tovo::SongStyle> styles;
  std::set<std::string> codes;
  // Both start outside the allowed 90 to 180, so the first song replaces them.
  int slowest = 1000, fastest = 0;
  for (size_t i = 0; i < songs.size(); ++i) {
    const DemoSong& song = songs[i];
    SCOPED_TRACE(song.code);
    EXPECT_EQ(song.id, static_cast<int>(i) + 1) << "ids run 1..N in table order";
    EXPECT_GE(song.bpm, 90);
    EXPECT_LE(song.bpm, 180);
    EXPECT_FALSE(std::string(song.name).empty());
    // The code names the cached audio file and a preference key.
    for (char c : std::string(song.code)) {
      EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') << c;
    }
    // Compares addresses, not contents: Find must return the table's own row, and All must give a
    // view of that same table rather than copies.
    EXPECT_EQ(DemoSongs::Find(song.code), &song);
    styles.insert(song.style);
    codes.insert(song.code);
    slowest = std::min(slowest, song.bpm);
    fastest = std::max(fastest, song.bpm);
  }
  // A set drops duplicates, so equal sizes mean no two songs share a style.
  EXPECT_EQ(styles.size(), songs.size());
  EXPECT_EQ(codes.size(), songs.size());
  EXPECT_LE(slowest, 100) << "the tempos should spread over the range";
  EXPECT_GE(fastest, 160);
  EXPECT_EQ(DemoSongs::Find("no-such-song"), nullptr);
}

TEST(DemoSongsTest, FullLengthSongsLastOneAndAHalfToThreeMinutes) {
  for (const DemoSong& song : DemoSongs::All()) {
    SCOPED_TRACE(song.code);
    const double seconds = DemoSongs::TotalSeconds(song);
    EXPECT_GE(seconds, 90.0);
    EXPECT_LE(seconds, 180.0);
    EXPECT_EQ(DemoSongs::Bars(song), song.bars);
    EXPECT_NEAR(static_cast<double>(DemoSongs::TotalFrames(song)),
                seconds * DemoSongs::kSampleRate, 1.0);
  }
}

TEST(DemoSongsTest, ShortVersionsKeepAFewBars) {
  const DemoSong& song = DemoSongs::All().front();
  // Too small, zero, negative and NaN scales all end at the minimum. NaN needs care in the code
  // under test, since it compares false with any bound and has no defined conversion to int.
  EXPECT_EQ(DemoSongs::Bars(song, 0.0001), DemoSongs::kMinBars);
  EXPECT_EQ(DemoSongs::Bars(song, 0.0), DemoSongs::kMinBars);
  EXPECT_EQ(DemoSongs::Bars(song, -1.0), DemoSongs::kMinBars);
  EXPECT_EQ(DemoSongs::Bars(song, std::numeric_limits<double>::quiet_NaN()), DemoSongs::kMinBars);
  // lround takes halves away from zero, so a 65-bar song at 0.5 would keep 33 bars, not 32.
  EXPECT_EQ(DemoSongs::Bars(song, 0.5), static_cast<int>(std::lround(song.bars * 0.5)));
  EXPECT_LT(DemoSongs::TotalSeconds(song, 0.05), 15.0);
}

TEST(DemoSongsTest, BeatTicksRiseOneBeatApartFromANonZeroOriginToTheEndOfTheMusic) {
  for (double scale : {1.0, 0.05}) {
    for (const DemoSong& song : DemoSongs::All()) {
      SCOPED_TRACE(std::string(song.code) + " at " + std::to_string(scale));
      const tovo::BeatData beats = DemoSongs::Beats(song, scale);
      ASSERT_NE(beats.start, 0) << "start 0 would read as a song without beat data";
      // One more tick than beats: the extra one closes the last beat and marks the end of the
      // music.
      ASSERT_EQ(beats.list.size(), static_cast<size_t>(DemoSongs::BeatCount(song, scale)) + 1);
      EXPECT_EQ(beats.list.front(), beats.start);
      // Seldom a whole number: at 140 BPM a beat is 428.57 ms, so the ticks fall 429, 857 and 1286
      // ms after the start and the gaps alternate between 429 and 428.
      const double beatMs = 60000.0 / song.bpm;
      for (size_t k = 1; k < beats.list.size(); ++k) {
        const int64_t gap = beats.list[k] - beats.list[k - 1];
        ASSERT_GT(gap, 0) << "tick " << k;
        // Rounded to the millisecond, never drifting from the true beat.
        ASSERT_LE(std::fabs(static_cast<double>(gap) - beatMs), 1.0) << "tick " << k;
        // Half a millisecond at any k is only possible if each tick is rounded from its own exact
        // position. Adding up rounded beats would pass the gap check above yet fail here after a
        // few beats.
        ASSERT_LE(std::fabs(static_cast<double>(beats.list[k] - beats.start) - k * beatMs), 0.5);
      }
      // The level's loop ends, and the song restarts, where the music ends.
      EXPECT_EQ(beats.list.back() - beats.start,
                std::llround(DemoSongs::MusicSeconds(song, scale) * 1000.0));
    }
  }
}

TEST(DemoSongsTest, RecordsCarryTheCatalogFields) {
  const DemoSong& song = DemoSongs::All()[2];
  // The base ends in a slash here and has none in the default checked below; both must give a
  // single slash before "audio".
  const tovo::SongData record = DemoSongs::Record(song, "http://10.0.2.2:9000/");
  EXPECT_EQ(record.id, song.id);
  EXPECT_EQ(record.code, song.code);
  EXPECT_EQ(record.name, song.name);
  EXPECT_EQ(record.detail, std::string(song.styleName) + " \u00B7 " + std::to_string(song.bpm) +
                               " BPM");
  EXPECT_EQ(record.urlAudio, "http://10.0.2.2:9000/audio/" + std::string(song.code) + ".ogg");
  EXPECT_TRUE(tovo::IsoDateTime::Parse(record.updateTime).has_value()) << record.updateTime;
  ASSERT_TRUE(record.beat.has_value());
  EXPECT_EQ(record.beat->list, DemoSongs::Beats(song).list);
  EXPECT_EQ(DemoSongs::Record(song).urlAudio,
            "http://127.0.0.1:8765/audio/" + std::string(song.code) + ".ogg");
}

}  // namespace
