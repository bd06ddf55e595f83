#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The argument vector that opens the desktop's own file chooser for one pick, or empty
// when there is none. The program prints the chosen path on its standard output and
// exits 0; it exits 1 when the player cancels.
using FileChooserCommand = std::function<std::vector<std::string>(const std::string& title, const std::string& fileType)>;

class FileChooser {
 public:
  // zenity, or kdialog (first on a KDE desktop), from PATH, above the game's window;
  // limited to audio files when `fileType` is an audio type pattern such as "audio/*". None in a headless run (no
  // display, or the offscreen or dummy video driver).
  static std::vector<std::string> DesktopCommand(const std::string& title, const std::string& fileType);
  static bool Headless();
  // "*.mp3", "*.MP3", ... for every audio file kind the game opens, both cases.
  static const std::vector<std::string>& AudioPatterns();
  static std::string UpperCase(std::string_view ext);
  // `parent`: the X11 id of the game's window, which the dialog stays above (0: none).
  static std::vector<std::string> ZenityCommand(const std::string& program, const std::string& title,
                                                const std::string& fileType, const std::string& startFolder,
                                                unsigned long parent = 0);
  static std::vector<std::string> KdialogCommand(const std::string& program, const std::string& title,
                                                 const std::string& fileType, const std::string& startFolder,
                                                 unsigned long parent = 0);
};

}  // namespace engine
