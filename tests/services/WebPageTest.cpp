/*
 * Checks which addresses WebPage::Open passes on and what outcome it reports. One test swaps in an
 * opener that records its calls; the others take the real path with a small script named xdg-open
 * found first in PATH. Open hands back an attempt that finishes later, so each test waits for it
 * before reading the result. The opener and the environment belong to the whole process, so they
 * are put back afterwards.
 */
#include "platform/plugin/WebPage.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ServicesTestSupport.h"

namespace {

using engine::WebPage;

// Returns false if the attempt is not done within PumpUntil's default limit of ten seconds, so
// callers assert on it before they touch the result.
bool WaitDone(const WebPage::Attempt& a) {
  return servicestest::PumpUntil([&] { return a.Done(); });
}

TEST(WebPageTest, OnlyPlainWebAddressesAreHandedToTheBrowser) {
  struct Case {
    std::string url;
    bool opens;
  };
  // The last row is 3008 characters long and is refused for its length alone. The scheme is
  // compared as written, so the upper-case address is refused too.
  const Case cases[] = {
      {"https://example.org/tovo", true},
      {"http://127.0.0.1:8765/rate?from=game&v=1", true},
      {"", false},
      {"file:///etc/passwd", false},
      {"--help", false},
      {"javascript:alert(1)", false},
      {"https://example.org/a b", false},
      {"https://example.org/\nsecond", false},
      {"HTTPS://EXAMPLE.ORG", false},
      {"https://" + std::string(3000, 'a'), false},
  };
  std::mutex mutex;
  std::vector<std::string> opened;
  // Refers to the locals above, so it has to be unset at the end of the test, before they go out
  // of scope.
  WebPage::SetOpener([&](const std::string& url) {
    std::lock_guard lock(mutex);
    opened.push_back(url);
    return WebPage::Outcome{true, {}};
  });
  for (const Case& c : cases) {
    {
      // The lock is released before Open, because the opener takes the same mutex and would
      // otherwise be stuck.
      std::lock_guard lock(mutex);
      opened.clear();
    }
    auto attempt = WebPage::Open(c.url);
    ASSERT_TRUE(WaitDone(*attempt)) << c.url;
    EXPECT_EQ(attempt->Result().opened, c.opens) << c.url;
    std::lock_guard lock(mutex);
    EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.url;
    if (c.opens) {
      EXPECT_EQ(opened[0], c.url) << "passed on as it is";
    }
  }
  WebPage::SetOpener(nullptr);
}

// The real path: xdg-open's exit status says whether a browser took the page.
class XdgOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"PATH", "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
      const char* v = std::getenv(name);
      // An empty optional marks a variable that was not set, so TearDown can remove it again
      // instead of leaving it empty.
      saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    }
    // A desktop session as far as the game can tell, with a stand-in xdg-open first in PATH.
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    setenv("DISPLAY", ":97", 1);
    // The system folders stay in PATH for the commands the scripts use, such as sleep. The test's
    // folder comes first, so its xdg-open wins over an installed one.
    setenv("PATH", (dir.path.string() + ":/usr/bin:/bin").c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    WebPage::SetOpener(nullptr);
  }
  void StandIn(const std::string& body) {
    const std::string path = (dir.path / "xdg-open").string();
    // The temporary stream closes the file here. Linux refuses to execute a file that is still
    // open for writing.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
  }
  servicestest::TempDir dir;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(XdgOpenTest, TheExitStatusIsTheOutcome) {
  struct Case {
    const char* script;
    bool opened;
    std::string error;
  };
  // In the last row the script kills its own shell, so the process ends by a signal and has no
  // exit status to report.
  const Case cases[] = {
      {"exit 0", true, ""},
      {"exit 3", false, "no web browser found"},
      {"exit 4", false, "the browser could not open it"},
      {"exit 9", false, "xdg-open failed (exit 9)"},
      {"kill -9 $$", false, "the browser was stopped"},
  };
  for (const Case& c : cases) {
    StandIn(c.script);
    auto attempt = WebPage::Open("https://example.org/tovo");
    ASSERT_TRUE(WaitDone(*attempt)) << c.script;
    EXPECT_EQ(attempt->Result().opened, c.opened) << c.script;
    EXPECT_EQ(attempt->Result().error, c.error) << c.script;
  }
  std::filesystem::remove(dir.path / "xdg-open");
  // With PATH cut down to the now empty folder, an xdg-open installed on this machine cannot be
  // found either.
  setenv("PATH", dir.path.string().c_str(), 1);
  auto missing = WebPage::Open("https://example.org/tovo");
  ASSERT_TRUE(WaitDone(*missing));
  EXPECT_EQ(missing->Result().error, "no web browser found") << "no xdg-open at all";
}

// A browser started by xdg-open may keep it waiting for as long as it runs: past the
// grace, the page counts as open.
TEST_F(XdgOpenTest, ABrowserThatKeepsXdgOpenWaitingHasThePage) {
  StandIn("sleep 2");
  // A null opener keeps the real path and only shortens the grace. At 50 ms against a sleep of 2
  // s, the attempt finishes while the script is still running.
  WebPage::SetOpener(nullptr, std::chrono::milliseconds(50));
  auto attempt = WebPage::Open("https://example.org/tovo");
  ASSERT_TRUE(WaitDone(*attempt));
  EXPECT_TRUE(attempt->Result().opened);
}

}  // namespace
