/*
 * Checks that catalog JSON is read into songs in document order, that an object without a usable
 * track list counts as empty while other input fails with a reason, and that written text can be
 * read back.
 */
#include "data/GameData.h"

#include <gtest/gtest.h>

namespace tovo {
namespace {

TEST(GameData, ReadsTracksInDocumentOrder) {
  std::string error;
  // The extra member "v" is ignored, and id 2 stays ahead of id 1 because reading does not sort.
  const auto catalog = GameData::FromJson(
      R"({"tracks":[{"id":2,"code":"b","beat":{"start":500,"list":[500,1000]}},{"id":1,"code":"a"}],"v":3})", error);
  ASSERT_TRUE(catalog.has_value()) << error;
  ASSERT_EQ(catalog->tracks.size(), 2u);
  EXPECT_EQ(catalog->tracks[0]->code, "b");
  EXPECT_EQ(catalog->tracks[0]->BeatStart(), 500);
  EXPECT_EQ(catalog->tracks[1]->code, "a");
  EXPECT_FALSE(catalog->tracks[1]->beat.has_value());
}

TEST(GameData, ObjectWithoutTracksIsAnEmptyCatalog) {
  std::string error;
  // A "tracks" member of the wrong type is treated like a missing one.
  for (const char* text : {"{}", R"({"tracks":{}})", R"({"tracks":null})"}) {
    const auto catalog = GameData::FromJson(text, error);
    ASSERT_TRUE(catalog.has_value()) << text;
    EXPECT_TRUE(catalog->tracks.empty());
  }
}

TEST(GameData, TextThatIsNotAnObjectFailsWithAReason) {
  for (const char* text : {"", "<html>502 Bad Gateway</html>", "[]", "\"tracks\"", "{\"tracks\":[", "null"}) {
    SCOPED_TRACE(text);
    // Declared inside the loop so that an earlier message cannot pass for this one.
    std::string error;
    EXPECT_FALSE(GameData::FromJson(text, error).has_value());
    EXPECT_FALSE(error.empty());
  }
}

TEST(GameData, WritesTracksMember) {
  GameData catalog;
  catalog.tracks.push_back(std::make_shared<SongData>());
  catalog.tracks.push_back(nullptr);
  const std::string text = catalog.ToJson();
  // Searching backwards from position 0 makes this a test of how the text begins.
  EXPECT_EQ(text.rfind(R"({"tracks":[{"id":0,)", 0), 0u) << text;
  std::string error;
  const auto back = GameData::FromJson(text, error);
  ASSERT_TRUE(back.has_value());
  // Two entries went in, but the null one does not survive the round trip.
  EXPECT_EQ(back->tracks.size(), 1u);
}

}  // namespace
}  // namespace tovo
