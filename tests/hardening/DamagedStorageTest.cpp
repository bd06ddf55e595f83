// The preference database damaged between two launches: cut short, overwritten with
// zeros, cut to nothing, or made read-only. The game must still reach the menu, say what
// happened in its log, and keep what can be kept.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "ClickTrack.h"
#include "GameProcess.h"
#include "StoreFile.h"
#include "TempFolder.h"
#include "platform/store/PlayerPrefs.h"

namespace hardening {
namespace {

namespace fs = std::filesystem;

constexpr int kNobody = 65534;

void Resize(const fs::path& file, uintmax_t size) { fs::resize_file(file, size); }

void Zero(const fs::path& file) {
  const auto size = fs::file_size(file);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(size, '\0');
}

struct DamageCase {
  const char* name;
  std::function<void(const fs::path& db)> damage;
  const char* logged;      // a piece of the line that must say what happened
  bool profileKept;        // the saved coins are still there in this launch
  bool setAside;           // the damaged file is kept beside the fresh one
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class DamagedStorage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedStorage, GameStartsSaysSoAndKeepsWhatItCan) {
  if (GameProcess::Binary().empty()) GTEST_SKIP() << "the game binary is not built next to the tests";
  const DamageCase& c = GetParam();
  TempFolder folder("damaged");
  const fs::path dir = folder.path();
  const fs::path db = dir / engine::PlayerPrefs::kFileName;
  std::ofstream(dir / "neon-drive.mp3", std::ios::binary) << ClickTrack::Wav(120, 4);

  tovo::UserData profile;
  profile.money = 50;
  profile.playCount = 4;
  StoreFile::SaveProfile(dir, profile);
  ASSERT_TRUE(fs::exists(db));
  c.damage(db);

  // Root writes through any file mode; the read-only case runs the game as a plain user.
  const bool readOnly = std::string(c.name).rfind("ReadOnly", 0) == 0;
  const bool folderReadOnly = std::string(c.name) == "ReadOnlyFolder";
  int asUser = -1;
  if (readOnly && geteuid() == 0) {
    asUser = kNobody;
    fs::permissions(dir, fs::perms::all);
  }
  const auto readAndEnter = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                            fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  if (folderReadOnly) fs::permissions(dir, readAndEnter);
  const std::string before = ReadAll(db);

  GameProcess game;
  const fs::path out = dir / "game.out";
  ASSERT_TRUE(game.Start({"--headless", "--offline", "--windowed", "90x160", "--autoplay", "--song", "no-such-song",
                          "--data-dir", dir.string()},
                         out, asUser));
  const int code = game.Wait(60);
  if (folderReadOnly) fs::permissions(dir, fs::perms::all);
  const std::string output = ReadAll(out);
  // The song asked for is not in the list: the game reached the menu to find that out.
  EXPECT_EQ(code, 1) << output.substr(0, 3000);
  EXPECT_NE(output.find("error: no song with code 'no-such-song' in the list"), std::string::npos)
      << output.substr(0, 3000);
  EXPECT_NE(output.find(c.logged), std::string::npos) << output.substr(0, 3000);
  EXPECT_EQ(output.find("\"money\":50,") != std::string::npos, c.profileKept) << output.substr(0, 3000);
  EXPECT_EQ(StoreFile::DamagedCopies(dir) > 0, c.setAside);
  EXPECT_TRUE(fs::exists(dir / "neon-drive.mp3")) << "a cached song was lost with the store";

  if (readOnly) {
    EXPECT_EQ(ReadAll(db), before) << "a read-only store was written";
    EXPECT_NE(output.find("Progress will not be saved"), std::string::npos) << "the player is told, once";
    return;
  }
  // The store the game left behind opens cleanly next time.
  std::string text;
  bool persistent = false;
  auto stored = StoreFile::LoadProfile(dir, text, persistent);
  EXPECT_TRUE(persistent);
  ASSERT_TRUE(stored.has_value()) << text.substr(0, 300);
  EXPECT_FALSE(stored->songList.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Hardening, DamagedStorage,
    ::testing::Values(
        DamageCase{"Untouched", [](const fs::path&) {}, "UserData Load: {", true, false},
        DamageCase{"CutInHalf", [](const fs::path& db) { Resize(db, fs::file_size(db) / 2); }, "was damaged", false,
                   true},
        DamageCase{"CutShortOfItsHeader", [](const fs::path& db) { Resize(db, 60); }, "was damaged", false, true},
        DamageCase{"Zeroed", Zero, "was damaged", false, true},
        DamageCase{"CutToNothing", [](const fs::path& db) { Resize(db, 0); }, "was an empty file", false, false},
        DamageCase{"ReadOnly",
                   [](const fs::path& db) {
                     fs::permissions(db, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
                   },
                   "is read-only", true, false},
        DamageCase{"ReadOnlyFolder",
                   [](const fs::path& db) {
                     fs::permissions(db, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
                   },
                   "is read-only", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hardening
