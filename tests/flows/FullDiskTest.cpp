// A data folder on a disk that fills up: the player is told once, the game goes on, and
// what was earned meanwhile is written as soon as there is room, offered no second time.
#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameHarness.h"
#include "platform/store/PlayerPrefs.h"
#include "ui/UIManager.h"

namespace flows {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOutOfRoom = "Progress cannot be saved: the disk is full";

// A small tmpfs over `dir`, in a mount namespace of this test's own, so nothing outside
// the test sees it; gone with the test.
class SmallDisk {
 public:
  explicit SmallDisk(const fs::path& dir) : dir_(dir) {
    if (unshare(CLONE_NEWNS) != 0) {
      why_ = std::string("no mount namespace: ") + std::strerror(errno);
      return;
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tovo-test", dir.c_str(), "tmpfs", 0, "size=2m") != 0) {
      why_ = std::string("no tmpfs: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  ~SmallDisk() {
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

  // Takes every free byte.
  void Fill() {
    std::FILE* f = std::fopen((dir_ / "filler").c_str(), "ab");
    ASSERT_NE(f, nullptr);
    const std::vector<char> block(4096, 'f');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) {
    }
    std::fclose(f);
    // The last partial block too.
    f = std::fopen((dir_ / "filler2").c_str(), "ab");
    if (f) {
      while (std::fputc('f', f) != EOF && std::fflush(f) == 0) {
      }
      std::fclose(f);
    }
  }
  void MakeRoom() {
    std::error_code ec;
    fs::remove(dir_ / "filler", ec);
    fs::remove(dir_ / "filler2", ec);
  }

 private:
  fs::path dir_;
  bool mounted_ = false;
  std::string why_;
};

TEST(FullDiskTest, TheToastShowsOnceAndNothingIsLostOnceThereIsRoom) {
  GameHarness h;
  SmallDisk disk(h.folder());
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(tovo::UIState::IDLE, 10)) << h.Describe();
  const int before = tovo::UIManager::GetUserData().money;

  disk.Fill();
  const int reward = h.ClaimDailyReward();
  ASSERT_GT(reward, 0) << h.Describe();
  // More save points while the disk stays full: still one toast.
  for (int i = 0; i < 3; ++i) {
    tovo::UIManager::SaveProgress();
    h.RunFor(0.5);
  }
  EXPECT_TRUE(engine::PlayerPrefs::OutOfRoom());
  int told = 0;
  for (const std::string& toast : h.toasts()) told += toast == kOutOfRoom;
  EXPECT_EQ(told, 1) << h.Describe();
  EXPECT_EQ(tovo::UIManager::GetUserData().money, before + reward) << "the coins stay in memory";
  EXPECT_EQ(h.DurableProfile().money, before) << "nothing reached the disk yet";

  // Room again: the next save point writes what waited.
  disk.MakeRoom();
  tovo::UIManager::SaveProgress();
  EXPECT_FALSE(engine::PlayerPrefs::OutOfRoom());
  EXPECT_EQ(h.DurableProfile().money, before + reward);

  h.Relaunch();
  ASSERT_TRUE(h.RunUntilState(tovo::UIState::IDLE, 10)) << h.Describe();
  EXPECT_EQ(tovo::UIManager::GetUserData().money, before + reward);
  EXPECT_EQ(h.ClaimDailyReward(), 0) << "the day's reward is not offered again";
}

// Room comes back only as the game quits: the way out writes it.
TEST(FullDiskTest, TheWayOutWritesWhatWaited) {
  GameHarness h;
  SmallDisk disk(h.folder());
  if (!disk.mounted()) GTEST_SKIP() << disk.why();
  h.Launch();
  ASSERT_TRUE(h.RunUntilState(tovo::UIState::IDLE, 10)) << h.Describe();
  const int before = tovo::UIManager::GetUserData().money;
  disk.Fill();
  const int reward = h.ClaimDailyReward();
  ASSERT_GT(reward, 0) << h.Describe();
  ASSERT_TRUE(engine::PlayerPrefs::OutOfRoom());
  disk.MakeRoom();
  h.Relaunch();
  ASSERT_TRUE(h.RunUntilState(tovo::UIState::IDLE, 10)) << h.Describe();
  EXPECT_EQ(tovo::UIManager::GetUserData().money, before + reward);
  EXPECT_EQ(h.ClaimDailyReward(), 0);
}

}  // namespace
}  // namespace flows
