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
  Define("ShareText", {T::Activity, T::String, T::String, T::String}, [](const PluginArgs& a) {
    const std::string& title = Str(a, 2);
    const std::string& message = Str(a, 3);
    bool copied = SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_SetClipboardText(message.c_str()) == 0;
    Log::Format("[Utils] ShareText {}{}: {}", title, copied ? " (copied to the clipboard)" : "", message);
    return PluginCallResult::Nothing();
  });
  // Answers "clipboard" when the picture is on its way to the clipboard, else nothing.
  Define("ShareImage", {T::Activity, T::String, T::String, T::String},
         [this](const PluginArgs& a) { return ShareImage(Str(a, 2), Str(a, 3)); });
}

DesktopUtils::DesktopUtils() : DesktopUtils(Options{}) {}

DesktopUtils::~DesktopUtils() { copier_.Terminate(); }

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
  worker_.Post([this, copy] {
    // Both programs hand the picture to a helper of their own that serves the clipboard
    // after they exit; an exit other than 0 means the picture is not there.
    ProcessResult r = copier_.RunQuiet(copy.argv, copy.input);
    if (!r.started || r.exitCode != 0) {
      Log::Write("[Utils] the picture was not copied to the clipboard: " +
                 (r.started ? copy.argv[0] + " exit " + std::to_string(r.exitCode) : r.error));
    }
  });
  return PluginCallResult::Text("clipboard");
}

}  // namespace engine
