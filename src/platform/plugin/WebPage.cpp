/*
 * Hands a web address to xdg-open on a detached thread and records the answer in an Attempt that
 * the thread and the caller share. Open copies the settings under their lock, checks the address
 * and returns at once. The thread later calls Finish, while the caller polls Done and then reads
 * Result. An Attempt is done when its answer arrives or its deadline passes, whichever comes
 * first.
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

struct Settings {
  std::mutex mutex;
  WebPage::Opener opener;
  std::chrono::milliseconds grace = std::chrono::seconds(5);
};

Settings& S() {
  static Settings settings;
  return settings;
}

WebPage::Outcome XdgOpen(const std::string& url) {
  if (FileChooser::Headless()) {
    Log::Write("Web page (not opened in a headless run): " + url);
    return {true, {}};
  }
  const std::string program = ChildProcess::FindInPath("xdg-open");
  if (program.empty()) {
    Log::Write("Web page: xdg-open is not installed; the page is " + url);
    return {false, "no web browser found"};
  }
  ChildProcess child;
  ProcessResult r = child.Run({program, url}, 0);
  if (!r.started) {
    Log::Write("Web page: xdg-open could not start: " + r.error);
    return {false, "no web browser found"};
  }
  // Tested before the exit code, because a process ended by a signal has no exit status of its own
  // to explain.
  if (r.signalled) return {false, "the browser was stopped"};
  if (r.exitCode != 0) {
    Log::Format("Web page: xdg-open exit {} for {}", r.exitCode, url);
    return {false, WebPage::ExitMeaning(r.exitCode)};
  }
  return {true, {}};
}

}  // namespace

WebPage::Attempt::Attempt(std::chrono::milliseconds grace) : deadline_(std::chrono::steady_clock::now() + grace) {}

bool WebPage::Attempt::Done() const {
  std::lock_guard lock(mutex_);
  return finished_ || std::chrono::steady_clock::now() >= deadline_;
}

// Ask only after Done: an unfinished attempt reads as opened before the deadline too. A failure
// that arrives after the deadline still replaces that answer.
WebPage::Outcome WebPage::Attempt::Result() const {
  std::lock_guard lock(mutex_);
  // Still waiting past the grace: xdg-open handed the page to a browser that runs on.
  if (!finished_) return {true, {}};
  return outcome_;
}

void WebPage::Attempt::Finish(Outcome outcome) {
  std::lock_guard lock(mutex_);
  if (finished_) return;
  finished_ = true;
  outcome_ = std::move(outcome);
}

std::string WebPage::ExitMeaning(int code) {
  switch (code) {
    case 1: return "the address was refused";
    case 2: return "the page was not found";
    case 3: return "no web browser found";
    case 4: return "the browser could not open it";
    default: return "xdg-open failed (exit " + std::to_string(code) + ")";
  }
}

bool WebPage::IsOpenable(const std::string& url) {
  const bool web = url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
  if (!web || url.size() > 2048) return false;
  // Read as unsigned, so UTF-8 bytes from 0x80 up pass; as negative chars they would fall below
  // 0x20.
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

std::shared_ptr<const WebPage::Attempt> WebPage::Open(const std::string& url) {
  // Copied out so that the settings lock is not held while the opener blocks.
  Opener opener;
  std::chrono::milliseconds grace;
  {
    std::lock_guard lock(S().mutex);
    opener = S().opener;
    grace = S().grace;
  }
  auto attempt = std::make_shared<Attempt>(grace);
  if (!IsOpenable(url)) {
    Log::Write("Web page: refused to open '" + url + "' (only http and https addresses open)");
    attempt->Finish({false, "the address was refused"});
    return attempt;
  }
  Log::Write("Web page: opening " + url);
  // xdg-open's status is what tells whether a browser took the page; the game does not
  // wait for it, and a browser that keeps it waiting only ends the wait at the grace.
  std::thread([attempt, url, opener = std::move(opener)] {
    Outcome outcome = opener ? opener(url) : XdgOpen(url);
    if (!outcome.opened) Log::Write("Web page: not opened: " + outcome.error);
    attempt->Finish(std::move(outcome));
  }).detach();
  return attempt;
}

void WebPage::SetOpener(Opener opener, std::chrono::milliseconds grace) {
  std::lock_guard lock(S().mutex);
  S().opener = std::move(opener);
  S().grace = grace;
}

}  // namespace engine
