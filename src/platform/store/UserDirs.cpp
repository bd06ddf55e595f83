/*
 * Works out the player's pictures folder by trying sources in order and returning the first usable
 * path. Pictures asks the environment, then hands the text of the user-dirs.dirs file to Parse,
 * and settles for a folder under Home. Pictures neither creates the folder nor checks that it
 * exists.
 */
#include "platform/store/UserDirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace engine {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::filesystem::path UserDirs::Home() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  // getpwuid_r stores the strings that entry points to in this buffer, so it has to live until
  // pw_dir is copied into the returned path.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A lookup that finds no account also returns 0; only a null found tells it apart.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
    return found->pw_dir;
  }
  return std::filesystem::temp_directory_path();
}

std::filesystem::path UserDirs::Parse(std::string_view text, std::string_view key, const std::filesystem::path& home) {
  std::filesystem::path found;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#' || line.substr(0, key.size()) != key) continue;
    line = Trim(line.substr(key.size()));
    // The key has to end here: XDG_PICTURES passes the prefix test on an XDG_PICTURES_DIR line,
    // but the next character is _ and not =, so the line is skipped.
    if (line.empty() || line.front() != '=') continue;
    line = Trim(line.substr(1));
    if (line.size() < 2 || line.front() != '"' || line.back() != '"') continue;
    line = line.substr(1, line.size() - 2);
    std::string value;
    // $HOME counts only as a whole first component. substr(5) keeps the slash, so $HOME/Art with
    // home /home/p gives /home/p/Art, while $HOMEWORK/Art is skipped.
    if (line == "$HOME" || line.substr(0, 6) == "$HOME/") {
      value = home.string() + std::string(line.substr(5));
    } else if (!line.empty() && line.front() == '/') {
      value = line;
    } else {
      continue;
    }
    // The shell quoting the file is written in: a backslash keeps the next character.
    std::string unquoted;
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      unquoted += value[i];
    }
    found = std::filesystem::path(unquoted).lexically_normal();  // the last line of a key wins, as in the shell
  }
  return found;
}

std::filesystem::path UserDirs::Pictures() {
  const std::filesystem::path home = Home();
  if (const char* env = std::getenv("XDG_PICTURES_DIR"); env && *env == '/') return env;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::filesystem::path dirs = (config && *config == '/' ? std::filesystem::path(config) : home / ".config") /
                                     "user-dirs.dirs";
  std::ifstream in(dirs);
  if (in) {
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::path named = Parse(text, "XDG_PICTURES_DIR", home);
    if (!named.empty()) return named;
  }
  return home / "Pictures";
}

}  // namespace engine
