/*
 * Chooses a file chooser program and builds its command line, without running it. DesktopCommand
 * finds the programs in PATH, picks one by the desktop in use, and hands the title, start folder
 * and parent window to ZenityCommand or KdialogCommand. Both builders draw on the same
 * AudioPatterns list, so the two dialogs show the same kinds of file. An empty vector means that
 * no dialog can be opened.
 */
#include "platform/plugin/FileChooserCommand.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/plugin/ChildProcess.h"
#include "platform/plugin/PluginHost.h"

namespace engine {
namespace {

constexpr const char* kAudioExtensions[] = {"mp3", "ogg", "oga", "opus", "flac", "wav", "aif", "aiff"};

// Searching backwards from position 0 can match only at the start, so this is a prefix test:
// "audio/mpeg" passes, and an empty type does not.
bool IsAudioType(const std::string& fileType) { return fileType.rfind("audio/", 0) == 0; }

}  // namespace

// Only the letters change: "mp3" becomes "MP3", digits stay digits.
std::string FileChooser::UpperCase(std::string_view ext) {
  std::string upper(ext);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. The eight extensions give sixteen patterns.
const std::vector<std::string>& FileChooser::AudioPatterns() {
  static const std::vector<std::string> patterns = [] {
    std::vector<std::string> p;
    for (const char* ext : kAudioExtensions) {
      p.push_back(std::string("*.") + ext);
      p.push_back("*." + UpperCase(ext));
    }
    return p;
  }();
  return patterns;
}

namespace {

// Gives the Music folder in the home folder if it is a directory, else the home folder, or nothing
// when HOME is unset or empty. The error_code form keeps an unreadable path from throwing.
std::string StartFolder() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return {};
  std::error_code ec;
  std::filesystem::path music = std::filesystem::path(home) / "Music";
  return std::filesystem::is_directory(music, ec) ? music.string() : std::string(home);
}

// The variable may hold a colon-separated list of names, hence the search inside it rather than a
// comparison.
bool OnKde() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  return desktop && std::string(desktop).find("KDE") != std::string::npos;
}

}  // namespace

// The video driver is asked first, so "offscreen" or "dummy" counts as headless even when a
// display is set. A display variable that is set but empty counts as absent.
bool FileChooser::Headless() {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy")) return true;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return !(x11 && *x11) && !(wayland && *wayland);
}

std::vector<std::string> FileChooser::ZenityCommand(const std::string& program, const std::string& title,
                                                    const std::string& fileType, const std::string& startFolder,
                                                    unsigned long parent) {
  std::vector<std::string> argv = {program, "--file-selection", "--title=" + title};
  if (parent != 0) argv.push_back("--attach=" + std::to_string(parent));
  // The trailing slash makes zenity open the folder itself; without it the last part would be
  // taken for a file name to preselect.
  if (!startFolder.empty()) argv.push_back("--filename=" + startFolder + "/");
  if (IsAudioType(fileType)) {
    std::string filter = "--file-filter=Audio files |";
    for (const std::string& pattern : AudioPatterns()) filter += " " + pattern;
    argv.push_back(filter);
  }
  return argv;
}

std::vector<std::string> FileChooser::KdialogCommand(const std::string& program, const std::string& title,
                                                     const std::string& fileType, const std::string& startFolder,
                                                     unsigned long parent) {
  std::vector<std::string> argv = {program, "--title", title};
  if (parent != 0) argv.insert(argv.end(), {"--attach", std::to_string(parent)});
  // kdialog takes the start folder and the filter by position, so the folder cannot be left out
  // ("." stands in for it) and the filter has to come last.
  argv.insert(argv.end(), {"--getopenfilename", startFolder.empty() ? std::string(".") : startFolder});
  // One filter of name patterns: given as separate media types, kdialog offers them one
  // at a time and starts on the first, which hides every other kind of file.
  if (IsAudioType(fileType)) {
    std::string filter;
    for (const std::string& pattern : AudioPatterns()) filter += pattern + " ";
    // The order is the reverse of zenity's: patterns before the bar, label after it, as in "*.mp3
    // *.MP3 |Audio files".
    argv.push_back(filter + "|Audio files");
  }
  return argv;
}

std::vector<std::string> FileChooser::DesktopCommand(const std::string& title, const std::string& fileType) {
  // Nobody could answer a dialog in a headless run, and it would wait for ever.
  if (Headless()) return {};
  const std::string zenity = ChildProcess::FindInPath("zenity");
  const std::string kdialog = ChildProcess::FindInPath("kdialog");
  const unsigned long parent = PluginHost::ParentWindow();
  // With both programs installed the desktop decides; with one, that one is used, even zenity on
  // KDE.
  if (!kdialog.empty() && (zenity.empty() || OnKde())) {
    return KdialogCommand(kdialog, title, fileType, StartFolder(), parent);
  }
  if (!zenity.empty()) return ZenityCommand(zenity, title, fileType, StartFolder(), parent);
  return {};
}

}  // namespace engine
