#include "data/TextBounds.h"

#include <gtest/gtest.h>

#include <string>

#include "data/GameData.h"

namespace tovo {
namespace {

TEST(TextBounds, CutsByCharactersAndBytesNeverInsideACharacter) {
  const std::string e = "\xC3\xA9";          // é, two bytes
  const std::string cat = "\xF0\x9F\x90\xB1";  // 🐱, four bytes
  struct Case {
    std::string text;
    size_t chars, bytes;
    std::string want;
  };
  const Case cases[] = {
      {"abc", 3, 3, "abc"},
      {"abcd", 3, 10, "abc"},
      {"abcd", 10, 2, "ab"},
      {e + e + e, 2, 10, e + e},
      {e + e + e, 10, 5, e + e},             // the third é would end at byte 6
      {"ab" + cat, 10, 5, "ab"},              // never half a cat
      {"ab" + cat, 10, 6, "ab" + cat},
      {cat + cat, 1, 100, cat},
      {"", 0, 0, ""},
      {"x", 0, 10, ""},
      {"a\x80\x80" "b", 10, 3, "a\x80\x80"},  // stray continuation bytes travel with their lead
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    const bool cut = TextBounds::Cut(text, c.chars, c.bytes);
    EXPECT_EQ(text, c.want);
    EXPECT_EQ(cut, c.want != c.text);
  }
}

// A catalog can hold texts of any size; what the game keeps is bounded before any screen
// sees it.
TEST(TextBounds, CatalogTextsAreCutWhenRead) {
  const std::string huge(1 << 20, 'n');
  const std::string doc = R"({"tracks":[{"id":1,"code":")" + huge + R"(","name":")" + huge + R"(","detail":")" + huge +
                          R"(","urlAudio":"http://x/a.mp3"}]})";
  std::string error;
  const auto catalog = GameData::FromJson(doc, error);
  ASSERT_TRUE(catalog.has_value()) << error;
  ASSERT_EQ(catalog->tracks.size(), 1u);
  const SongData& song = *catalog->tracks[0];
  EXPECT_EQ(song.code.size(), TextBounds::kCodeBytes);
  EXPECT_EQ(song.name.size(), TextBounds::kNameChars);
  EXPECT_EQ(song.detail.size(), TextBounds::kDetailChars);
  EXPECT_EQ(song.urlAudio, "http://x/a.mp3");
}

}  // namespace
}  // namespace tovo
