#include "platform/web/WebHelpers.h"

#include <memory>

#include "platform/engine/Log.h"
#include "platform/plugin/DesktopNotifier.h"
#include "platform/plugin/PluginHost.h"
#include "platform/web/WebPicker.h"
#include "platform/web/WebUtils.h"

namespace engine {

void WebHelpers::Install() {
  PluginHost::Register(std::make_shared<WebUtils>());
  DesktopNotifier::Options notifier;
  // A page cannot wake itself up later: due notifications are reported when the game runs.
  notifier.show = [](const std::string& title, const std::string& message) {
    Log::Format("[Notifer] {}: {}", title, message);
  };
  notifier.desktopTimers = [] { return false; };
  PluginHost::Register(std::make_shared<DesktopNotifier>(std::move(notifier)));
  PluginHost::Register(std::make_shared<WebPicker>());
}

}  // namespace engine
