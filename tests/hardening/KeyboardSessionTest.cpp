// The real game in a real window on a virtual X display (Xvfb), played with keys alone
// as xdotool types them: from a first launch to quitting. Skipped where there is no
// Xvfb or no xdotool. Pictures of the focus ring go to keyboard-session/ beside the tests.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FaultServer.h"
#include "GameProcess.h"
#include "GameRig.h"
#include "TempFolder.h"

extern char** environ;

namespace hardening {
namespace {

namespace fs = std::filesystem;
using Fault = FaultServer::Fault;

bool OnPath(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A virtual X display of its own for the test's life.
class VirtualDisplay {
 public:
  // A display number of its own (others may run displays of their own on this machine),
  // taken once Xvfb says it is up.
  // `ready` tells whether a client gets through to the display; one that never takes
  // clients is given up for the next number.
  bool Start(const std::function<bool(const std::string&)>& ready) {
    for (int attempt = 0; attempt < 6; ++attempt) {
      const std::string name = ":" + std::to_string(100 + (getpid() * 7 + attempt * 13) % 800);
      if (StartOn(name)) {
        for (int i = 0; i < 100; ++i) {
          if (ready(name)) return true;
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
      }
      Stop();
    }
    return false;
  }

 private:
  bool StartOn(const std::string& name) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::vector<std::string> args = {"Xvfb", name, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     "720x1280x24", "-nolisten", "tcp"};
    std::vector<char*> raw;
    for (auto& a : args) raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      pid_ = -1;
      return false;
    }
    // Xvfb writes the display's number once it takes clients, and nothing when it cannot start.
    char buf[16] = {};
    const ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    if (n <= 0) return false;
    display_ = name;
    return true;
  }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

 public:
  ~VirtualDisplay() { Stop(); }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

class KeyboardSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GameProcess::Binary().empty()) GTEST_SKIP() << "the game binary is not built next to the tests";
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "no Xvfb or no xdotool here";
    // The display is there once a client of ours gets through to it.
    ASSERT_TRUE(display.Start([](const std::string& name) {
      return std::system(("DISPLAY=" + name + " xdotool getmouselocation >/dev/null 2>&1").c_str()) == 0;
    })) << "no Xvfb display took clients";
    server.Route("/audio/short", Fault::Serve, GameRig::ShortSong(), "audio/wav");
    server.Route("/dravel.json", Fault::Serve, GameRig::ShortCatalog(server.url(""), {"short"}).ToJson(),
                 "application/json");
    shots = fs::current_path() / "keyboard-session";
    fs::create_directories(shots);
  }

  int X(const std::string& command) const {
    return std::system(("export DISPLAY=" + display.display() + "; " + command + " >/dev/null 2>&1").c_str());
  }
  void Key(const std::string& key) { X("xdotool key " + key); }
  void Picture(const std::string& name) {
    // Only the game's window: an empty id would have import wait for a click.
    X("w=$(xdotool search --name '^Tovo$' | head -n 1); [ -n \"$w\" ] && timeout 20 import -window \"$w\" " +
      (shots / (name + ".png")).string());
  }

  // Waits (real time) until the game's output holds `line` after what was seen before.
  bool AwaitLine(const std::string& line, double seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      const std::string out = ReadAll(output);
      const size_t at = out.find(line, seen);
      if (at != std::string::npos) {
        seen = at + line.size();
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  static void Pause(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

  VirtualDisplay display;
  FaultServer server;
  TempFolder folder{"keyboard-session"};
  fs::path shots;
  fs::path output;
  size_t seen = 0;
};

TEST_F(KeyboardSession, KeysAlonePlayFromTheDailyRewardToQuitting) {
  setenv("DISPLAY", display.display().c_str(), 1);
  GameProcess game;
  game.videoDriver = "x11";
  output = folder.path() / "session.out";
  ASSERT_TRUE(game.Start({"--windowed", "540x960", "--data-dir", folder.path().string(), "--catalog-url",
                          server.url("/dravel.json"), "--seed", "7", "--no-ads"},
                         output));
  unsetenv("DISPLAY");
  ASSERT_TRUE(AwaitLine("Loading data from server done!")) << ReadAll(output);
  // No window manager here: the pointer over the window gives it the keyboard.
  ASSERT_EQ(X("xdotool search --sync --name '^Tovo$' mousemove --window %1 270 480"), 0);

  // The daily reward opens a few seconds into a first launch; Return claims it once it has
  // slid in.
  ASSERT_TRUE(AwaitLine("Daily reward: day 1 is up to be claimed")) << ReadAll(output);
  Pause(1.0);
  Key("Return");
  ASSERT_TRUE(AwaitLine("Daily reward: day 1 claimed")) << ReadAll(output);
  Pause(1.5);
  Key("Down");  // shows the ring on the first song's Play button
  Pause(0.5);
  Picture("menu");
  Key("Return");
  ASSERT_TRUE(AwaitLine("Button Play of 'short'")) << ReadAll(output);
  ASSERT_TRUE(AwaitLine("Matched BPM")) << ReadAll(output);
  Pause(3.0);  // the loading panel slides away
  Key("space");
  Pause(0.7);
  Key("Escape");
  ASSERT_TRUE(AwaitLine("Run paused")) << ReadAll(output);
  Pause(0.5);
  Picture("pause");
  Key("Return");
  ASSERT_TRUE(AwaitLine("Run resumed")) << ReadAll(output);
  // Nothing steers: the ball falls at the first turn.
  ASSERT_TRUE(AwaitLine("dead! ", 40)) << ReadAll(output);
  Pause(2.0);
  Key("Down");
  Pause(0.5);
  Picture("gameover");
  Key("Escape");
  ASSERT_TRUE(AwaitLine("Back key: closes game over")) << ReadAll(output);
  Pause(2.5);
  Key("Escape");
  Pause(1.0);
  Picture("quit");
  Key("Return");
  ASSERT_TRUE(AwaitLine("Quit: the player asked to leave")) << ReadAll(output);
  EXPECT_EQ(game.Wait(30), 0) << "the game ends by itself\n" << ReadAll(output);
}

// The same session in the window with a software pad alone, its presses scripted by the
// game's --input-tape (a real window hears a pad only while it has the keyboard focus).
TEST_F(KeyboardSession, APadAlonePlaysTheSameSessionInAWindow) {
  setenv("DISPLAY", display.display().c_str(), 1);
  GameProcess game;
  game.videoDriver = "x11";
  output = folder.path() / "pad-session.out";
  ASSERT_TRUE(game.Start({"--windowed", "540x960", "--data-dir", folder.path().string(), "--catalog-url",
                          server.url("/dravel.json"), "--seed", "7", "--no-ads", "--input-tape",
                          "9:a,3:a,5:a,1.5:start,1.5:a,18:b,4:b,2:a"},
                         output));
  unsetenv("DISPLAY");
  ASSERT_TRUE(AwaitLine("Gamepad: Tovo Test Pad connected")) << ReadAll(output);
  ASSERT_EQ(X("xdotool search --sync --name '^Tovo$' mousemove --window %1 270 480"), 0);
  for (const char* line : {"Daily reward: day 1 claimed", "Button Play of 'short'", "Run paused", "Run resumed",
                           "dead! ", "Back key: closes game over", "Quit: the player asked to leave"}) {
    ASSERT_TRUE(AwaitLine(line, 40)) << line << "\n" << ReadAll(output);
  }
  EXPECT_EQ(game.Wait(30), 0) << "the game ends by itself\n" << ReadAll(output);
}

}  // namespace
}  // namespace hardening
