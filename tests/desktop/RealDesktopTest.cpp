// The desktop services against the real programs, on the small desktop that
// real-desktop.sh sets up (Xvfb, a private session bus with the desktop portal and its
// GTK backend, dunst, xclip, xdotool). Skipped when run any other way.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/plugin/ChildProcess.h"
#include "XStacking.h"
#include "platform/plugin/DesktopNotifier.h"
#include "platform/plugin/DesktopPicker.h"
#include "platform/plugin/DesktopTimer.h"
#include "platform/plugin/DesktopUtils.h"
#include "platform/plugin/PluginClassHandle.h"
#include "platform/plugin/PluginHost.h"
#include "platform/plugin/PortalFileChooser.h"
#include "platform/render/Window.h"
#include "platform/store/PlayerPrefs.h"

namespace {

namespace fs = std::filesystem;
using engine::ChildProcess;
using engine::PluginHost;
using engine::PortalFileChooser;
using Outcome = PortalFileChooser::Result::Outcome;

class RealDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("TOVO_REAL_DESKTOP")) GTEST_SKIP() << "runs on the desktop of tests/desktop/real-desktop.sh";
    PluginHost::Reset();
  }
  void TearDown() override { PluginHost::Reset(); }

  static std::string Run(const std::vector<std::string>& argv) {
    ChildProcess p;
    engine::ProcessResult r = p.Run(argv);
    return r.started && r.exitCode == 0 ? r.output : std::string();
  }
  // The X11 window whose name is exactly `title`, once it is mapped; 0 after 30 s.
  static std::string WaitForWindow(const std::string& title) {
    for (int i = 0; i < 600; ++i) {
      std::string ids = Run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
      if (!ids.empty()) return ids.substr(0, ids.find('\n'));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
  }
  // Keys typed into the window, with the keyboard's focus given to it first (there is
  // no window manager to give it).
  static void Keys(const std::string& window, const std::vector<std::string>& keys) {
    std::vector<std::string> argv = {"xdotool", "windowfocus", "--sync", window};
    argv.insert(argv.end(), keys.begin(), keys.end());
    Run(argv);
  }

  // The portal's dialog opened as the game opens it; `player` does what the player
  // does with it. A dialog still open 20 s later is closed by the game.
  static PortalFileChooser::Result Choose(const std::string& title,
                                          const std::function<void(const std::string&)>& player,
                                          const std::string& parent = "") {
    std::atomic<bool> stop{false}, done{false};
    PortalFileChooser::Result result;
    std::thread pick([&] {
      result = PortalFileChooser::Open("", parent, title, "audio/*", stop);
      done = true;
    });
    const std::string window = WaitForWindow(title);
    EXPECT_FALSE(window.empty()) << "the portal's dialog never opened";
    if (!window.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));  // it takes keys once it is drawn
      player(window);
    }
    for (int i = 0; i < 400 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
    pick.join();
    return result;
  }
};

// Escape and the window's close button are how most players leave a dialog: the portal
// answers 2 with no file, which is a cancel like its Cancel button.
TEST_F(RealDesktopTest, EscapeOrTheCloseButtonInThePortalsChooserIsACancel) {
  const std::pair<const char*, std::function<void(const std::string&)>> ways[] = {
      {"Escape", [](const std::string& window) { Keys(window, {"key", "Escape"}); }},
      {"close button", [](const std::string& window) { desktoptest::AskToClose(std::stoul(window)); }},
  };
  for (const auto& [name, way] : ways) {
    const PortalFileChooser::Result result = Choose(std::string("Tovo ") + name, way);
    EXPECT_EQ(result.outcome, Outcome::Cancelled) << name << ": " << result.error;
    EXPECT_NE(result.error, "closed") << name << ": the portal answered; the game did not close it";
  }
}

TEST_F(RealDesktopTest, AFileChosenInThePortalsChooserComesBackAsItsPath) {
  const fs::path song = fs::path(std::getenv("HOME")) / "Music" / "Slow Song (live).ogg";
  std::ofstream(song) << "OggS";
  const PortalFileChooser::Result result = Choose("Tovo choose", [&](const std::string& window) {
    Keys(window, {"key", "ctrl+l", "type", "--delay", "10", song.string()});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Keys(window, {"key", "Return"});
  });
  EXPECT_EQ(result.outcome, Outcome::Chosen) << result.error;
  EXPECT_EQ(result.path, song.string());
}

// Given the game's window as its parent, the dialog is that window's transient: the
// window manager keeps it above the game, and a click on the game cannot bury it.
TEST_F(RealDesktopTest, ThePortalsChooserBelongsToTheGamesWindow) {
  // Drawn in software: no GL driver is loaded (and left behind) for one window.
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  engine::Window::Options options;
  options.width = 360;
  options.height = 640;
  options.title = "Tovo game";
  engine::Window game(options);
  ASSERT_TRUE(game.ok());
  const unsigned long xid = game.X11Id();
  ASSERT_NE(xid, 0u) << "SDL gives the X11 window's id";
  std::string transientFor;
  const PortalFileChooser::Result result = Choose(
      "Tovo parented",
      [&](const std::string& window) {
        transientFor = Run({"xprop", "-id", window, "WM_TRANSIENT_FOR"});
        Keys(window, {"key", "Escape"});
      },
      fmt::format("x11:{:x}", xid));
  EXPECT_NE(transientFor.find(fmt::format("0x{:x}", xid)), std::string::npos) << transientFor;
  EXPECT_EQ(result.outcome, Outcome::Cancelled) << result.error;
}

// A file chooser that went behind the game comes back to the front at the second
// "Play My Song", and the player is not told that one is open: they see it.
TEST_F(RealDesktopTest, ASecondPickBringsTheOpenChooserToTheFront) {
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  engine::Window::Options options;
  options.width = 360;
  options.height = 640;
  options.title = "Tovo game";
  engine::Window game(options);
  ASSERT_TRUE(game.ok());
  const unsigned long gameId = game.X11Id();
  ASSERT_NE(gameId, 0u);
  engine::DesktopPicker::Options o;
  o.dataFolder = [] { return fs::path(std::getenv("HOME")) / "data"; };
  auto picker = std::make_shared<engine::DesktopPicker>(o);
  PluginHost::Register(picker);
  engine::PluginClassHandle h(engine::DesktopPicker::kClassName);
  auto show = [&] {
    return h.CallStatic("Show", {PluginHost::CurrentActivity(), std::string("Tovo raise"), std::string("audio/*"),
                                 true, std::string()})
        .ok;
  };
  ASSERT_TRUE(show());
  const std::string dialog = WaitForWindow("Tovo raise");
  ASSERT_FALSE(dialog.empty()) << "the portal's dialog never opened";
  const unsigned long dialogId = std::stoul(dialog);
  auto above = [&](unsigned long a, unsigned long b) {
    const std::vector<unsigned long> order = desktoptest::StackingOrder();
    auto ia = std::find(order.begin(), order.end(), a), ib = std::find(order.begin(), order.end(), b);
    return ia != order.end() && ib != order.end() && ia > ib;
  };
  Run({"xdotool", "windowraise", std::to_string(gameId)});
  ASSERT_TRUE(above(gameId, dialogId)) << "the game's window covers the dialog";

  ASSERT_TRUE(show());
  EXPECT_TRUE(above(dialogId, gameId)) << "the dialog is in front again";
  EXPECT_EQ(PluginHost::QueuedMessages(), 0) << "nothing to tell: the player sees it";

  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Keys(dialog, {"key", "Escape"});
  ASSERT_TRUE(picker->WaitIdle(std::chrono::seconds(20)));
}

// The picture on the clipboard is the saved file itself, as an image; the game hears
// that only once xclip has finished, and hears a failure as one.
TEST_F(RealDesktopTest, SharedPictureIsOnTheClipboardOrTheFailureIsTold) {
  const fs::path png = fs::path(std::getenv("HOME")) / "shot.png";
  const std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(5000, '\x07');
  std::ofstream(png, std::ios::binary) << bytes;
  PluginHost::Register(std::make_shared<engine::DesktopUtils>());
  engine::PluginClassHandle utils(engine::DesktopUtils::kClassName);
  auto share = [&] {
    auto r = utils.CallStatic("ShareImage", {PluginHost::CurrentActivity(), std::string("Tovo"),
                                             std::string("Share your score"), png.string()});
    const std::string ticket = r.value.value_or("");
    if (ticket.empty()) return std::string("no clipboard");
    std::string outcome = "pending";
    for (int i = 0; i < 1000 && outcome == "pending"; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      outcome = utils.CallStatic("ShareImageResult", {PluginHost::CurrentActivity(), std::stoi(ticket)})
                    .value.value_or("");
    }
    return outcome;
  };
  EXPECT_EQ(share(), "copied");
  EXPECT_EQ(Run({"xclip", "-selection", "clipboard", "-t", "image/png", "-o"}), bytes);

  const std::string display = std::getenv("DISPLAY");
  setenv("DISPLAY", ":4321", 1);  // no X server there
  EXPECT_EQ(share(), "failed");
  setenv("DISPLAY", display.c_str(), 1);
}

// A notification the game pops up reaches the desktop's notification daemon.
TEST_F(RealDesktopTest, APopUpReachesTheNotificationDaemon) {
  const fs::path prefs = fs::path(std::getenv("HOME")) / "prefs";
  fs::create_directories(prefs);
  engine::PlayerPrefs::Open(prefs);
  engine::DesktopNotifier::Options o;
  o.desktopTimers = [] { return false; };
  auto notifier = std::make_shared<engine::DesktopNotifier>(o);
  PluginHost::Register(notifier);
  const auto before = std::stoi("0" + Run({"dunstctl", "count", "history"})) +
                      std::stoi("0" + Run({"dunstctl", "count", "displayed"}));
  ASSERT_TRUE(engine::PluginClassHandle(engine::DesktopNotifier::kClassName)
                  .CallStatic("SetNotification",
                              {PluginHost::CurrentActivity(), 0, 0, std::string("A gift is ready"),
                               std::string("Open Tovo to take it"), std::string("ic_stat_album"),
                               std::string("app_icon"), std::string("default"), PluginHost::BundleIdentifier(),
                               std::string("default"), std::string("HappyTime"), std::string("{}")})
                  .ok);
  PluginHost::PumpMessages();
  ASSERT_TRUE(notifier->WaitIdle(std::chrono::seconds(10)));
  int after = before;
  for (int i = 0; i < 200 && after == before; ++i) {
    after = std::stoi("0" + Run({"dunstctl", "count", "history"})) +
            std::stoi("0" + Run({"dunstctl", "count", "displayed"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(after, before + 1);
  PluginHost::Reset();
  engine::PlayerPrefs::Close();
  engine::PlayerPrefs::OpenInMemory();
}

// A session bus with no user service manager behind it takes no timers: the game
// knows, and keeps the reminders its own.
TEST_F(RealDesktopTest, WithoutAUserServiceManagerThereAreNoDesktopTimers) {
  std::string why;
  EXPECT_FALSE(engine::DesktopTimer::Probe(why));
  EXPECT_FALSE(why.empty());
  auto notifier = std::make_shared<engine::DesktopNotifier>();
  ASSERT_TRUE(notifier->WaitIdle(std::chrono::seconds(30)));
  EXPECT_EQ(notifier->DesktopTimers(), 0) << why;
}

}  // namespace
