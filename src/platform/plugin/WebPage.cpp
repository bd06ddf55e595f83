/*
 * Checks an address, then hands it either to the opener set through SetOpener or to xdg-open. The
 * check comes first in both cases, so a custom opener also sees only addresses that passed it. On
 * the xdg-open path, true means that a detached thread was launched or that the run is headless; a
 * failed start is only logged later.
 */
#include "platform/plugin/WebPage.h"

#include <thread>
#include <utility>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/plugin/ChildProcess.h"
#include "platform/plugin/FileChooserCommand.h"

namespace engine {
namespace {

WebPage::Opener& CustomOpener() {
  static WebPage::Opener opener;
  return opener;
}

bool XdgOpen(const std::string& url) {
  if (FileChooser::Headless()) {
    Log::Write("Web page (not opened in a headless run): " + url);
    return true;
  }
  const std::string program = ChildProcess::FindInPath("xdg-open");
  if (program.empty()) {
    Log::Write("Web page: xdg-open is not installed; the page is " + url);
    return false;
  }
  // A browser may keep xdg-open waiting; the game does not wait with it.
  std::thread([argv = std::vector<std::string>{program, url}] {
    ChildProcess child;
    ProcessResult r = child.Run(argv, 0);
    if (!r.started) Log::Write("Web page: xdg-open could not start: " + r.error);
  }).detach();
  return true;
}

}  // namespace

bool WebPage::IsOpenable(const std::string& url) {
  const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
  if (!web || url.size() > 2048) return false;
  for (unsigned char c : url) {
    // Bytes from 0x80 up pass, so raw UTF-8 is accepted; with a signed char they would compare as
    // negative and be refused.
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

bool WebPage::Open(const std::string& url) {
  if (!IsOpenable(url)) {
    Log::Write("Web page: refused to open '" + url + "' (only http and https addresses open)");
    return false;
  }
  Log::Write("Web page: opening " + url);
  if (const Opener& custom = CustomOpener()) return custom(url);
  return XdgOpen(url);
}

void WebPage::SetOpener(Opener opener) { CustomOpener() = std::move(opener); }

}  // namespace engine
