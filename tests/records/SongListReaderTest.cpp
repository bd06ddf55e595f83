// The one-pass reader of catalogs and profiles must read every document it takes exactly
// as the JSON tree does, and leave to the tree every document it cannot be sure of.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "data/GameData.h"
#include "data/JsonHelper.h"
#include "data/SongListReader.h"
#include "data/UserData.h"

namespace tovo {
namespace {

// A song list as the tree reads it, written out for comparison.
std::string TreeList(const nlohmann::json& document, const char* member) {
  // A missing member gives the same word that ReadList gives for a list that was not read, so the
  // two results compare as plain strings. A member that is there but is no list still goes through
  // ListFromJsonValue.
  const auto it = document.find(member);
  if (it == document.end()) return "absent";
  return JsonHelper::Dump(SongData::ListToJsonValue(SongData::ListFromJsonValue(*it)));
}

// The songs go out through the same ListToJsonValue and Dump as in TreeList, so a difference
// between the two strings comes from the reading, not from the writing.
std::string ReadList(const std::optional<SongData::List>& songs) {
  return songs ? JsonHelper::Dump(SongData::ListToJsonValue(*songs)) : "absent";
}

// The id and code stand first and end in a comma, so `members` must hold at least one member: an
// empty string would leave that comma before the closing brace, which is not JSON.
std::string Song(const std::string& members) { return R"({"tracks":[{"id":1,"code":"a",)" + members + "}]}"; }

TEST(SongListReaderTest, ReadsWhatTheTreeReads) {
  const struct {
    const char* name;
    std::string text;
    // True while the reader takes every value just as it stands. A default, a value held to its
    // range, a skipped element, a cut name or an unknown member makes it false. Spacing, escapes
    // and absent members do not: the last case has no id and no beat start, and still expects
    // true.
    bool asWritten;
  } cases[] = {
      {"a catalog", R"({"tracks":[{"id":4,"code":"neon","name":"Neon","detail":"D","urlAudio":"http://x/a.ogg",)"
                    R"("updateTime":"2026-01-01","beat":{"start":1000,"list":[1000,1500,2000]}}]})",
       true},
      {"escapes and characters beyond ASCII",
       Song(R"("name":"caf\u00e9 \ud83c\udfb5 \"q\" \\ \/ \b\f\n\r\t","detail":"Ünïcødé ♪ 😀")"), true},
      {"members of another type keep their defaults",
       Song(R"("name":7,"star":"3","isLocal":1,"unlockType":true,"beat":[1,2],"bestScore":null)"), false},
      {"ticks that are not numbers are passed over", Song(R"("beat":{"start":"x","list":[1000,"a",null,2000]})"),
       false},
      {"a beat list that is not a list", Song(R"("beat":{"start":1000,"list":{"a":1}})"), false},
      {"values out of range are held to it",
       Song(R"("star":9,"bestScore":-4,"unlockValue":99999999999,"unlockType":5)"), false},
      {"unknown members, deep ones too",
       Song(R"("future":{"a":[1,{"b":[true,false,null,"s"]}],"c":-2},"star":2)"), false},
      {"elements that are not songs", R"({"tracks":[1,"x",null,[],{"code":"a"},true]})", false},
      {"a name past its length is cut", Song(R"("name":")" + std::string(600, 'n') + R"(")"), false},
      {"tracks that are not a list", R"({"tracks":{"code":"a"}})", false},
      {"space everywhere", " \n{ \"tracks\" :\t[ { \"code\" : \"a\" , \"beat\" : { \"list\" : [ 1 , 2 ] } } ] }\r\n",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = SongListReader::Read(c.text);
    ASSERT_TRUE(read.has_value());
    // This parse throws on bad text, so each case above has to be valid JSON, however odd its
    // values are.
    const nlohmann::json tree = nlohmann::json::parse(c.text);
    EXPECT_EQ(ReadList(read->tracks), TreeList(tree, "tracks"));
    EXPECT_EQ(read->asWritten, c.asWritten);
  }
}

// An empty result means only that the reader declines, not that the text is bad: 2.5 is valid
// JSON, a cut document is not. Size counts by digits: 1234567890123456789 would fit in 64 bits but
// has 19 digits and is declined, while the 11 digits of 99999999999 in the test above are read and
// held to the range.
TEST(SongListReaderTest, LeavesToTheTreeWhatItCannotBeSureOf) {
  const struct {
    const char* name;
    // In the texts with \x01 and \xFF, the z that follows ends the hex escape. A hex digit in its
    // place would be taken into the escape and change the byte.
    std::string text;
  } cases[] = {
      {"a member named twice", Song(R"("star":1,"star":2)")},
      {"a top-level member named twice", R"({"tracks":[],"tracks":[{"code":"a"}]})"},
      {"a fraction", Song(R"("star":2.5)")},
      {"an exponent", Song(R"("id":1e3)")},
      {"a number past 18 digits", Song(R"("bestScore":1234567890123456789)")},
      {"a number past any whole number", Song(R"("bestScore":-29999999999999999999999)")},
      {"a tick past any whole number", Song(R"("beat":{"list":[1000,99999999999999999999999]})")},
      {"a leading zero", Song(R"("star":01)")},
      {"a lone surrogate escape", Song(R"("name":"\ud800")")},
      {"a raw control character", Song("\"name\":\"a\x01z\"")},
      {"a byte that is not UTF-8", Song("\"name\":\"a\xFFz\"")},
      {"an encoded surrogate", Song("\"detail\":\"\xED\xA0\x80\"")},
      {"a cut sequence in a member's name", Song("\"n\xE2\x82\":1")},
      {"a byte beyond ASCII outside a string", Song("\"star\":\xC3\xA9")},
      {"a bad escape", Song(R"("name":"\q")")},
      {"text after the document", R"({"tracks":[]} x)"},
      {"a cut document", R"({"tracks":[{"code":"a")"},
      {"a document that is not an object", R"([{"code":"a"}])"},
      {"nothing at all", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(SongListReader::Read(c.text).has_value());
  }
}

// Strings are passed over eight bytes at a time: an escape, a character beyond ASCII, a
// control character or a bad byte is seen wherever it stands.
TEST(SongListReaderTest, WhatStandsInALongNameIsSeenAtEveryPlace) {
  const struct {
    const char* name;
    // Put between a run of a's and a run of b's. The raw strings hold the escape as JSON spells
    // it, so the reader has to decode it; the \x ones hold the byte itself.
    std::string inside;
    bool read;
  } cases[] = {
      {"an escaped quote", R"(\")", true},     {"an escape", R"(\u00e9)", true},
      {"a character beyond ASCII", "\xC3\xA9", true}, {"the end of the string", "", true},
      {"a control character", "\x01", false},   {"a bad byte", "\xFF", false},
  };
  for (const auto& c : cases) {
    // Seventeen starting places cover each remainder of eight at least twice, so the piece falls
    // on every position within an eight-byte step, wherever in memory the name begins.
    for (size_t at = 0; at < 17; ++at) {
      SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(at));
      // With 3 and the escaped quote the name is aaa\" and then 21 b's, enough for two more full
      // steps after the piece. With nothing inside, the name is 21 to 37 long, and it is the
      // closing quote that moves through the steps.
      const std::string text = Song(R"("name":")" + std::string(at, 'a') + c.inside + std::string(21, 'b') + R"(")");
      const auto read = SongListReader::Read(text);
      ASSERT_EQ(read.has_value(), c.read);
      if (read) {
        EXPECT_EQ(ReadList(read->tracks), TreeList(nlohmann::json::parse(text), "tracks"));
      }
    }
  }
}

// Whichever way a document is read, the catalog and the profile come out the same.
TEST(SongListReaderTest, CatalogAndProfileReadTheSameEitherWay) {
  UserData profile;
  profile.playCount = 7;
  profile.money = 120;
  for (int i = 0; i < 3; ++i) {
    auto song = std::make_shared<SongData>();
    song->id = i;
    song->code = "s" + std::to_string(i);
    song->name = "Song é " + std::to_string(i);
    song->beat = BeatData{1000, {1000, 1461, 1922}};
    song->star = i;
    // The three songs take the unlock types 0, 1 and 2, one each.
    song->unlockType = static_cast<UnlockType>(i % 3);
    profile.songList.push_back(song);
  }
  // A copy, so the second list shares no song object with songList.
  profile.keptSongs.push_back(std::make_shared<SongData>(*profile.songList[1]));
  const std::string text = profile.ToJson();
  const auto read = SongListReader::Read(text);
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(read->asWritten) << "the game's own profile is as it writes it";
  std::string error;
  const auto back = UserData::FromJson(text, error);
  ASSERT_TRUE(back.has_value()) << error;
  // Comparing the written text covers all that ToJson writes, keptSongs included, without naming
  // each field.
  EXPECT_EQ(back->ToJson(), text);
  // The same profile with a member the reader leaves to the tree.
  std::string odd = text;
  // The 11 characters of "money":120 become 120.0, the same amount written as a fraction, which
  // the reader declines. Were the text not found, replace would throw, so a change in how money is
  // written cannot go unnoticed.
  odd.replace(odd.find("\"money\":120"), 11, "\"money\":120.0");
  // Without this check the load below could take the one-pass way as well, and the comparison
  // would say nothing about the tree.
  ASSERT_FALSE(SongListReader::Read(odd).has_value());
  const auto tree = UserData::FromJson(odd, error);
  ASSERT_TRUE(tree.has_value()) << error;
  EXPECT_EQ(tree->ToJson(), text);

  GameData catalog;
  catalog.tracks = profile.songList;
  const auto catalogBack = GameData::FromJson(catalog.ToJson(), error);
  ASSERT_TRUE(catalogBack.has_value()) << error;
  EXPECT_EQ(catalogBack->ToJson(), catalog.ToJson());
}

TEST(SongListReaderTest, OddProfilesReadAsTheTreeReadsThem) {
  const struct {
    const char* text;
    // Null is told apart from a list of the wrong type: "x" also gives an empty songList, but
    // leaves this false.
    bool listIsNull;
    // What the loaded profile holds. A string such as "2" counts as 0, and so does -5. 3000000000
    // is more than a 32-bit int can hold and becomes 0 too, not the largest int.
    int playCount, money;
  } cases[] = {
      {R"({"playCount":2,"songList":null})", true, 2, 0},
      {R"({"money":-5,"songList":"x"})", false, 0, 0},
      {R"({"playCount":"2","money":3000000000})", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = SongListReader::Read(c.text);
    ASSERT_TRUE(read.has_value());
    EXPECT_FALSE(read->asWritten);
    EXPECT_EQ(read->songListNull, c.listIsNull);
    std::string error;
    const auto profile = UserData::FromJson(c.text, error);
    ASSERT_TRUE(profile.has_value()) << error;
    EXPECT_TRUE(profile->songList.empty());
    EXPECT_EQ(profile->playCount, c.playCount);
    EXPECT_EQ(profile->money, c.money);
  }
}

}  // namespace
}  // namespace tovo
