// The generator's score, checked without making any sound: cheap enough for every song
// at full length.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "../../tools/tovo-songgen/Arrangement.h"
#include "../../tools/tovo-songgen/Composer.h"
#include "../../tools/tovo-songgen/StyleBook.h"
#include "data/DemoSongs.h"

namespace {

using songgen::Section;
using tovo::DemoSong;
using tovo::DemoSongs;

// The drum kinds that can mark a beat. Clap and rim count as well as kick and snare, so a style
// may use them for its backbeat.
bool Strong(songgen::DrumKind kind) {
  return kind == songgen::DrumKind::Kick || kind == songgen::DrumKind::Snare ||
         kind == songgen::DrumKind::Clap || kind == songgen::DrumKind::Rim;
}

TEST(SongScoreTest, FullSongsRunThroughTheWholeForm) {
  // Build and Drop each appear twice, so the order matters and not just which sections occur.
  const std::vector<Section> form = {Section::Intro,     Section::Build, Section::Drop,
                                     Section::Breakdown, Section::Build, Section::Drop,
                                     Section::Outro};
  for (const DemoSong& song : DemoSongs::All()) {
    SCOPED_TRACE(song.code);
    const songgen::Arrangement arrangement(song.bars);
    ASSERT_EQ(arrangement.bars(), song.bars);
    std::vector<Section> seen;
    for (int bar = 0; bar < arrangement.bars(); ++bar) {
      const songgen::BarPlace& place = arrangement.At(bar);
      // Adds one entry per section, at its first bar, so the list shows the sequence of sections
      // whatever their lengths.
      if (place.First()) seen.push_back(place.section);
      // The index counts from 0 within the section, so its last bar has index length - 1.
      EXPECT_LT(place.index, place.length);
    }
    EXPECT_EQ(seen, form);
  }
}

TEST(SongScoreTest, ShortVersionsStillReachADrop) {
  // Lengths too short for the seven sections of the full form; the arrangement has to leave some
  // out but keep a drop.
  for (int bars : {3, 4, 5}) {
    const songgen::Arrangement arrangement(bars);
    bool drop = false;
    for (int bar = 0; bar < bars; ++bar) drop |= arrangement.At(bar).section == Section::Drop;
    EXPECT_TRUE(drop) << bars << " bars";
  }
}

// The catalog's ticks promise a hop on every beat; the score must put a kick or a snare
// exactly there, from the first downbeat to the closing one.
TEST(SongScoreTest, EveryBeatCarriesAKickOrASnare) {
  for (const DemoSong& song : DemoSongs::All()) {
    SCOPED_TRACE(song.code);
    const songgen::StyleRecipe& style = songgen::StyleBook::For(song.style);
    const songgen::Score score = songgen::Composer(song, style, song.bars).Compose();
    std::map<int64_t, float> strongest;  // frame -> loudest strong hit there
    for (const songgen::DrumHit& hit : score.drums) {
      if (!Strong(hit.kind)) continue;
      // Hit times are in seconds and are rounded to a sample frame, because the lookup below needs
      // an exact match: a hit one frame off its beat counts as missing.
      const int64_t frame = std::llround(hit.time * DemoSongs::kSampleRate);
      // Indexing creates a missing entry as 0, so the first hit on a frame sets the value and
      // later ones can only raise it. A soft rim under a loud kick therefore does no harm.
      strongest[frame] = std::max(strongest[frame], hit.velocity);
    }
    // The bound is inclusive: beat number BeatCount is the closing downbeat, where the music ends,
    // and it needs a hit too.
    for (int k = 0; k <= DemoSongs::BeatCount(song); ++k) {
      const auto it = strongest.find(DemoSongs::BeatFrame(song, k));
      // Stops at the first beat without a hit, as the next line would otherwise read through the
      // end iterator.
      ASSERT_NE(it, strongest.end()) << "beat " << k;
      EXPECT_GE(it->second, 0.45f) << "beat " << k;
    }
    ASSERT_FALSE(score.kickTimes.empty());
    // The first kick falls at time zero of the score, with no lead-in before it.
    EXPECT_DOUBLE_EQ(score.kickTimes.front(), 0.0);
  }
}

TEST(SongScoreTest, NotesStayInsideTheSongAndInTune) {
  for (const DemoSong& song : DemoSongs::All()) {
    SCOPED_TRACE(song.code);
    const songgen::StyleRecipe& style = songgen::StyleBook::For(song.style);
    const songgen::Score score = songgen::Composer(song, style, song.bars).Compose();
    const double end = DemoSongs::MusicSeconds(song);
    for (const songgen::ScorePart& part : score.parts) {
      EXPECT_FALSE(part.notes.empty()) << part.name;
      for (const songgen::Note& note : part.notes) {
        ASSERT_GE(note.time, 0.0) << part.name;
        // A note may start right at the end, on the closing beat, so the limit is inclusive, with
        // a tiny allowance for floating-point sums. Only the start is bounded; the note may ring
        // on past the end.
        ASSERT_LE(note.time, end + 1e-9) << part.name;
        ASSERT_GT(note.length, 0.0) << part.name;
        // Middle C is 60, so the range 24 to 96 reaches three octaves below and above it. The
        // check covers range only, not whether a note fits the key.
        ASSERT_GE(note.midi, 24.0f) << part.name;
        ASSERT_LE(note.midi, 96.0f) << part.name;
      }
    }
  }
}

}  // namespace
