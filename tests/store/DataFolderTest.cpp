#include "platform/store/DataFolder.h"

#include <stdlib.h>

#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "StoreTestSupport.h"

namespace {

namespace fs = std::filesystem;
using engine::DataFolder;

const char* const kVariables[] = {"TOVO_DATA_DIR", "XDG_DATA_HOME", "HOME"};

// Puts the three variables back as they were.
class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = getenv(name);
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
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }

  std::map<std::string, std::optional<std::string>> saved_;
};

struct ResolveCase {
  const char* commandLine;
  const char* tovoDataDir;
  const char* xdgDataHome;
  const char* home;
  const char* expected;
};

TEST_F(DataFolderTest, ResolveFollowsItsOrder) {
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
    SetEnv("TOVO_DATA_DIR", c.tovoDataDir);
    SetEnv("XDG_DATA_HOME", c.xdgDataHome);
    SetEnv("HOME", c.home);
    EXPECT_EQ(DataFolder::Resolve(c.commandLine), fs::path(c.expected))
        << "cli=" << c.commandLine << " xdg=" << (c.xdgDataHome ? c.xdgDataHome : "(unset)");
  }
}

TEST_F(DataFolderTest, RelativeChoiceBecomesAbsolute) {
  SetEnv("TOVO_DATA_DIR", "rel/data");
  EXPECT_EQ(DataFolder::Resolve(), fs::current_path() / "rel" / "data");
  EXPECT_EQ(DataFolder::Resolve("cli"), fs::current_path() / "cli");
}

TEST_F(DataFolderTest, SetCreatesTheFolder) {
  storetest::TempFolder tmp;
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
  std::filesystem::create_directories(dir / "Downloads");
  std::filesystem::create_directories(dir / "Documents" / "work");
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
      {"Downloads/ubuntu.iso.part", false},
      {"Documents/work/thesis.part3", false},
      {"Downloads/.song.mp3.tovo-part1", false},
      {".tovo-part1", false},
      {".x.tovo-part1a", false},
      {"music/ab12.beats.json", false},
      {"prefs.db", false},
  };
  for (const auto& f : files) std::ofstream(dir / f.path) << "x";
  EXPECT_EQ(engine::DataFolder::RemoveLeftovers({engine::DataFolder::DownloadFolder(), dir / "music"}), 4);
  for (const auto& f : files) EXPECT_EQ(std::filesystem::exists(dir / f.path), !f.leftover) << f.path;
}

TEST(DataFolderLeftoversTest, TemporaryNamesAreTheGamesOwn) {
  const std::filesystem::path target = "/data/neon-drive.mp3";
  const std::filesystem::path temp = engine::DataFolder::TempNameFor(target, 12);
  EXPECT_EQ(temp.parent_path(), target.parent_path());
  EXPECT_TRUE(engine::DataFolder::IsOwnTempName(temp.filename().string())) << temp;
  EXPECT_FALSE(engine::DataFolder::IsOwnTempName(target.filename().string()));
}

}  // namespace
