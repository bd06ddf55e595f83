// A stored profile holding a song name of tens of megabytes (typed into a hand-edited
// store, or from a catalog of old): the log of a launch must stay small, on disk and on
// standard output, while the profile itself is read and kept.
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "GameProcess.h"
#include "StoreFile.h"
#include "TempFolder.h"

namespace hardening {
namespace {

namespace fs = std::filesystem;

TEST(HugeName, ALaunchWithAHugeSongNameWritesASmallLogAndKeepsTheProfile) {
  if (GameProcess::Binary().empty()) GTEST_SKIP() << "the game binary is not built next to the tests";
  TempFolder folder("hugename");
  const fs::path dir = folder.path();

  constexpr size_t kNameBytes = size_t{32} << 20;
  tovo::UserData profile;
  profile.money = 50;
  profile.playCount = 2;
  auto song = std::make_shared<tovo::SongData>();
  song->id = 1;
  song->code = "neon-drive";
  song->name = std::string(kNameBytes, 'n');
  profile.songList.push_back(song);
  StoreFile::SaveProfile(dir, profile);

  GameProcess game;
  const fs::path out = dir / "game.out";
  ASSERT_TRUE(game.Start({"--headless", "--offline", "--windowed", "90x160", "--autoplay", "--song", "no-such-song",
                          "--data-dir", dir.string()},
                         out));
  const int code = game.Wait(120);
  const std::string output = ReadAll(out);
  EXPECT_EQ(code, 1) << output.substr(0, 3000);  // the menu was reached, and had no such song

  // Every line is cut at 4 KB, the profile's own "UserData Load: " line among them.
  EXPECT_LT(fs::file_size(out), uintmax_t{1} << 20);
  EXPECT_LT(fs::file_size(dir / "tovo.log"), uintmax_t{1} << 20);
  EXPECT_NE(output.find("bytes more)"), std::string::npos) << output.substr(0, 3000);

  std::string text;
  bool persistent = false;
  const auto kept = StoreFile::LoadProfile(dir, text, persistent);
  ASSERT_TRUE(kept.has_value()) << "the profile no longer reads";
  EXPECT_EQ(kept->money, 50);
  EXPECT_EQ(kept->playCount, 3);
}

}  // namespace
}  // namespace hardening
