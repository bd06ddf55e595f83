/*
 * Answers the game's sharing calls on the desktop. A text goes to the SDL clipboard within the
 * call, while a picture is copied by an external program on the worker thread. ShareImage chooses
 * the command, records a pending ticket and posts the copy; the task stores the outcome under that
 * ticket, and ShareImageResult reads it back. The ticket table is shared between the threads, so
 * sharesMutex_ is held whenever it is touched.
 */
#include "platform/plugin/DesktopUtils.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/engine/Log.h"
#include "platform/plugin/FileChooserCommand.h"

namespace engine {
namespace {

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

}  // namespace

DesktopUtils::DesktopUtils(Options options) : PluginClass(kClassName), options_(options) {
  using T = PluginType;
  Define("Validate", {}, [](const PluginArgs&) { return PluginCallResult::Text("desktop"); });
  // Arguments are read by their place in the signature: 0 is the activity and 1 a string that is
  // not used. A failed clipboard copy changes only the log line, not the answer.
  Define("ShareText", {T::Activity, T::String, T::String, T::String}, [](const PluginArgs& a) {
    const std::string& title = Str(a, 2);
    const std::string& message = Str(a, 3);
    bool copied = SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_SetClipboardText(message.c_str()) == 0;
    Log::Format("[Utils] ShareText {}{}: {}", title, copied ? " (copied to the clipboard)" : "", message);
    return PluginCallResult::Nothing();
  });
  Define("ShareImage", {T::Activity, T::String, T::String, T::String},
         [this](const PluginArgs& a) { return ShareImage(Str(a, 2), Str(a, 3)); });
  Define("ShareImageResult", {T::Activity, T::Int},
         [this](const PluginArgs& a) { return PluginCallResult::Text(ShareImageResult(Int(a, 1))); });
}

DesktopUtils::DesktopUtils() : DesktopUtils(Options{}) {}

// Ends a copy that is still running before the members go. worker_ is declared last and so
// destroyed first, while the table, mutex and process its tasks use still exist.
DesktopUtils::~DesktopUtils() { copier_.Terminate(); }

// A Wayland session without wl-copy falls through to xclip when an X11 display is present too.
// There the path is an argument and the input stays empty.
DesktopUtils::ClipboardCommand DesktopUtils::ImageToClipboard(const std::string& path, bool wayland, bool x11) {
  if (wayland) {
    std::string wlCopy = ChildProcess::FindInPath("wl-copy");
    // wl-copy reads the picture from its standard input, so the name is no argument at all.
    if (!wlCopy.empty()) return {{wlCopy, "--type", "image/png"}, path};
  }
  if (x11) {
    std::string xclip = ChildProcess::FindInPath("xclip");
    if (!xclip.empty()) return {{xclip, "-selection", "clipboard", "-t", "image/png", "-i", path}, {}};
  }
  return {};
}

PluginCallResult DesktopUtils::ShareImage(const std::string& title, const std::string& path) {
  const bool desktop = options_.assumeDesktop || !FileChooser::Headless();
  ClipboardCommand copy = desktop ? ImageToClipboard(path, Set("WAYLAND_DISPLAY"), Set("DISPLAY")) : ClipboardCommand{};
  if (copy.argv.empty()) {
    Log::Format("[Utils] ShareImage {}: {} (no clipboard program: install wl-clipboard or xclip)", title, path);
    return PluginCallResult::Text("");
  }
  Log::Format("[Utils] ShareImage {}: {}", title, path);
  int ticket;
  {
    std::lock_guard lock(sharesMutex_);
    // The ticket is recorded before the task is posted; the other way round, a quick copy could
    // store its outcome first and have it overwritten with Pending.
    ticket = ++lastTicket_;
    shares_[ticket] = Share::Pending;
  }
  worker_.Post([this, copy, ticket] {
    // Both programs hand the picture to a helper of their own that serves the clipboard
    // after they exit; an exit other than 0 means the picture is not there.
    ProcessResult r = copier_.RunQuiet(copy.argv, copy.input);
    const bool copied = r.started && r.exitCode == 0;
    if (!copied) {
      const std::string why = !r.started   ? r.error
                              : r.signalled ? copy.argv[0] + " was stopped"
                                            : copy.argv[0] + " exit " + std::to_string(r.exitCode);
      Log::Write("[Utils] the picture was not copied to the clipboard: " + why);
    }
    // The lock is taken only after the program has ended, so ShareImageResult can answer "pending"
    // during a long copy.
    std::lock_guard lock(sharesMutex_);
    shares_[ticket] = copied ? Share::Copied : Share::Failed;
  });
  return PluginCallResult::Text(std::to_string(ticket));
}

// Only a finished ticket is erased. Ticket 3 may answer "pending", then "copied", and from then on
// "failed", as does a number that was never given out.
std::string DesktopUtils::ShareImageResult(int ticket) {
  std::lock_guard lock(sharesMutex_);
  auto it = shares_.find(ticket);
  if (it == shares_.end()) return "failed";
  if (it->second == Share::Pending) return "pending";
  const bool copied = it->second == Share::Copied;
  shares_.erase(it);
  return copied ? "copied" : "failed";
}

}  // namespace engine
