/*
 * Runs CatalogMerge::Merge on small hand-made profiles and catalogs and checks the song list it
 * leaves in the profile. Song and Local build catalog records and the player's own records, and
 * Codes reduces a merged list to its codes, so order and membership compare in one line. Merge
 * rewrites the profile it is given, so one call plays a launch and another call on the result
 * plays a relaunch. The cases cover row order, locks and prices, whose fields win for a song known
 * to both sides, progress on songs a catalog lacks, and ids.
 */
#include "data/CatalogMerge.h"

#include "platform/engine/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tovo {
namespace {

// Name, detail and audio address come from the code and the beats from the id, so a row's content
// shows which record it came from: Song(3, "three") has beats at 1003 and 2003.
std::shared_ptr<SongData> Song(int id, const std::string& code, const std::string& time = "2023-01-01T00:00:00Z") {
  auto song = std::make_shared<SongData>();
  song->id = id;
  song->code = code;
  song->name = "name " + code;
  song->detail = "detail " + code;
  song->urlAudio = "http://songs/" + code + ".mp3";
  song->updateTime = time;
  song->beat = BeatData{1000 + id, {1000 + id, 2000 + id}};
  return song;
}

// No id, beats or update time is set here; a test that needs an id clash sets the id itself.
std::shared_ptr<SongData> Local(const std::string& file) {
  auto song = std::make_shared<SongData>();
  song->code = file;
  song->name = file;
  song->detail = "From Local";
  song->urlAudio = "/music/" + file;
  song->isLocal = true;
  return song;
}

std::vector<std::string> Codes(const UserData& profile) {
  std::vector<std::string> codes;
  for (const auto& song : profile.songList) codes.push_back(song->code);
  return codes;
}

// Sorting puts equal ids side by side, so one pass over neighbours finds a repeat: 5, 6, 5 becomes
// 5, 5, 6. An empty list counts as unique.
bool IdsAreUnique(const UserData& profile) {
  std::vector<int> ids;
  for (const auto& song : profile.songList) ids.push_back(song->id);
  std::sort(ids.begin(), ids.end());
  return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

GameData Catalog(SongData::List tracks) { return GameData{std::move(tracks)}; }

TEST(CatalogMerge, FirstLaunchListsCatalogInIdOrderWithRepeatingLocks) {
  UserData profile;
  auto priced = Song(1, "one");
  priced->unlockType = UnlockType::MONEY;  // lock values in the catalog are not used
  priced->unlockValue = 999;
  priced->star = 3;
  const GameData catalog = Catalog({Song(4, "four"), priced, Song(3, "three"), Song(2, "two"), Song(5, "five")});

  ASSERT_TRUE(CatalogMerge::Merge(profile, catalog));
  EXPECT_EQ(Codes(profile), (std::vector<std::string>{"select_file", "one", "two", "three", "four", "five"}));

  const SongData& picker = *profile.songList[0];
  EXPECT_EQ(picker.id, -1);
  EXPECT_EQ(picker.name, "Play My Song");
  EXPECT_EQ(picker.unlockType, UnlockType::NONE);
  EXPECT_FALSE(picker.beat.has_value());
  EXPECT_EQ(picker.urlAudio, "");

  // Lock and price follow the row's position among the catalog rows, counted from 0. The types
  // repeat in threes while the price climbs by 10 without wrapping: position 3 is NONE again yet
  // carries 30, and position 4 is MONEY at 40. The picker takes no position, hence the i + 1
  // below.
  const UnlockType pattern[] = {UnlockType::NONE, UnlockType::MONEY, UnlockType::ADS, UnlockType::NONE,
                                UnlockType::MONEY};
  for (int i = 0; i < 5; ++i) {
    const SongData& song = *profile.songList[i + 1];
    SCOPED_TRACE(song.code);
    EXPECT_EQ(song.id, i + 1);
    EXPECT_EQ(song.unlockType, pattern[i]);
    EXPECT_EQ(song.unlockValue, 10 * i);
    EXPECT_EQ(song.star, 0);
    EXPECT_EQ(song.bestScore, 0);
    EXPECT_EQ(song.detail, "detail " + song.code);
    EXPECT_EQ(song.BeatStart(), 1000 + song.id);
  }
}

// Three songs share id 2, so ordering by id has to be stable to leave them as the catalog gives
// them. Their ids must still differ after the merge.
TEST(CatalogMerge, EqualIdsKeepDocumentOrder) {
  UserData profile;
  ASSERT_TRUE(CatalogMerge::Merge(profile, Catalog({Song(2, "b1"), Song(1, "a"), Song(2, "b2"), Song(2, "b3")})));
  EXPECT_EQ(Codes(profile), (std::vector<std::string>{"select_file", "a", "b1", "b2", "b3"}));
  EXPECT_TRUE(IdsAreUnique(profile));
}

// The owned song uses up position 0, so the new one stands at position 1 and gets MONEY at 10.
// Counting new songs alone would give it NONE at 0.
TEST(CatalogMerge, PriceAdvancesForSongsThePlayerAlreadyHas) {
  UserData profile;
  auto owned = Song(1, "owned");
  owned->unlockType = UnlockType::NONE;
  owned->unlockValue = 0;
  profile.songList.push_back(owned);
  ASSERT_TRUE(CatalogMerge::Merge(profile, Catalog({Song(1, "owned"), Song(2, "fresh")})));
  const SongData& fresh = *profile.songList[2];
  EXPECT_EQ(fresh.unlockType, UnlockType::MONEY);
  EXPECT_EQ(fresh.unlockValue, 10);
}

// The saved song and the catalog song share the code "hit" but have ids 7 and 9, so they can be
// paired by code only. Their other texts and beats differ too, which shows whose value a merged
// field holds.
class SavedSongUpdate : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }

  // Rebuilds both records and the list, because a merge rewrites the profile. Both pointers get
  // new objects, so a test sets its own values after this call.
  void Reset() {
    saved = Song(7, "hit", "2023-01-01T00:00:00Z");
    saved->name = "Old name";
    saved->detail = "Old detail";
    saved->urlAudio = "http://old/hit.mp3";
    saved->beat = BeatData{1, {1, 2, 3}};
    saved->star = 2;
    saved->bestScore = 140;
    saved->unlockType = UnlockType::ADS;
    saved->unlockValue = 20;
    saved->isMusicBackground = true;
    profile.songList = {saved};

    fromCatalog = Song(9, "hit");
    fromCatalog->name = "New name";
    fromCatalog->detail = "New detail";
    fromCatalog->urlAudio = "http://new/hit.mp3";
    fromCatalog->beat = BeatData{500, {500, 900}};
  }

  // The reference points at a song owned by profile.songList, so use it before the next Reset or
  // merge. The two expected rows are the picker and "hit", in that order.
  const SongData& Merged(std::vector<std::string>* audioChanged = nullptr) {
    EXPECT_TRUE(CatalogMerge::Merge(profile, Catalog({fromCatalog}), tovo::CatalogSource::Server, audioChanged));
    EXPECT_EQ(profile.songList.size(), 2u);
    return *profile.songList.back();
  }

  // The detail stays old even where the catalog's name is taken. The menu music mark, set in
  // Reset, is the one saved value here that must be cleared.
  void ExpectProgressKept(const SongData& song) {
    EXPECT_EQ(song.id, 7);  // the saved id stays
    EXPECT_EQ(song.detail, "Old detail");
    EXPECT_EQ(song.star, 2);
    EXPECT_EQ(song.bestScore, 140);
    EXPECT_EQ(song.unlockType, UnlockType::ADS);
    EXPECT_EQ(song.unlockValue, 20);
    EXPECT_FALSE(song.isMusicBackground);
    EXPECT_FALSE(song.isLocal);
  }

  UserData profile;
  std::shared_ptr<SongData> saved;
  std::shared_ptr<SongData> fromCatalog;
};

// The catalog's texts win when it is newer; its beats go with the audio they were
// measured on, so an older catalog (the shipped copy, after the server updated the song)
// leaves the newer beats in place; new audio is reported, so its cached copy is dropped.
TEST_F(SavedSongUpdate, CatalogTextsWinWhenNewerOrWhenATimeDoesNotParse) {
  // The audio always goes with the beats: a catalog whose beats are taken brings its
  // audio address too, newer or not, and that is new audio.
  const struct {
    // Times compare as instants, not as text: 09:00+09:00 is 00:00Z, so a catalog at 01:00Z is an
    // hour newer although its text sorts lower. 2023 has no 29 February, so "2023-02-29" counts as
    // a time that does not parse.
    const char* savedTime;
    const char* catalogTime;
    // Decides the name and the update time; when both times parse, the catalog must be strictly
    // newer.
    bool catalogWins;
    // Decides the beats, the audio address and the audioChanged report. An equal time is enough,
    // so this can be true while catalogWins is false.
    bool catalogBeats;
  } cases[] = {
      {"2023-01-01T00:00:00Z", "2023-01-01T00:00:01Z", true, true},
      {"2023-01-01T00:00:00Z", "2022-12-31T23:59:59Z", false, false},
      {"2023-01-01 10:00", "2023-01-01T12:00+02:00", false, true},  // the same instant is not newer
      {"2023-01-01T00:00:00Z", "2023-01-01T00:00:00Z", false, true},
      {"2023-01-01T09:00:00+09:00", "2023-01-01T01:00:00Z", true, true},
      {"", "2023-05-01", true, true},
      {"2023-01-01", "next week", true, true},
      {"2023-02-29", "2023-01-01", true, true},
      {"soon", "later", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.savedTime) + " vs " + c.catalogTime);
    Reset();
    saved->updateTime = c.savedTime;
    fromCatalog->updateTime = c.catalogTime;
    std::vector<std::string> audioChanged;
    const SongData& song = Merged(&audioChanged);
    ExpectProgressKept(song);
    EXPECT_EQ(song.name, c.catalogWins ? "New name" : "Old name");
    EXPECT_EQ(song.urlAudio, c.catalogBeats ? "http://new/hit.mp3" : "http://old/hit.mp3");
    EXPECT_EQ(song.updateTime, c.catalogWins ? c.catalogTime : c.savedTime);
    ASSERT_TRUE(song.beat.has_value());
    EXPECT_EQ(song.beat->start, c.catalogBeats ? 500 : 1);
    EXPECT_EQ(audioChanged, c.catalogBeats ? std::vector<std::string>{"hit"} : std::vector<std::string>{});
  }
}

// An unreadable time lets the catalog win, but the report depends on the address itself: with the
// same urlAudio on both sides no code is added, so the cached audio is not dropped for nothing.
TEST_F(SavedSongUpdate, TheSameAudioUnderAnUnreadableTimeIsNotNewAudio) {
  saved->updateTime = "soon";
  fromCatalog->updateTime = "soon";
  fromCatalog->urlAudio = saved->urlAudio;
  std::vector<std::string> audioChanged;
  Merged(&audioChanged);
  EXPECT_TRUE(audioChanged.empty());
  fromCatalog->urlAudio = "http://elsewhere/hit.ogg";
  Reset();
  saved->updateTime = fromCatalog->updateTime = "soon";
  Merged(&audioChanged);
  EXPECT_EQ(audioChanged, std::vector<std::string>{"hit"});
}

// Reset gives both records the same update time, which is enough for the catalog's beats to be
// taken, and that includes their absence: the saved beats are cleared and BeatStart falls back to
// 0.
TEST_F(SavedSongUpdate, CatalogWithoutBeatLeavesTheSongWithout) {
  fromCatalog->beat.reset();
  const SongData& song = Merged();
  EXPECT_FALSE(song.beat.has_value());
  EXPECT_EQ(song.BeatStart(), 0);
}

// The player's own songs keep their place from one launch to the next.
TEST(CatalogMerge, LocalSongsFollowThePickerInTheirSavedOrder) {
  UserData profile;
  auto a = Local("a.mp3");
  a->star = 1;
  a->bestScore = 12;
  a->isMusicBackground = true;
  a->beat = BeatData{5, {5}};
  // The catalog song is saved ahead of the own songs, so the expected order shows that own songs
  // are moved up, not just left in place.
  profile.songList = {Song(1, "cat"), a, Local("b.mp3")};

  ASSERT_TRUE(CatalogMerge::Merge(profile, Catalog({Song(1, "cat"), Song(2, "new")})));
  EXPECT_EQ(Codes(profile), (std::vector<std::string>{"select_file", "a.mp3", "b.mp3", "cat", "new"}));
  for (int launch = 0; launch < 3; ++launch) {
    UserData next;
    next.songList = profile.songList;
    ASSERT_TRUE(CatalogMerge::Merge(next, Catalog({Song(1, "cat"), Song(2, "new")})));
    EXPECT_EQ(Codes(next), Codes(profile)) << "launch " << launch;
  }

  // The merged row is a new object. Stars, best score and address are carried into it; the beats
  // and the menu music mark are not, though the saved song had both.
  const SongData& copy = *profile.songList[1];
  EXPECT_NE(&copy, a.get());
  EXPECT_TRUE(copy.isLocal);
  EXPECT_EQ(copy.detail, "From Local");
  EXPECT_EQ(copy.urlAudio, "/music/a.mp3");
  EXPECT_EQ(copy.star, 1);
  EXPECT_EQ(copy.bestScore, 12);
  EXPECT_FALSE(copy.isMusicBackground);
  EXPECT_FALSE(copy.beat.has_value());
}

TEST(CatalogMerge, NoSongKeepsItsMenuMusicMark) {
  UserData profile;
  auto playing = Song(1, "one");
  playing->isMusicBackground = true;
  profile.songList = {playing, Local("mine.mp3")};
  profile.songList[1]->isMusicBackground = true;
  ASSERT_TRUE(CatalogMerge::Merge(profile, Catalog({Song(1, "one")})));
  for (const auto& song : profile.songList) EXPECT_FALSE(song->isMusicBackground) << song->code;
}

// Progress is kept aside by code, so a song with an empty code could not be found again: it leaves
// the list and does not enter keptSongs.
TEST(CatalogMerge, SongsWithoutCodeAreDropped) {
  UserData profile;
  profile.songList = {Song(1, "stay"), Song(4, "")};
  ASSERT_TRUE(CatalogMerge::Merge(profile, Catalog({Song(1, "stay")})));
  EXPECT_EQ(Codes(profile), (std::vector<std::string>{"select_file", "stay"}));
  EXPECT_TRUE(profile.keptSongs.empty());
}

// A start without the server falls back to the shipped copy, which may be older than
// what the player saw: the songs it lacks stay in the list exactly as they were. When
// the server itself no longer lists a song, the song leaves the list but its progress
// is kept aside by code, and a catalog that lists it again gives it back.
TEST(CatalogMerge, NothingEarnedOnASongIsLostWhenACatalogLacksIt) {
  UserData profile;
  auto earned = Song(7, "server-only");
  earned->star = 3;
  earned->bestScore = 321;
  // NONE at 20 is a pair the lock pattern does not hand out, since price 20 goes with ADS, so the
  // later checks can tell a kept lock from a fresh one.
  earned->unlockType = UnlockType::NONE;
  earned->unlockValue = 20;
  profile.songList = {Song(1, "both"), earned};

  // Offline: the shipped copy lists only "both".
  ASSERT_TRUE(CatalogMerge::Merge(profile, Catalog({Song(1, "both")}), CatalogSource::Shipped));
  EXPECT_EQ(Codes(profile), (std::vector<std::string>{"select_file", "both", "server-only"}));
  const SongData& stayed = *profile.songList[2];
  EXPECT_EQ(stayed.star, 3);
  EXPECT_EQ(stayed.bestScore, 321);
  EXPECT_EQ(stayed.unlockType, UnlockType::NONE);
  EXPECT_EQ(stayed.urlAudio, earned->urlAudio);
  EXPECT_EQ(stayed.BeatStart(), earned->BeatStart());
  EXPECT_TRUE(profile.keptSongs.empty());

  // Online, and the server has withdrawn it: out of the list, kept aside.
  ASSERT_TRUE(CatalogMerge::Merge(profile, Catalog({Song(1, "both")}), CatalogSource::Server));
  EXPECT_EQ(Codes(profile), (std::vector<std::string>{"select_file", "both"}));
  ASSERT_EQ(profile.keptSongs.size(), 1u);
  EXPECT_EQ(profile.keptSongs[0]->code, "server-only");

  // It stays aside through a profile save and load, and through another merge.
  std::string error;
  // The text form has to carry keptSongs, and the merge that follows, with a catalog that also
  // lacks the song, must not drop the entry.
  auto reloaded = UserData::FromJson(profile.ToJson(), error);
  ASSERT_TRUE(reloaded) << error;
  ASSERT_TRUE(CatalogMerge::Merge(*reloaded, Catalog({Song(1, "both")}), CatalogSource::Shipped));
  ASSERT_EQ(reloaded->keptSongs.size(), 1u);

  // Back in the catalog, at another place: the progress comes back with it.
  ASSERT_TRUE(CatalogMerge::Merge(*reloaded, Catalog({Song(2, "both"), Song(1, "newcomer"), Song(3, "server-only")})));
  // Rows follow the catalog's new ids: the newcomer with 1 precedes "both" with 2, although the
  // profile had saved "both" under 1.
  EXPECT_EQ(Codes(*reloaded), (std::vector<std::string>{"select_file", "newcomer", "both", "server-only"}));
  // The song now stands third among the catalog rows, where a new one would get ADS at 20. Once
  // its row is back, its entry leaves keptSongs.
  const SongData& back = *reloaded->songList[3];
  EXPECT_EQ(back.star, 3);
  EXPECT_EQ(back.bestScore, 321);
  EXPECT_EQ(back.unlockType, UnlockType::NONE) << "not locked again by its new place";
  EXPECT_TRUE(reloaded->keptSongs.empty());
}

// The list's buttons find their song by id, so every row must have one of its own,
// whatever the catalog and the saved profile bring.
TEST(CatalogMerge, EveryRowLeavesWithAnIdOfItsOwn) {
  struct Case {
    const char* name;
    SongData::List saved;
    SongData::List catalog;
  };
  auto ownAt = [](int id, const std::string& file) {
    auto song = Local(file);
    song->id = id;
    return song;
  };
  // In the renumbered catalog the saved "a" and "b" hold ids 1 and 2. Saved ids stay, so the new
  // "c" cannot have the 2 its catalog gives it. The last case aims at -1, the picker's own id.
  const Case cases[] = {
      {"own song at 11, then a catalog that adds 11", {Song(1, "a"), ownAt(11, "mine.mp3")}, {Song(1, "a"), Song(11, "b")}},
      {"old own songs with id 0", {ownAt(0, "x.mp3"), ownAt(0, "y.mp3")}, {Song(0, "a"), Song(1, "b")}},
      {"a renumbered catalog", {Song(1, "a"), Song(2, "b")}, {Song(1, "b"), Song(2, "c"), Song(3, "a")}},
      {"repeated catalog ids", {}, {Song(5, "a"), Song(5, "b"), Song(6, "c")}},
      {"a catalog song at -1", {}, {Song(-1, "odd"), Song(1, "a")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UserData profile;
    profile.songList = c.saved;
    ASSERT_TRUE(CatalogMerge::Merge(profile, Catalog(c.catalog)));
    EXPECT_TRUE(IdsAreUnique(profile));
    for (const auto& song : profile.songList) {
      if (song->isLocal) {
        // The picker holds -1, so own songs get -2 or lower, and the 11 saved for "mine.mp3" has
        // to change.
        EXPECT_LT(song->id, -1) << song->code << ": own songs sit below every catalog id";
      }
    }
    // A second merge of the same catalog keeps every row's id.
    std::map<std::string, int> before, after;
    for (const auto& song : profile.songList) before[song->code] = song->id;
    ASSERT_TRUE(CatalogMerge::Merge(profile, Catalog(c.catalog)));
    for (const auto& song : profile.songList) after[song->code] = song->id;
    EXPECT_EQ(after, before);
  }
  UserData profile;
  // The new id is one below the lowest in the list, so -7 gives -8 and cannot meet an id already
  // in use.
  profile.songList = {Song(3, "a"), ownAt(-7, "z.mp3")};
  EXPECT_EQ(CatalogMerge::NewOwnSongId(profile.songList), -8);
}

// The first record wins even though the second has more stars; the two are not combined.
TEST(CatalogMerge, DuplicateSavedCodesUseTheFirst) {
  UserData profile;
  auto first = Song(1, "twice");
  first->star = 1;
  auto second = Song(1, "twice");
  second->star = 3;
  profile.songList = {first, second};
  ASSERT_TRUE(CatalogMerge::Merge(profile, Catalog({Song(1, "twice")})));
  ASSERT_EQ(profile.songList.size(), 2u);
  EXPECT_EQ(profile.songList[1]->star, 1);
}

// A catalog that repeats a code gets one row for it: the one whose id the saved song
// has, else the first. Progress, an unlock or a purchase never passes from one row of
// the code to another, over any number of launches.
TEST(CatalogMerge, RepeatedCatalogCodesKeepOneRowAndItsProgress) {
  auto withProgress = [](int id, const std::string& code, UnlockType lock, int price, int stars, int best) {
    auto song = Song(id, code);
    song->unlockType = lock;
    song->unlockValue = price;
    song->star = stars;
    song->bestScore = best;
    return song;
  };
  // Three of these six rows remain. Locks count the kept rows only: for a new player "dup2" is at
  // position 1 and gets MONEY at 10, while its position 3 in the full list would give NONE at 30.
  const SongData::List catalog = {Song(1, "song1"), Song(2, "song1"), Song(3, "song1"),
                                  Song(4, "dup2"),  Song(5, "dup2"),  Song(6, "other")};
  struct Row {
    int id;
    UnlockType lock;
    int price;
    int stars;
    int best;
  };
  // In the last case the saved ids are 7, 3 and 1. The catalog does not list 7, so 3 is the first
  // match and its 80 is kept; id 1 comes too late, though it is the catalog's first row.
  const struct {
    const char* name;
    SongData::List saved;
    Row song1, dup2;
  } cases[] = {
      {"a new player: the first row of each code, locks by position among the kept rows",
       {},
       {1, UnlockType::NONE, 0, 0, 0},
       {4, UnlockType::MONEY, 10, 0, 0}},
      {"the saved rows' ids win, with their stars, best and locks",
       {withProgress(2, "song1", UnlockType::NONE, 0, 3, 99), withProgress(5, "dup2", UnlockType::MONEY, 10, 0, 0)},
       {2, UnlockType::NONE, 0, 3, 99},
       {5, UnlockType::MONEY, 10, 0, 0}},
      {"a saved id the catalog no longer lists: the first row, with the saved song's id and progress",
       {withProgress(9, "song1", UnlockType::ADS, 20, 2, 40)},
       {9, UnlockType::ADS, 20, 2, 40},
       {4, UnlockType::MONEY, 10, 0, 0}},
      {"saved twice over: the first saved row the catalog lists",
       {withProgress(7, "song1", UnlockType::NONE, 0, 1, 5), withProgress(3, "song1", UnlockType::NONE, 0, 3, 80),
        withProgress(1, "song1", UnlockType::NONE, 0, 2, 60)},
       {3, UnlockType::NONE, 0, 3, 80},
       {4, UnlockType::MONEY, 10, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> logged;
    // The sink writes into logged, which lives for one round of the loop, so it is replaced once
    // the merge is done. Lines are copied because a string_view does not own its text.
    engine::Log::SetSink([&logged](std::string_view line) { logged.emplace_back(line); });
    UserData profile;
    profile.songList = c.saved;
    ASSERT_TRUE(CatalogMerge::Merge(profile, Catalog(catalog)));
    engine::Log::SetSink(nullptr);
    EXPECT_EQ(Codes(profile), (std::vector<std::string>{"select_file", "song1", "dup2", "other"}));
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "Catalog: duplicate code 'song1' ignored"), 2);
    EXPECT_EQ(std::count(logged.begin(), logged.end(), "Catalog: duplicate code 'dup2' ignored"), 1);
    // A relaunch merges the saved list again: the same rows, the same progress.
    for (int launch = 0; launch < 2; ++launch) {
      SCOPED_TRACE(launch == 0 ? "first merge" : "relaunch");
      for (const auto& [code, row] : {std::pair{"song1", c.song1}, std::pair{"dup2", c.dup2}}) {
        SCOPED_TRACE(code);
        const auto it = std::find_if(profile.songList.begin(), profile.songList.end(),
                                     [code](const auto& s) { return s->code == code; });
        ASSERT_NE(it, profile.songList.end());
        EXPECT_EQ((*it)->id, row.id);
        EXPECT_EQ((*it)->unlockType, row.lock);
        EXPECT_EQ((*it)->unlockValue, row.price);
        EXPECT_EQ((*it)->star, row.stars);
        EXPECT_EQ((*it)->bestScore, row.best);
      }
      // Merging after the checks makes round 0 look at the first merge and round 1 at its result
      // merged again.
      ASSERT_TRUE(CatalogMerge::Merge(profile, Catalog(catalog)));
    }
  }
}

// After the first merge the saved list already holds select_file, and the second merge must not
// add another. A catalog's own select_file row is likewise folded into the single entry at the
// front.
TEST(CatalogMerge, PickerEntryIsNeverDoubled) {
  UserData profile;
  ASSERT_TRUE(CatalogMerge::Merge(profile, Catalog({Song(1, "one")})));
  ASSERT_TRUE(CatalogMerge::Merge(profile, Catalog({Song(1, "one")})));
  EXPECT_EQ(Codes(profile), (std::vector<std::string>{"select_file", "one"}));

  // A catalog that lists the picker itself gets no second one.
  UserData other;
  ASSERT_TRUE(CatalogMerge::Merge(other, Catalog({Song(1, "one"), Song(0, "select_file")})));
  EXPECT_EQ(Codes(other), (std::vector<std::string>{"select_file", "one"}));
}

// The three catalogs have no rows, a row with the picker's id -1, and a null entry. Merge answers
// false and leaves the profile alone, so such a catalog cannot empty the player's list.
TEST(CatalogMerge, CatalogWithoutPlayableSongsKeepsTheList) {
  const GameData catalogs[] = {Catalog({}), Catalog({Song(-1, "odd")}), Catalog({nullptr})};
  for (const auto& catalog : catalogs) {
    UserData profile;
    auto playing = Song(1, "one");
    playing->isMusicBackground = true;
    profile.songList = {playing, Local("mine.mp3")};
    // Copies pointers, so the comparison below asks for the very same song objects in the same
    // order. A change inside a shared object would not show there, which is why the mark is
    // checked separately.
    const auto before = profile.songList;
    EXPECT_FALSE(CatalogMerge::Merge(profile, catalog));
    EXPECT_EQ(profile.songList, before);
    EXPECT_TRUE(profile.songList[0]->isMusicBackground);
  }
}

}  // namespace
}  // namespace tovo
