/*
 * Checks how JsonHelper writes lists of records as a document with a single Items array and reads
 * them back. Text goes through the FromJson and ToJson templates for SongData and BeatData. The
 * parsing tests look at the returned vector and, where failure matters, at the log lines that the
 * fixture gathers in `lines`.
 */
#include "data/JsonHelper.h"

#include <gtest/gtest.h>

#include "RecordsFixture.h"
#include "data/SongData.h"

namespace tovo {
namespace {

class JsonHelperTest : public RecordsFixture {};

TEST_F(JsonHelperTest, EmptyWithoutALogLineWhenThereAreNoItems) {
  for (const char* text : {"{}", R"({"Other":[1]})", R"({"Items":5})", "null"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(JsonHelper::FromJson<SongData>(text).empty());
  }
  // The fixture keeps lines from all four rounds of the loop, so one check at the end covers every
  // text.
  EXPECT_TRUE(lines.empty());
}

TEST_F(JsonHelperTest, TextThatIsNotJsonLogsAndGivesEmpty) {
  const auto items = JsonHelper::FromJson<SongData>("{\"Items\":[");
  EXPECT_TRUE(items.empty());
  ASSERT_EQ(lines.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test that
  // leaves the parser's own wording open.
  EXPECT_EQ(lines[0].rfind("JsonHelper -> FromJson<SongData> throw exp: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[0].substr(lines[0].size() - 2), "  ");
}

// The text is valid JSON, yet an array at the top logs an error, while a top-level null gives an
// empty list silently.
TEST_F(JsonHelperTest, TopLevelArrayIsReportedLikeAFailedParse) {
  EXPECT_TRUE(JsonHelper::FromJson<BeatData>("[{}]").empty());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("JsonHelper -> FromJson<BeatData> throw exp: ", 0), 0u) << lines[0];
}

TEST_F(JsonHelperTest, RoundTripsItemsInOrder) {
  std::vector<SongData> songs(3);
  songs[0].code = "a";
  songs[1].code = "b";
  // Only the middle song gets a beat, so beats attached to the wrong item would show.
  songs[1].beat = BeatData{10, {10, 20}};
  songs[2].code = "c";
  const auto back = JsonHelper::FromJson<SongData>(JsonHelper::ToJson(songs));
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].code, "a");
  EXPECT_EQ(back[1].code, "b");
  EXPECT_EQ(back[1].BeatList(), (std::vector<int64_t>{10, 20}));
  EXPECT_EQ(back[2].code, "c");
}

TEST_F(JsonHelperTest, NonObjectItemsAreSkipped) {
  const auto items = JsonHelper::FromJson<SongData>(R"({"Items":[1,{"code":"x"},null,"s"]})");
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].code, "x");
}

TEST_F(JsonHelperTest, CompactOrIndented) {
  const std::vector<BeatData> beats{BeatData{1, {2}}};
  EXPECT_EQ(JsonHelper::ToJson(beats), R"({"Items":[{"start":1,"list":[2]}]})");
  // Compact output is the default; passing true indents each level by four spaces.
  EXPECT_EQ(JsonHelper::ToJson(beats, false), JsonHelper::ToJson(beats));
  EXPECT_EQ(JsonHelper::ToJson(beats, true),
            "{\n"
            "    \"Items\": [\n"
            "        {\n"
            "            \"start\": 1,\n"
            "            \"list\": [\n"
            "                2\n"
            "            ]\n"
            "        }\n"
            "    ]\n"
            "}");
  EXPECT_EQ(JsonHelper::ToJson(std::vector<SongData>{}), R"({"Items":[]})");
}

}  // namespace
}  // namespace tovo
