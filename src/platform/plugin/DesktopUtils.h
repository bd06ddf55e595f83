#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/plugin/ChildProcess.h"
#include "platform/plugin/PluginClass.h"
#include "platform/plugin/TaskThread.h"

namespace engine {

// com.tarvik.helper.Utils on the desktop: a shared text goes to the clipboard (when
// the game has a video subsystem) and to the log; a shared picture (a PNG file) goes to
// the clipboard as an image, through wl-copy on Wayland or xclip on X11, when present.
class DesktopUtils : public PluginClass {
 public:
  static constexpr const char* kClassName = "com.tarvik.helper.Utils";

  struct Options {
    // Treat the session as a desktop even in a headless run; for tests.
    bool assumeDesktop = false;
  };
  DesktopUtils();
  explicit DesktopUtils(Options options);
  ~DesktopUtils() override;

  // The program that puts the PNG file `path` on the clipboard, and the file it reads
  // on its standard input (empty: none); an empty command when the session has no
  // clipboard program. Wayland first, where both displays are present.
  struct ClipboardCommand {
    std::vector<std::string> argv;
    std::string input;
  };
  static ClipboardCommand ImageToClipboard(const std::string& path, bool wayland, bool x11);

  bool WaitIdle(std::chrono::milliseconds timeout) { return worker_.WaitIdle(timeout); }

 private:
  PluginCallResult ShareImage(const std::string& title, const std::string& path);

  Options options_;
  ChildProcess copier_;
  TaskThread worker_{"Utils"};
};

}  // namespace engine
