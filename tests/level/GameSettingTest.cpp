/*
 * Exercises the sound, music and language settings on top of the PlayerPrefs store. A test seeds
 * the store first and creates the GameSetting component afterwards, because the stored values are
 * expected to show once the component exists. The static GameSetting calls then go through the
 * static instance pointer, and results are read back both from the component and from the store.
 * The last test leaves memory for a real folder and a child process, to show that changes reach
 * the disk without a later save.
 */
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "data/GameSetting.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/store/PlayerPrefs.h"

namespace {

using engine::PlayerPrefs;
using tovo::GameSetting;

class GameSettingTest : public ::testing::Test {
 protected:
  void SetUp() override { PlayerPrefs::OpenInMemory(); }
  // The hooks are static and the tests' lambdas capture local variables by reference, so a hook
  // left set would outlive what it writes to. Reopening in memory also replaces a folder store
  // that a test may have left open.
  void TearDown() override {
    GameSetting::toastHook = nullptr;
    GameSetting::changeMusicHook = nullptr;
    PlayerPrefs::OpenInMemory();
  }
  GameSetting* Create() {
    object = engine.scene().Create("GameSetting");
    return object->AddComponent<GameSetting>();
  }
  // Lets a loop build a fresh component for its next stored value. The object pointer dangles from
  // here until Create sets it again.
  void Remove() { engine.scene().DestroyImmediate(object); }

  engine::Engine engine;
  engine::GameObject* object = nullptr;
};

// No key has been stored here, so these values are the defaults: both switches on and the language
// "en", shown as ENGLISH.
TEST_F(GameSettingTest, FirstLaunchHasEverythingOn) {
  GameSetting* setting = Create();
  EXPECT_EQ(GameSetting::instance, setting);
  EXPECT_EQ(GameSetting::GetSoundString(), "ON");
  EXPECT_EQ(GameSetting::GetMusicString(), "ON");
  EXPECT_EQ(GameSetting::GetLanguageString(), "ENGLISH");
  EXPECT_TRUE(GameSetting::IsSoundOn());
  EXPECT_TRUE(GameSetting::IsMusicOn());
  EXPECT_EQ(setting->language, "en");
}

TEST_F(GameSettingTest, OnlyAStoredOneCountsAsOn) {
  struct Case {
    int stored;
    bool on;
  };
  // 7 and -1 separate "equals one" from "is not zero": a test for non-zero would read both as on.
  for (const Case& c : {Case{1, true}, Case{0, false}, Case{7, false}, Case{-1, false}}) {
    SCOPED_TRACE(c.stored);
    PlayerPrefs::SetInt("sound", c.stored);
    PlayerPrefs::SetInt("music", c.stored);
    Create();
    EXPECT_EQ(GameSetting::IsSoundOn(), c.on);
    EXPECT_EQ(GameSetting::IsMusicOn(), c.on);
    EXPECT_EQ(GameSetting::GetSoundString(), c.on ? "ON" : "OFF");
    EXPECT_EQ(GameSetting::GetMusicString(), c.on ? "ON" : "OFF");
    Remove();
  }
  // The label stays ENGLISH even with another language code in the store.
  PlayerPrefs::SetString("language", "fr");
  Create();
  EXPECT_EQ(GameSetting::GetLanguageString(), "ENGLISH");
}

TEST_F(GameSettingTest, ChangeSoundAndMusicTurnAnythingButOneIntoOne) {
  struct Case {
    int stored;
    int after;
  };
  std::vector<bool> heard;
  GameSetting::changeMusicHook = [&heard](bool on) { heard.push_back(on); };
  // A stored 1 becomes 0 and anything else becomes 1, so 7 turns into 1 and not into 0. The value
  // is checked in the component and in the store, since a change must reach both.
  for (const Case& c : {Case{0, 1}, Case{7, 1}, Case{1, 0}}) {
    SCOPED_TRACE(c.stored);
    PlayerPrefs::SetInt("sound", c.stored);
    PlayerPrefs::SetInt("music", c.stored);
    GameSetting* setting = Create();
    GameSetting::ChangeSound();
    GameSetting::ChangeMusic();
    EXPECT_EQ(setting->sound, c.after);
    EXPECT_EQ(setting->music, c.after);
    EXPECT_EQ(PlayerPrefs::GetInt("sound"), c.after);
    EXPECT_EQ(PlayerPrefs::GetInt("music"), c.after);
    EXPECT_EQ(GameSetting::IsSoundOn(), c.after == 1);
    Remove();
  }
  // Three entries for three rounds: ChangeMusic reports the new state once, 0 to true, 7 to true,
  // 1 to false, and ChangeSound adds nothing to the list.
  EXPECT_EQ(heard, (std::vector<bool>{true, true, false})) << "the sound player follows the music";
}

TEST_F(GameSettingTest, ChangeLanguageSaysComingSoonAndStaysEnglish) {
  std::vector<std::pair<std::string, float>> toasts;
  GameSetting::toastHook = [&toasts](const std::string& text, float seconds) { toasts.emplace_back(text, seconds); };
  // Starting from "fr" makes the final "en" a real change; with an empty store the default could
  // hide a missing write.
  PlayerPrefs::SetString("language", "fr");
  GameSetting* setting = Create();
  GameSetting::ChangeLanguage();
  EXPECT_EQ(toasts, (std::vector<std::pair<std::string, float>>{{"Coming soon...", 1.0f}}));
  EXPECT_EQ(setting->language, "en");
  EXPECT_EQ(PlayerPrefs::GetString("language"), "en");
}

TEST_F(GameSettingTest, WithoutAHolderEverythingReadsOnAndChangesAreIgnored) {
  // The pointer is static, so this also relies on the component of an earlier test in the same
  // process having cleared it when its engine was destroyed.
  EXPECT_EQ(GameSetting::instance, nullptr);
  EXPECT_TRUE(GameSetting::IsMusicOn());
  EXPECT_EQ(GameSetting::GetSoundString(), "ON");
  GameSetting::ChangeSound();
  GameSetting::ChangeMusic();
  GameSetting::ChangeLanguage();
  // The ignored changes must not create keys either, or the next component would start from a
  // value nobody chose.
  EXPECT_FALSE(PlayerPrefs::HasKey("sound"));
  EXPECT_FALSE(PlayerPrefs::HasKey("music"));
  EXPECT_FALSE(PlayerPrefs::HasKey("language"));
}

// A change must survive the game being killed right after it, with no later save.
TEST_F(GameSettingTest, EveryChangeIsOnDiskAtOnce) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tovo-settings-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, which is why the pattern is a writable string
  // and the folder path is taken from it only afterwards.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const std::filesystem::path folder = pattern;
  ASSERT_TRUE(PlayerPrefs::Open(folder));
  // Only the language is seeded. Sound and music have no key, so they start on and one change must
  // leave 0. Closing before the fork keeps the child from inheriting an open store.
  PlayerPrefs::SetString("language", "fr");
  PlayerPrefs::Close();

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit code 2 marks a store that did not open, which the parent's check for code 0 turns into
    // a failure.
    if (!PlayerPrefs::Open(folder)) _exit(2);
    engine::Engine childEngine;
    childEngine.scene().Create("GameSetting")->AddComponent<GameSetting>();
    GameSetting::ChangeSound();
    GameSetting::ChangeMusic();
    GameSetting::ChangeLanguage();
    // _exit runs no destructors and no exit handlers, so nothing can save on the way out. Whatever
    // the parent finds was written by the change calls themselves.
    _exit(0);
  }
  int status = 0;
  // The parent waits before it opens the folder, so that the child's writes are finished and the
  // two processes do not use the store together.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  ASSERT_TRUE(PlayerPrefs::Open(folder));
  // The fallback of -1 tells a missing key from a stored 0.
  EXPECT_EQ(PlayerPrefs::GetInt("sound", -1), 0);
  EXPECT_EQ(PlayerPrefs::GetInt("music", -1), 0);
  EXPECT_EQ(PlayerPrefs::GetString("language"), "en");
  PlayerPrefs::Close();
  std::error_code ignored;
  // The overload with an error code does not throw for file system errors, so a failed clean-up
  // does not fail the test.
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace
