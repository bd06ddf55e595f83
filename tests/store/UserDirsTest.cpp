/*
 * Checks how UserDirs finds the user's Pictures folder. Parse is given text and a home folder
 * directly, so it needs neither files nor environment. Pictures is run against a temporary HOME,
 * going from the weakest source to the strongest, and the fixture saves and restores the variables
 * around it.
 */
#include "platform/store/UserDirs.h"

#include <stdlib.h>

#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "StoreTestSupport.h"

namespace {

namespace fs = std::filesystem;
using engine::UserDirs;

struct ParseCase {
  const char* text;
  const char* expected;  // "" for none
};

// The file as xdg-user-dirs-update writes it, and as people edit it.
TEST(UserDirsTest, ParseReadsTheFolderAFileNames) {
  // The last assignment wins, so A followed by B gives /h/B. Spaces around the equals sign, an
  // escaped space and a carriage return are accepted. A relative, unquoted or commented-out value
  // gives an empty path, and so does a key that merely begins like the wanted one.
  const ParseCase cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/h/Pictures"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/h/Bilder"},
      {"XDG_PICTURES_DIR=\"/srv/photos\"\r\n", "/srv/photos"},
      {"  XDG_PICTURES_DIR = \"$HOME/My\\ Pictures\"  ", "/h/My Pictures"},
      {"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/h/B"},
      {"XDG_PICTURES_DIR=\"relative/pictures\"\n", ""},
      {"XDG_PICTURES_DIR=$HOME/Unquoted\n", ""},
      {"#XDG_PICTURES_DIR=\"$HOME/Commented\"\n", ""},
      {"XDG_PICTURES_DIRS=\"$HOME/Other\"\n", ""},
      {"XDG_VIDEOS_DIR=\"$HOME/Videos\"\n", ""},
      {"", ""},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(UserDirs::Parse(c.text, "XDG_PICTURES_DIR", "/h"), fs::path(c.expected)) << c.text;
  }
}

class UserDirsEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_PICTURES_DIR"}) {
      const char* v = getenv(name);
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
    // With HOME redirected and the other two unset, the tester's own desktop settings cannot
    // decide the result.
    setenv("HOME", tmp_.Path().c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_PICTURES_DIR");
  }
  void TearDown() override {
    for (const auto& [name, v] : saved_) {
      if (v) {
        setenv(name.c_str(), v->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  storetest::TempFolder tmp_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Screenshots follow the Pictures folder the desktop names, in another language too.
TEST_F(UserDirsEnvTest, PicturesComesFromTheUserDirsFileElseHome) {
  const fs::path home = tmp_.Path();
  // Nothing is undone between the steps, so each new source has to beat the earlier ones while
  // they are still there.
  EXPECT_EQ(UserDirs::Pictures(), home / "Pictures") << "no file";
  fs::create_directories(home / ".config");
  std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  EXPECT_EQ(UserDirs::Pictures(), home / "Bilder");
  fs::create_directories(home / "conf");
  std::ofstream(home / "conf" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Images\"\n";
  setenv("XDG_CONFIG_HOME", (home / "conf").c_str(), 1);
  EXPECT_EQ(UserDirs::Pictures(), home / "Images");
  setenv("XDG_PICTURES_DIR", "/elsewhere/shots", 1);
  EXPECT_EQ(UserDirs::Pictures(), fs::path("/elsewhere/shots"));
}

}  // namespace
