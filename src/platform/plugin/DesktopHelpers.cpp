/*
 * Creates the three desktop helper objects and registers each with PluginHost, moving the caller's
 * options into the notifier and the picker.
 */
#include "platform/plugin/DesktopHelpers.h"

#include <memory>

#include "platform/plugin/DesktopUtils.h"
#include "platform/plugin/PluginHost.h"

namespace engine {

void DesktopHelpers::Install(Options options) {
  PluginHost::Register(std::make_shared<DesktopUtils>());
  PluginHost::Register(std::make_shared<DesktopNotifier>(std::move(options.notifier)));
  PluginHost::Register(std::make_shared<DesktopPicker>(std::move(options.picker)));
}

}  // namespace engine
