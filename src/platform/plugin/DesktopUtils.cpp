#include "platform/plugin/DesktopUtils.h"

#include <SDL.h>

#include "platform/engine/Log.h"

namespace engine {

DesktopUtils::DesktopUtils() : PluginClass(kClassName) {
  using T = PluginType;
  Define("Validate", {}, [](const PluginArgs&) { return PluginCallResult::Text("desktop"); });
  Define("ShareText", {T::Activity, T::String, T::String, T::String}, [](const PluginArgs& a) {
    const std::string& title = Str(a, 2);
    const std::string& message = Str(a, 3);
    bool copied = SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_SetClipboardText(message.c_str()) == 0;
    Log::Format("[Utils] ShareText {}{}: {}", title, copied ? " (copied to the clipboard)" : "", message);
    return PluginCallResult::Nothing();
  });
}

}  // namespace engine
