// A launch whose stored profile no longer reads: the player is told once that a copy was
// kept, and the copy lies beside the store.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "GameHarness.h"
#include "data/UserData.h"
#include "platform/store/PlayerPrefs.h"
#include "ui/UIManager.h"

namespace flows {
namespace {

using tovo::UIState;
using tovo::UserData;

TEST(UnreadableProfileTest, ThePlayerIsToldOnceAndTheCopyIsKept) {
  GameHarness h;
  constexpr const char* kDamaged = R"({"playCount":30,"money":1e400,"songList":[]})";
  ASSERT_TRUE(engine::PlayerPrefs::Open(h.folder()));
  engine::PlayerPrefs::SetString(UserData::kPrefsKey, kDamaged);
  engine::PlayerPrefs::Close();

  h.Launch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 5.0)) << h.Describe();
  EXPECT_EQ(h.Toast(), UserData::kKeptCopyMessage);
  std::filesystem::path copy;
  for (const auto& entry : std::filesystem::directory_iterator(h.folder())) {
    if (entry.path().filename().string().rfind("userData.bad-", 0) == 0) copy = entry.path();
  }
  ASSERT_FALSE(copy.empty());
  std::ifstream in(copy, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kDamaged);
  EXPECT_EQ(h.LogCount("UserData Load: kept the unreadable profile in " + copy.string()), 1);

  h.RunFor(6.0);
  h.Relaunch();
  ASSERT_TRUE(h.RunUntilState(UIState::IDLE, 5.0)) << h.Describe();
  h.RunFor(1.0);
  EXPECT_NE(h.Toast(), UserData::kKeptCopyMessage);
}

}  // namespace
}  // namespace flows
