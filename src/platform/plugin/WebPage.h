#pragma once

#include <functional>
#include <string>

namespace engine {

// Opens a web page in the player's browser through xdg-open, off the main thread. Only
// http and https addresses without spaces or control characters are handed over, as
// one argument and never through a shell. Nothing opens in a headless run; the address
// is logged instead.
class WebPage {
 public:
  using Opener = std::function<bool(const std::string& url)>;

  // False when the address is refused or nothing could be asked to open it.
  static bool Open(const std::string& url);
  static bool IsOpenable(const std::string& url);
  // Tests put a stand-in here; null restores xdg-open.
  static void SetOpener(Opener opener);
};

}  // namespace engine
