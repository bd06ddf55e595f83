#pragma once

#include "platform/plugin/PluginClass.h"

namespace engine {

// com.tarvik.helper.Utils in the browser: a shared text goes to the page's share sheet
// (navigator.share) where there is one, else to the clipboard; a shared picture (a PNG
// file in the page's file system) goes to the share sheet as a file where the browser
// can share files, else it is offered as a download.
class WebUtils : public PluginClass {
 public:
  static constexpr const char* kClassName = "com.tarvik.helper.Utils";
  WebUtils();
};

}  // namespace engine
