#pragma once

#include "platform/plugin/DesktopNotifier.h"
#include "platform/plugin/DesktopPicker.h"

namespace engine {

// Registers the desktop versions of the three helper classes with the helper host.
class DesktopHelpers {
 public:
  struct Options {
    DesktopPicker::Options picker;
    DesktopNotifier::Options notifier;
  };
  static void Install(Options options = {});
};

}  // namespace engine
