#pragma once

#include <filesystem>
#include <string_view>

namespace engine {

// The player's own folders as the desktop names them (xdg-user-dirs).
class UserDirs {
 public:
  // $XDG_PICTURES_DIR when it is an absolute path, else the folder user-dirs.dirs names
  // ($XDG_CONFIG_HOME, else ~/.config), else ~/Pictures.
  static std::filesystem::path Pictures();
  // The folder `key` names in the text of a user-dirs.dirs file ("$HOME/..." or an
  // absolute path, in double quotes); empty when it names none.
  static std::filesystem::path Parse(std::string_view text, std::string_view key, const std::filesystem::path& home);
  // $HOME, else the account's home folder.
  static std::filesystem::path Home();
};

}  // namespace engine
