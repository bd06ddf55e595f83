#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/plugin/ChildProcess.h"
#include "platform/plugin/PluginClass.h"
#include "platform/plugin/TaskThread.h"

namespace engine {

// com.tarvik.helper.Utils on the desktop: a shared text goes to the clipboard (when
// the game has a video subsystem) and to the log; a shared picture (a PNG file) goes to
// the clipboard as an image, through wl-copy on Wayland or xclip on X11, when present.
// A shared picture's answer is a ticket ("3"), or empty when no clipboard program
// serves; ShareImageResult with the ticket tells "pending" until the copy has ended,
// then "copied" or "failed" (once: the answer is forgotten after it is read).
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
  std::string ShareImageResult(int ticket);

  Options options_;
  std::mutex sharesMutex_;
  int lastTicket_ = 0;
  enum class Share { Pending, Copied, Failed };
  std::map<int, Share> shares_;  // copies not yet asked about after they ended
  ChildProcess copier_;
  TaskThread worker_{"Utils"};
};

}  // namespace engine
