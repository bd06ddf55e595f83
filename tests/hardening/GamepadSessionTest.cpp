// The real game binary played by a software gamepad alone (SDL's virtual joystick, plugged
// in by --input-tape): from a first launch to quitting, each step as a player's thumb
// would press it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FaultServer.h"
#include "GameProcess.h"
#include "GameRig.h"
#include "TempFolder.h"

namespace hardening {
namespace {

using Fault = FaultServer::Fault;

class GamepadSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GameProcess::Binary().empty()) GTEST_SKIP() << "the game binary is not built next to the tests";
    server.Route("/audio/short", Fault::Serve, GameRig::ShortSong(), "audio/wav");
    server.Route("/dravel.json", Fault::Serve, GameRig::ShortCatalog(server.url(""), {"short"}).ToJson(),
                 "application/json");
  }

  // One launch with the tape; its output, and its exit code in `code`.
  std::string Play(const std::string& tape, int& code) {
    GameProcess game;
    const std::filesystem::path out = folder.path() / "session.out";
    EXPECT_TRUE(game.Start({"--headless", "--windowed", "90x160", "--data-dir", folder.path().string(),
                            "--catalog-url", server.url("/dravel.json"), "--seed", "7", "--no-ads", "--input-tape",
                            tape},
                           out));
    code = game.Wait(120);
    return ReadAll(out);
  }

  // Where each line first appears in `output`, in order; a message naming the first missing.
  static std::string InOrder(const std::string& output, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const std::string& line : lines) {
      const size_t found = output.find(line, at);
      if (found == std::string::npos) return "missing after the lines before it: \"" + line + "\"";
      at = found + line.size();
    }
    return "";
  }

  FaultServer server;
  TempFolder folder{"gamepad-session"};
};

TEST_F(GamepadSession, APadAlonePlaysFromTheDailyRewardToQuitting) {
  // A claims, A plays, A takes off, Start pauses, A resumes; the ball falls by itself;
  // B goes back to the menu, B asks to quit, A quits.
  int code = -2;
  const std::string out = Play("4:a,2:a,3:a,1:start,1:a,12:b,3:b,1:a", code);
  EXPECT_EQ(InOrder(out, {"Gamepad: Tovo Test Pad connected", "Daily reward: day 1 claimed",
                          "Button Play of 'short'", "Run paused", "Run resumed", "dead! ",
                          "Back key: closes game over", "Quit: the player asked to leave", "tovo stopped"}),
            "")
      << out;
  EXPECT_EQ(code, 0) << "the game ends by itself when the player quits";
}

TEST_F(GamepadSession, APadPulledOutMidRunPausesItAndThePadBackFindsThePanel) {
  // Claim, play, take off, pull the pad out; plugged in again, the D-pad shows the focus on
  // Resume and walks down to Menu, A takes it; then B asks to quit and A quits.
  int code = -2;
  const std::string out = Play("4:a,2:a,3:a,0.5:unplug,1:plug,1:dpdown,0.3:dpdown,0.3:dpdown,0.3:a,3:b,1:a", code);
  EXPECT_EQ(InOrder(out, {"Button Play of 'short'", "Gamepad: Tovo Test Pad disconnected", "Run paused",
                          "Gamepad: Tovo Test Pad connected", "Quit: the player asked to leave"}),
            "")
      << out;
  EXPECT_EQ(out.find("Run resumed"), std::string::npos) << out;
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace hardening
