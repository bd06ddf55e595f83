// One bad character in a document costs that character, never the document.
#include "data/JsonTextRepair.h"

#include <gtest/gtest.h>

#include <string>

#include "data/GameData.h"

namespace tovo {
namespace {

TEST(JsonTextRepair, BadCharactersBecomeTheReplacementCharacter) {
  const std::string fffd = "\xEF\xBF\xBD";
  const struct {
    const char* name;
    std::string text;
    std::string mended;  // empty: the text is sound and left alone
    size_t repairs;
  } cases[] = {
      {"plain text", R"({"name":"Neon Drive \u00e9 \ud83d\ude00 caf\u00e9"})", "", 0},
      {"UTF-8 of every length", "{\"name\":\"\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"}", "", 0},
      {"an escaped backslash before a u", R"({"name":"C:\\ud800"})", "", 0},
      {"a lone high surrogate", R"({"name":"a\ud800b"})", R"({"name":"a\ufffdb"})", 1},
      {"a lone low surrogate", R"({"name":"a\uDC00"})", R"({"name":"a\ufffd"})", 1},
      {"a high surrogate before a plain escape", R"({"name":"\ud800\u0041"})", R"({"name":"\ufffd\u0041"})", 1},
      {"a byte that is not UTF-8", "{\"name\":\"a\xFFz\"}", "{\"name\":\"a" + fffd + "z\"}", 1},
      {"a cut sequence", "{\"name\":\"\xE2\x82\"}", "{\"name\":\"" + fffd + fffd + "\"}", 2},
      {"an overlong slash", "{\"name\":\"\xC0\xAF\"}", "{\"name\":\"" + fffd + fffd + "\"}", 2},
      {"an encoded surrogate", "{\"name\":\"\xED\xA0\x80\"}", "{\"name\":\"" + fffd + fffd + fffd + "\"}", 3},
      {"a sequence cut by the end", "\"\xF0\x9F", "\"" + fffd + fffd, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = "untouched";
    EXPECT_EQ(JsonTextRepair::Repair(c.text, out), c.repairs);
    EXPECT_EQ(out, c.repairs == 0 ? std::string("untouched") : c.mended);
  }
}

// Long runs of plain text are passed over eight bytes at a time: a bad byte, a quote or
// an escape is found at whatever place it stands in such a run.
TEST(JsonTextRepair, WhatStandsInALongPlainRunIsFoundAtEveryPlace) {
  const std::string fffd = "\xEF\xBF\xBD";
  for (size_t at = 0; at < 20; ++at) {
    SCOPED_TRACE(at);
    const std::string before = "[" + std::string(at, '1') + ",";
    const std::string after = "," + std::string(30, '2') + "]";
    std::string out;
    EXPECT_EQ(JsonTextRepair::Repair(before + "\"a\xFFz\"" + after, out), 1u);
    EXPECT_EQ(out, before + "\"a" + fffd + "z\"" + after);
    EXPECT_EQ(JsonTextRepair::Repair(before + R"("a\ud800")" + after, out), 1u);
    EXPECT_EQ(out, before + R"("a\ufffd")" + after);
    // Outside a string the same six characters are not an escape.
    EXPECT_EQ(JsonTextRepair::Repair(before + R"(\ud800)" + after, out), 0u);
  }
}

// A catalog whose songs carry one bad name each still brings every song, the bad
// character shown as U+FFFD.
TEST(JsonTextRepair, ABadNameCostsNoSongOfTheCatalog) {
  const std::string catalog = std::string(R"({"tracks":[)") +
                              R"({"id":1,"code":"one","name":"lone \ud800 surrogate"},)" +
                              "{\"id\":2,\"code\":\"two\",\"name\":\"bad \xFF byte\"}," +
                              R"({"id":3,"code":"three","name":"fine"}]})";
  std::string error;
  const auto data = GameData::FromJson(catalog, error);
  ASSERT_TRUE(data) << error;
  ASSERT_EQ(data->tracks.size(), 3u);
  EXPECT_EQ(data->tracks[0]->name, "lone \xEF\xBF\xBD surrogate");
  EXPECT_EQ(data->tracks[1]->name, "bad \xEF\xBF\xBD byte");
  EXPECT_EQ(data->tracks[2]->name, "fine");
}

}  // namespace
}  // namespace tovo
