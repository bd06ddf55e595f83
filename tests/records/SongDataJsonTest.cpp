/*
 * Checks how song records turn into JSON text and come back, and what survives when the text is
 * damaged. Write and Read are the two halves of the round trip that the SongDataJson tests use,
 * alone for exact text or reading and together for what a save and load preserves. The last test
 * covers a whole profile, comparing UserData::ToJson with a document assembled from the same
 * records.
 */
#include "data/SongData.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>

#include "data/JsonHelper.h"
#include "data/UserData.h"

namespace tovo {
namespace {

std::string Write(const SongData& song) { return JsonHelper::Dump(song.ToJsonValue()); }
// The parse throws on malformed JSON, so the damage in these tests lies in the members' values,
// never in the syntax.
SongData Read(const std::string& text) { return SongData::FromJsonValue(nlohmann::json::parse(text)); }

// The whole text is compared, so adding, renaming or moving a member fails here. A missing beat is
// still written, as start 0 with an empty list.
TEST(SongDataJson, NewRecordWritesEveryMemberInOrder) {
  EXPECT_EQ(Write(SongData{}),
            R"({"id":0,"code":"","name":"","detail":"","urlAudio":"","updateTime":"",)"
            R"("beat":{"start":0,"list":[]},"isLocal":false,"bestScore":0,"isMusicBackground":false,)"
            R"("unlockType":0,"unlockValue":0,"star":0})");
}

TEST(SongDataJson, FilledRecordWritesItsValues) {
  SongData song;
  song.id = 7;
  song.code = "c7";
  song.name = "Seven";
  song.detail = "d";
  song.urlAudio = "http://host/c7.mp3";
  song.updateTime = "2023-06-15T12:00:00Z";
  song.beat = BeatData{1500, {1500, 2000}};
  song.isLocal = true;
  song.bestScore = 42;
  song.isMusicBackground = true;
  song.unlockType = UnlockType::MONEY;
  song.unlockValue = 30;
  song.star = 3;
  EXPECT_EQ(Write(song),
            R"({"id":7,"code":"c7","name":"Seven","detail":"d","urlAudio":"http://host/c7.mp3",)"
            R"("updateTime":"2023-06-15T12:00:00Z","beat":{"start":1500,"list":[1500,2000]},"isLocal":true,)"
            R"("bestScore":42,"isMusicBackground":true,"unlockType":1,"unlockValue":30,"star":3})");
}

// The round trip is not symmetrical: a song saved without beats loads with a beat object that is
// empty. After a load, has_value therefore does not tell whether there are beats to play.
TEST(SongDataJson, SongWithoutBeatComesBackWithEmptyBeat) {
  SongData song;
  song.code = "local.mp3";
  ASSERT_FALSE(song.beat.has_value());
  EXPECT_EQ(song.BeatStart(), 0);
  EXPECT_TRUE(song.BeatList().empty());

  const SongData back = Read(Write(song));
  ASSERT_TRUE(back.beat.has_value());
  EXPECT_EQ(back.beat->start, 0);
  EXPECT_TRUE(back.beat->list.empty());
  EXPECT_EQ(back.name, "");
  EXPECT_EQ(back.detail, "");
  EXPECT_EQ(back.urlAudio, "");
  EXPECT_EQ(back.updateTime, "");
}

// Unlike an empty beat object, a null beat reads as no beat at all. Unknown members are not
// carried along, so the next write loses them.
TEST(SongDataJson, ReadsMembersInAnyOrderAndIgnoresUnknownOnes) {
  const SongData song = Read(R"({"star":2,"extra":{"x":[1,2]},"unlockType":2,"code":"a","id":3,"beat":null})");
  EXPECT_EQ(song.star, 2);
  EXPECT_EQ(song.unlockType, UnlockType::ADS);
  EXPECT_EQ(song.code, "a");
  EXPECT_EQ(song.id, 3);
  EXPECT_FALSE(song.beat.has_value());
  EXPECT_EQ(Write(song).find("extra"), std::string::npos);
}

TEST(SongDataJson, BeatTicksKeepAll64Bits) {
  SongData song;
  // The extremes of the type and 2^53 + 1 would change on a detour through double, which turns
  // 9007199254740993 into 9007199254740992.
  const int64_t big = std::numeric_limits<int64_t>::max();
  const int64_t small = std::numeric_limits<int64_t>::min();
  song.beat = BeatData{9007199254740993, {big, small, 9007199254740993}};  // 2^53 + 1 is not a double
  const SongData back = Read(Write(song));
  ASSERT_TRUE(back.beat.has_value());
  EXPECT_EQ(back.beat->start, 9007199254740993);
  EXPECT_EQ(back.beat->list, (std::vector<int64_t>{big, small, 9007199254740993}));
}

// Damaged members must never stop a profile from loading: each one keeps the new-record value.
TEST(SongDataJson, WrongTypedMembersReadAsMissing) {
  // Nothing is converted between types: "7" is not a number, 1 and "true" are not booleans, and
  // [3] is not unwrapped. Numbers of the right kind fail too when they do not fit: 1e300 and
  // 99999999999 exceed an int, and 9 is no unlock type.
  const SongData song = Read(
      R"({"id":"7","code":5,"name":null,"detail":[],"urlAudio":{},"updateTime":true,)"
      R"("beat":"none","isLocal":1,"bestScore":1e300,"isMusicBackground":"true",)"
      R"("unlockType":9,"unlockValue":99999999999,"star":[3]})");
  EXPECT_EQ(song.id, 0);
  EXPECT_EQ(song.code, "");
  EXPECT_EQ(song.name, "");
  EXPECT_EQ(song.detail, "");
  EXPECT_EQ(song.urlAudio, "");
  EXPECT_EQ(song.updateTime, "");
  EXPECT_FALSE(song.beat.has_value());
  EXPECT_FALSE(song.isLocal);
  EXPECT_EQ(song.bestScore, 0);
  EXPECT_FALSE(song.isMusicBackground);
  EXPECT_EQ(song.unlockType, UnlockType::NONE);
  EXPECT_EQ(song.unlockValue, 0);
  EXPECT_EQ(song.star, 0);
}

TEST(SongDataJson, DamagedBeatKeepsWhatItCan) {
  // Bad entries are dropped rather than read as 0, so the list closes up: "y", null and 1e30,
  // which is beyond 64 bits, vanish, and 200.9 is cut to 200. A bad start falls back to 0 without
  // costing the list.
  const SongData song = Read(R"({"beat":{"start":"x","list":[100,"y",200.9,null,1e30,300]}})");
  ASSERT_TRUE(song.beat.has_value());
  EXPECT_EQ(song.beat->start, 0);
  EXPECT_EQ(song.beat->list, (std::vector<int64_t>{100, 200, 300}));

  const SongData noList = Read(R"({"beat":{"start":5,"list":7}})");
  ASSERT_TRUE(noList.beat.has_value());
  EXPECT_EQ(noList.beat->start, 5);
  EXPECT_TRUE(noList.beat->list.empty());
}

TEST(SongDataJson, FractionalNumbersAreCutToIntegers) {
  EXPECT_EQ(Read(R"({"bestScore":1.5,"unlockType":2.0})").bestScore, 1);
  EXPECT_EQ(Read(R"({"unlockType":2.0})").unlockType, UnlockType::ADS);
}

// A file picked on the phone may have a name that is not UTF-8; saving must still work.
TEST(SongDataJson, InvalidUtf8TextIsReplacedNotFatal) {
  SongData song;
  song.name = std::string("song\xFF\xFE.mp3");
  song.urlAudio = "/music/" + song.name;
  std::string text;
  // The JSON library's default dump throws on text that is not UTF-8, so Dump has to replace
  // instead. The two bad bytes become one U+FFFD each.
  ASSERT_NO_THROW(text = Write(song));
  const SongData back = Read(text);
  EXPECT_EQ(back.name, "song\xEF\xBF\xBD\xEF\xBF\xBD.mp3");
  EXPECT_EQ(back.urlAudio, "/music/song\xEF\xBF\xBD\xEF\xBF\xBD.mp3");
}

}  // namespace
}  // namespace tovo

namespace tovo {
namespace {

// The profile is written straight to text; byte for byte it is what the JSON writer makes
// of the same records, whatever their texts hold.
TEST(SongListWriteTest, TheDirectWriteIsTheJsonWritersOwn) {
  const std::string texts[] = {"plain",  "quote \" and \\ back", "line\nbreak\ttab\x01", "café ♪ 😀",
                               "bad \xFF byte", "cut \xE2\x82", "", "del \x7F /slash"};
  UserData profile;
  profile.playCount = 3;
  profile.money = -2;
  // The shifted indexes put each of the eight texts into each text member once. Songs 0, 3 and 6
  // have no beat, and the ids run from -3 to 4, so negative numbers are written too.
  for (size_t i = 0; i < std::size(texts); ++i) {
    auto song = std::make_shared<SongData>();
    song->id = static_cast<int>(i) - 3;
    song->code = texts[i];
    song->name = texts[(i + 1) % std::size(texts)];
    song->detail = texts[(i + 2) % std::size(texts)];
    song->urlAudio = texts[(i + 3) % std::size(texts)];
    song->updateTime = texts[(i + 4) % std::size(texts)];
    if (i % 3 != 0) song->beat = BeatData{static_cast<int64_t>(i) * 1000, {-5, 0, INT64_MAX, 1461}};
    song->isLocal = i % 2 == 0;
    song->isMusicBackground = i == 4;
    song->bestScore = static_cast<int>(i) * 100;
    song->unlockType = static_cast<UnlockType>(i % 3);
    song->unlockValue = INT32_MAX;
    song->star = static_cast<int>(i % 4);
    profile.songList.push_back(song);
  }
  // A null entry has to come out the same from both writers.
  profile.songList.push_back(nullptr);
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "with songs kept aside" : "without");
    if (kept) profile.keptSongs = {profile.songList[1], profile.songList[2]};
    // An ordered object keeps members as inserted, where the plain json type would sort them by
    // name. keptSongs is added only when there are songs in it, so a profile without any must not
    // write that member.
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    document["playCount"] = profile.playCount;
    document["money"] = profile.money;
    document["songList"] = SongData::ListToJsonValue(profile.songList);
    if (kept) document["keptSongs"] = SongData::ListToJsonValue(profile.keptSongs);
    EXPECT_EQ(profile.ToJson(), JsonHelper::Dump(document));
  }
}

}  // namespace
}  // namespace tovo
