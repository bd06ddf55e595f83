#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace engine {

// Opens a web page in the player's browser through xdg-open, off the main thread, and
// tells how that went. Only http and https addresses without spaces or control
// characters are handed over, as one argument and never through a shell. Nothing opens
// in a headless run; the address is logged instead.
class WebPage {
 public:
  struct Outcome {
    bool opened = false;
    std::string error;  // why not, in the player's words: "no web browser found"
  };
  // Runs off the main thread and may block while the browser starts.
  using Opener = std::function<Outcome(const std::string& url)>;

  // One request to open a page; the main thread asks it each frame until it is done.
  class Attempt {
   public:
    explicit Attempt(std::chrono::milliseconds grace);
    // A browser that keeps xdg-open waiting for longer than the grace has opened it.
    bool Done() const;
    // Once Done: whether the page opened, and why not.
    Outcome Result() const;
    void Finish(Outcome outcome);

   private:
    mutable std::mutex mutex_;
    bool finished_ = false;
    Outcome outcome_;
    std::chrono::steady_clock::time_point deadline_;
  };

  // Never null. A refused address is done at once, not opened.
  static std::shared_ptr<const Attempt> Open(const std::string& url);
  static bool IsOpenable(const std::string& url);
  // What an exit status of xdg-open means for the player.
  static std::string ExitMeaning(int code);
  // Tests put a stand-in here; null restores xdg-open. The grace returns to 5 s.
  static void SetOpener(Opener opener, std::chrono::milliseconds grace = std::chrono::seconds(5));
};

}  // namespace engine
