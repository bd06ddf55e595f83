/*
 * Ties the catalog text built into the game to the song table, to the generator and to a player's
 * profile. The text must parse back to the table's values, equal what the generator writes for the
 * default server, and merge into a new profile in table order. A change to a song or to the
 * catalog's format therefore needs the shipped text renewed as well.
 */
#include "data/ShippedCatalog.h"

#include <gtest/gtest.h>

#include <string>

#include "../../tools/tovo-songgen/ContentWriter.h"
#include "data/CatalogMerge.h"
#include "data/DemoSongs.h"
#include "data/GameData.h"
#include "data/UserData.h"

namespace {

using tovo::DemoSongs;

TEST(ShippedCatalogTest, ParsesAsTheDemoCatalog) {
  std::string error;
  const auto catalog = tovo::GameData::FromJson(tovo::ShippedCatalog::Text(), error);
  ASSERT_TRUE(catalog.has_value()) << error;
  const auto songs = DemoSongs::All();
  ASSERT_EQ(catalog->tracks.size(), songs.size());
  for (size_t i = 0; i < songs.size(); ++i) {
    const tovo::SongData& track = *catalog->tracks[i];
    SCOPED_TRACE(songs[i].code);
    EXPECT_EQ(track.id, songs[i].id);
    EXPECT_EQ(track.code, songs[i].code);
    EXPECT_EQ(track.name, songs[i].name);
    EXPECT_EQ(track.detail, DemoSongs::Detail(songs[i]));
    EXPECT_EQ(track.updateTime, DemoSongs::kUpdateTime);
    EXPECT_EQ(track.BeatStart(), DemoSongs::kBeatOrigin);
    // Beats without a scale means full length, so the shipped ticks must cover the whole song.
    EXPECT_EQ(track.BeatList(), DemoSongs::Beats(songs[i]).list);
  }
}

TEST(ShippedCatalogTest, IsWhatTheGeneratorWritesForTheServer) {
  songgen::ContentOptions options;
  options.baseUrl = DemoSongs::kDefaultBaseUrl;
  // Compares the whole text, so a difference in spacing or field order fails even where the parsed
  // catalog would be the same.
  EXPECT_EQ(songgen::ContentWriter::CatalogText(options), tovo::ShippedCatalog::Text());
  // A short or relocated generation is a different catalog, not the shipped one.
  options.secondsScale = 0.05;
  EXPECT_NE(songgen::ContentWriter::CatalogText(options), tovo::ShippedCatalog::Text());
}

TEST(ShippedCatalogTest, MergesIntoANewProfileInCatalogOrder) {
  std::string error;
  const auto catalog = tovo::GameData::FromJson(tovo::ShippedCatalog::Text(), error);
  ASSERT_TRUE(catalog.has_value());
  tovo::UserData profile;
  ASSERT_TRUE(tovo::CatalogMerge::Merge(profile, *catalog));
  const auto songs = DemoSongs::All();
  // One entry more than the songs, because the merge puts the picker entry first; that is why song
  // i is read from index i + 1 below.
  ASSERT_EQ(profile.songList.size(), songs.size() + 1);
  EXPECT_EQ(profile.songList[0]->code, tovo::CatalogMerge::kPickerCode);
  for (size_t i = 0; i < songs.size(); ++i) {
    const tovo::SongData& song = *profile.songList[i + 1];
    EXPECT_EQ(song.code, songs[i].code);
    // Unlock types cycle through 0, 1 and 2 while the price rises by one step per song: song 4
    // gets type 1 and costs four steps, and song 0 costs nothing.
    EXPECT_EQ(static_cast<int>(song.unlockType), static_cast<int>(i % 3));
    EXPECT_EQ(song.unlockValue, static_cast<int>(i) * tovo::CatalogMerge::kPriceStep);
  }
}

}  // namespace
