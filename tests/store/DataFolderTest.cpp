/*
 * Checks how DataFolder chooses, creates, reports and tidies the game's folders. The path tests
 * set environment variables, call Resolve or ResolveAll and compare the result; the file tests lay
 * out a temporary folder, hand it to Set, then run MoveCachedSongs or RemoveLeftovers and look at
 * the disk. Both the environment and the folder given to Set belong to the whole process. The
 * fixture therefore puts the variables back, and a test that needs a folder calls Set itself
 * first.
 */
#include "platform/store/DataFolder.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StoreTestSupport.h"

namespace {

namespace fs = std::filesystem;
using engine::DataFolder;

// TearDown restores only these names, so a variable that a new test changes must be added here or
// its value leaks into later tests.
const char* const kVariables[] = {"TOVO_DATA_DIR", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "HOME"};

// Puts the variables back as they were.
class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = getenv(name);
      // An empty optional records a variable that was not set, as distinct from one set to "". The
      // value is copied because the pointer from getenv may go stale after a setenv.
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  static void SetEnv(const char* name, const char* value) {
    // Null unsets the variable, so a table row can tell "not set" from "set but empty".
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }

  std::map<std::string, std::optional<std::string>> saved_;
};

// A null environment field means the variable is unset for that row. commandLine and expected must
// not be null, since one is streamed and the other becomes a path.
struct ResolveCase {
  const char* commandLine;
  const char* tovoDataDir;
  const char* xdgDataHome;
  const char* home;
  const char* expected;
};

TEST_F(DataFolderTest, ResolveFollowsItsOrder) {
  // The command line beats TOVO_DATA_DIR, which beats XDG_DATA_HOME, which beats HOME. The first
  // two are used as they are; XDG_DATA_HOME gets "tovo" appended and HOME gets
  // ".local/share/tovo". An empty value counts as unset, and a relative XDG_DATA_HOME is passed
  // over: "relative/xdg" ends in /d/home/.local/share/tovo.
  const std::vector<ResolveCase> cases = {
      {"/d/cli", "/d/env", "/d/xdg", "/d/home", "/d/cli"},
      {"", "/d/env", "/d/xdg", "/d/home", "/d/env"},
      {"", nullptr, "/d/xdg", "/d/home", "/d/xdg/tovo"},
      {"", "", "/d/xdg/", "/d/home", "/d/xdg/tovo"},
      {"", nullptr, "relative/xdg", "/d/home", "/d/home/.local/share/tovo"},
      {"", nullptr, "", "/d/home", "/d/home/.local/share/tovo"},
      {"", nullptr, nullptr, "/d/home", "/d/home/.local/share/tovo"},
  };
  for (const ResolveCase& c : cases) {
    // All three are written for each row, so nothing from the row before can decide the result.
    SetEnv("TOVO_DATA_DIR", c.tovoDataDir);
    SetEnv("XDG_DATA_HOME", c.xdgDataHome);
    SetEnv("HOME", c.home);
    EXPECT_EQ(DataFolder::Resolve(c.commandLine), fs::path(c.expected))
        << "cli=" << c.commandLine << " xdg=" << (c.xdgDataHome ? c.xdgDataHome : "(unset)");
  }
}

struct ResolveAllCase {
  const char* commandLine;
  const char* tovoDataDir;
  const char* xdgCacheHome;
  const char* xdgStateHome;
  const char* data;
  const char* cache;
  const char* state;
};

// Downloads go to the desktop's cache folder and the log to its state folder, unless one
// folder was chosen for everything.
TEST_F(DataFolderTest, ResolveAllPutsCacheAndLogWhereTheDesktopExpects) {
  // In the third row a relative cache folder and an empty state folder both fall back to the
  // defaults below /h. In the last two rows one chosen folder takes all three roles, with no
  // "tovo" appended, although /c and /s are set.
  const std::vector<ResolveAllCase> cases = {
      {"", nullptr, nullptr, nullptr, "/h/.local/share/tovo", "/h/.cache/tovo", "/h/.local/state/tovo"},
      {"", nullptr, "/c", "/s", "/h/.local/share/tovo", "/c/tovo", "/s/tovo"},
      {"", nullptr, "rel/c", "", "/h/.local/share/tovo", "/h/.cache/tovo", "/h/.local/state/tovo"},
      {"/one", nullptr, "/c", "/s", "/one", "/one", "/one"},
      {"", "/env", "/c", "/s", "/env", "/env", "/env"},
  };
  // Without this, an XDG_DATA_HOME from the tester's own session would replace the expected
  // /h/.local/share/tovo.
  SetEnv("XDG_DATA_HOME", nullptr);
  SetEnv("HOME", "/h");
  for (const ResolveAllCase& c : cases) {
    SetEnv("TOVO_DATA_DIR", c.tovoDataDir);
    SetEnv("XDG_CACHE_HOME", c.xdgCacheHome);
    SetEnv("XDG_STATE_HOME", c.xdgStateHome);
    const DataFolder::Folders f = DataFolder::ResolveAll(c.commandLine);
    EXPECT_EQ(f.data, fs::path(c.data)) << "cli=" << c.commandLine;
    EXPECT_EQ(f.cache, fs::path(c.cache)) << "cli=" << c.commandLine;
    EXPECT_EQ(f.state, fs::path(c.state)) << "cli=" << c.commandLine;
  }
}

// A file that cannot be opened reads as an empty string, so a comparison with non-empty bytes
// fails for a missing file too.
std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The songs an earlier version downloaded into the data folder move to the cache folder
// with their bytes; the player's own songs, the profile, and a song the cache already
// has stay where they are; a second start has nothing to move.
TEST_F(DataFolderTest, CachedSongsOfAnEarlierVersionMoveToTheCacheOnce) {
  storetest::TempFolder tmp;
  // The state folder is not created here, so the is_directory check further down shows that the
  // code under test made it.
  const fs::path data = tmp.Path() / "data", cache = tmp.Path() / "cache", state = tmp.Path() / "state";
  fs::create_directories(data / "music");
  fs::create_directories(cache);
  // Only neon-drive.mp3 may move. The cache already has a sky-run.mp3, mine.mp3 lies in a
  // subfolder, and the last three are not finished songs.
  const std::map<std::string, std::string> old = {
      {"neon-drive.mp3", "neon bytes"}, {"sky-run.mp3", "old sky"}, {"music/mine.mp3", "my song"},
      {"prefs.sqlite", "profile"},      {"tovo.log", "log"},          {".neon-drive.mp3.part3", "half"}};
  // Each temporary stream closes at the end of its statement, so the bytes are in the file before
  // the move begins.
  for (const auto& [name, bytes] : old) std::ofstream(data / name, std::ios::binary) << bytes;
  std::ofstream(cache / "sky-run.mp3", std::ios::binary) << "new sky";

  DataFolder::Set(DataFolder::Folders{data, cache, state});
  storetest::LogCapture log;
  EXPECT_EQ(DataFolder::MoveCachedSongs(), 1);
  EXPECT_EQ(Read(cache / "neon-drive.mp3"), "neon bytes");
  EXPECT_FALSE(fs::exists(data / "neon-drive.mp3"));
  EXPECT_EQ(Read(cache / "sky-run.mp3"), "new sky") << "the cache's own copy is kept";
  EXPECT_EQ(Read(data / "sky-run.mp3"), "old sky") << "and the old one is not thrown away";
  for (const char* stays : {"music/mine.mp3", "prefs.sqlite", "tovo.log", ".neon-drive.mp3.part3"}) {
    EXPECT_TRUE(fs::exists(data / stays)) << stays;
  }
  EXPECT_TRUE(log.Contains("Moved 1 cached song from"));
  EXPECT_TRUE(fs::is_directory(state));

  // The result counts moves, not songs found: sky-run.mp3 still lies in the data folder, but the
  // cache keeps its own copy, so this is 0.
  EXPECT_EQ(DataFolder::MoveCachedSongs(), 0);
  // Set with a single path makes the data, cache and state folders the same. A song is then both
  // source and target, and it must survive that.
  DataFolder::Set(data);
  EXPECT_EQ(DataFolder::Cache(), DataFolder::Get());
  EXPECT_EQ(DataFolder::State(), DataFolder::Get());
  EXPECT_EQ(DataFolder::MoveCachedSongs(), 0) << "one folder for everything: nothing to move";
  EXPECT_TRUE(fs::exists(data / "sky-run.mp3"));
}

// A relative choice is taken from the current directory, unlike a relative XDG_DATA_HOME, which is
// ignored. "cli" also wins while TOVO_DATA_DIR is still set.
TEST_F(DataFolderTest, RelativeChoiceBecomesAbsolute) {
  SetEnv("TOVO_DATA_DIR", "rel/data");
  EXPECT_EQ(DataFolder::Resolve(), fs::current_path() / "rel" / "data");
  EXPECT_EQ(DataFolder::Resolve("cli"), fs::current_path() / "cli");
}

TEST_F(DataFolderTest, SetCreatesTheFolder) {
  storetest::TempFolder tmp;
  // Neither "a" nor "b" exists yet, so Set has to create the parent as well.
  const fs::path dir = tmp.Path() / "a" / "b";
  DataFolder::Set(dir);
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(DataFolder::Get(), dir);
  EXPECT_EQ(DataFolder::PersistentDataPath(), dir.string());
}

TEST_F(DataFolderTest, UncreatableFolderIsLogged) {
  storetest::TempFolder tmp;
  { std::ofstream(tmp.Path() / "afile") << "x"; }
  storetest::LogCapture log;
  // A plain file cannot hold a subfolder, so creation fails even for root. Set still returns
  // normally, and the log line is what tells of the failure.
  DataFolder::Set(tmp.Path() / "afile" / "sub");
  EXPECT_TRUE(log.Contains("Cannot create the data folder"));
}

}  // namespace

namespace {

// Files a killed game left half-written are removed at the next start. Only names the
// game itself gives its temporary files count, and only directly in the folders it
// writes them to: another program's unfinished downloads, and anything deeper, stay.
TEST(DataFolderLeftoversTest, OnlyTheGamesOwnHalfWrittenFilesGo) {
  storetest::TempFolder folder;
  const std::filesystem::path dir = folder.Path();
  engine::DataFolder::Set(dir);
  std::filesystem::create_directories(dir / "music");
  std::filesystem::create_directories(dir / "Saved");
  std::filesystem::create_directories(dir / "Letters" / "old");
  // A leftover has a leading dot, some name, then ".tovo-part" with nothing but digits after it,
  // or nothing at all. So ".x.tovo-part1a" stays for its last letter, ".tovo-part1" for having no
  // name before the marker, and "Saved/.song.mp3.tovo-part1" for its folder.
  const struct {
    const char* path;
    bool leftover;
  } files[] = {
      {".neon-drive.mp3.tovo-part3", true},
      {"music/.ab12.beats.json.tovo-part0", true},
      {"music/.import.tovo-part7", true},
      {".neon-drive.mp3.tovo-part", true},
      {"neon-drive.mp3", false},
      {"notes.part", false},
      {".neon-drive.mp3.part3", false},
      {"Saved/film.mkv.part", false},
      {"Letters/old/draft.part3", false},
      {"Saved/.song.mp3.tovo-part1", false},
      {".tovo-part1", false},
      {".x.tovo-part1a", false},
      {"music/ab12.beats.json", false},
      {"prefs.db", false},
  };
  for (const auto& f : files) std::ofstream(dir / f.path) << "x";
  // The 4 are two files directly in dir and two in music, which needs DownloadFolder() to be dir
  // after the single-path Set.
  EXPECT_EQ(engine::DataFolder::RemoveLeftovers({engine::DataFolder::DownloadFolder(), dir / "music"}), 4);
  for (const auto& f : files) EXPECT_EQ(std::filesystem::exists(dir / f.path), !f.leftover) << f.path;
}

// The two functions must agree: IsOwnTempName has to accept what TempNameFor makes and refuse the
// finished file's name, or a whole song would count as a temporary file.
TEST(DataFolderLeftoversTest, TemporaryNamesAreTheGamesOwn) {
  const std::filesystem::path target = "/data/neon-drive.mp3";
  const std::filesystem::path temp = engine::DataFolder::TempNameFor(target, 12);
  EXPECT_EQ(temp.parent_path(), target.parent_path());
  EXPECT_TRUE(engine::DataFolder::IsOwnTempName(temp.filename().string())) << temp;
  EXPECT_FALSE(engine::DataFolder::IsOwnTempName(target.filename().string()));
}

}  // namespace
