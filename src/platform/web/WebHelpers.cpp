#include "platform/web/WebHelpers.h"

#include <emscripten.h>

#include <memory>
#include <string>

#include "platform/engine/Log.h"
#include "platform/plugin/DesktopNotifier.h"
#include "platform/plugin/PluginHost.h"
#include "platform/plugin/WebPage.h"
#include "platform/web/WebPicker.h"
#include "platform/web/WebUtils.h"

namespace engine {

namespace {

// A page the game opens (the store page of the rate prompt) goes to a tab of its own,
// cut off from the game's page. The opener is called from a worker; the script runs on
// the page's main thread, where the window is. The browser refuses a tab its pop-up
// blocker holds back, which the player is told. (The script names its argument $0, which
// the pedantic reading of identifiers would refuse.)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"
WebPage::Outcome OpenInTab(const std::string& url) {
  const int opened = MAIN_THREAD_EM_ASM_INT(
      {
        var tab = null;
        try { tab = window.open(UTF8ToString($0), "_blank"); } catch (e) { tab = null; }
        if (!tab) return 0;
        try { tab.opener = null; } catch (e) {}
        return 1;
      },
      url.c_str());
  if (opened) return {true, ""};
  return {false, "the browser blocked the new tab"};
}
#pragma clang diagnostic pop

}  // namespace

void WebHelpers::Install() {
  WebPage::SetOpener(OpenInTab);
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
