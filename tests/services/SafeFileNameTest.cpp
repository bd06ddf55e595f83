/*
 * Checks how raw text becomes a file name and how a number is put into one. A table runs raw names
 * through Make and compares whole results, covering separators, control and invisible characters,
 * stray bytes and missing extensions. Two further tests cover the length limit and WithNumber.
 */
#include "platform/plugin/SafeFileName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::SafeFileName;

struct Case {
  std::string raw;
  // Extension without its dot, appended when raw has no usable one; a fallback that is itself
  // unusable gives way to audio, as in name.audio.
  std::string fallback;
  std::string expected;
};

TEST(SafeFileNameTest, MakesNamesSafeToCreateAndToShow) {
  const Case cases[] = {
      {"My_Song.mp3", "mp3", "My_Song.mp3"},
      {"track.live.mp3", "mp3", "track.live.mp3"},
      {"no extension", "ogg", "no extension.ogg"},
      {".mp3", "mp3", "song.mp3"},
      {".hidden.flac", "flac", "hidden.flac"},
      {"..", "wav", "song.wav"},
      {"", "mp3", "song.mp3"},
      {"a/b\\c.mp3", "mp3", "a_b_c.mp3"},
      {"line\nbreak\t.mp3", "mp3", "line_break_.mp3"},
      {"what?*<>|\":.mp3", "mp3", "what_______.mp3"},
      {"  padded  .mp3", "mp3", "padded.mp3"},
      {"weird.ext with space", "mp3", "weird.ext with space.mp3"},
      // Right-to-left override and zero-width characters could disguise a name.
      {"evil\u202Egpj.mp3", "mp3", "evilgpj.mp3"},
      {"zero\u200Bwidth.mp3", "mp3", "zerowidth.mp3"},
      {"Caf\xE9.mp3", "mp3", "Caf\u00E9.mp3"},        // Latin-1 byte read as é
      {"bad\x80\xFF.mp3", "mp3", "bad_\u00FF.mp3"},   // a C1 byte is a control
      {"\xC0\xAFover.mp3", "mp3", "\u00C0\u00AFover.mp3"},  // an overlong '/' is no slash
      {"\xED\xA0\x80surrogate.mp3", "mp3", "\u00ED\u00A0_surrogate.mp3"},
      {"日本語の歌.flac", "flac", "日本語の歌.flac"},
      {"name", "not-an-ext!", "name.audio"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SafeFileName::Make(c.raw, c.fallback), c.expected) << "raw: " << c.raw;
  }
}

TEST(SafeFileNameTest, LongNamesAreCutAtACharacterBoundary) {
  std::string raw = "x";
  for (int i = 0; i < 100; ++i) raw += "é";  // 201 bytes; byte 120 is inside an é
  std::string safe = SafeFileName::Make(raw + ".mp3", "mp3");
  // The x takes byte 0 and each é two bytes, so one é covers bytes 119 and 120. Keeping 120 bytes
  // would split it, hence 119: the x and 59 whole é.
  EXPECT_EQ(safe, raw.substr(0, 119) + ".mp3");
}

TEST(SafeFileNameTest, NumbersGoBeforeTheExtension) {
  EXPECT_EQ(SafeFileName::WithNumber("My_Song.mp3", 2), "My_Song_2.mp3");
  EXPECT_EQ(SafeFileName::WithNumber("a.b.ogg", 3), "a.b_3.ogg");
}

}  // namespace
