#pragma once

#include <string>

#include "platform/plugin/PluginClassHandle.h"

namespace tovo {

// The text-sharing bridge.
class AndroidPluginUtils {
 public:
  static constexpr const char* TAG = "[UtilsHelper] ";
  static constexpr const char* javaClass = "com.tarvik.helper.Utils";

  static const engine::PluginClassHandle& Ajc();
  static void ShareText(const std::string& name, const std::string& title, const std::string& message);

 private:
  static engine::PluginClassHandle ajc;
};

}  // namespace tovo
