#pragma once

#include <string>

#include "platform/plugin/PluginClassHandle.h"

namespace tovo {

// The sharing bridge: texts, and pictures such as a screenshot.
class AndroidPluginUtils {
 public:
  static constexpr const char* TAG = "[UtilsHelper] ";
  static constexpr const char* javaClass = "com.tarvik.helper.Utils";

  static const engine::PluginClassHandle& Ajc();
  static void ShareText(const std::string& name, const std::string& title, const std::string& message);
  // Offers the picture file at `path` (a PNG); true when it is going to the clipboard.
  static bool ShareImage(const std::string& name, const std::string& title, const std::string& path);

 private:
  static engine::PluginClassHandle ajc;
};

}  // namespace tovo
