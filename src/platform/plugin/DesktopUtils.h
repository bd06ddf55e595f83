#pragma once

#include "platform/plugin/PluginClass.h"

namespace engine {

// com.tarvik.helper.Utils on the desktop: a shared text goes to the clipboard (when
// the game has a video subsystem) and to the log.
class DesktopUtils : public PluginClass {
 public:
  static constexpr const char* kClassName = "com.tarvik.helper.Utils";
  DesktopUtils();
};

}  // namespace engine
