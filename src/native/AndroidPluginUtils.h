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
  // Offers the picture file at `path` (a PNG). A ticket above 0 when it is on its way to
  // the clipboard; 0 when there is no clipboard to use.
  static int ShareImage(const std::string& name, const std::string& title, const std::string& path);
  enum class ShareState { Pending, Copied, Failed };
  // How the copy of a shared picture went; Failed for an unknown ticket.
  static ShareState ShareImageState(int ticket);

 private:
  static engine::PluginClassHandle ajc;
};

}  // namespace tovo
