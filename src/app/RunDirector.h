#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "platform/engine/Behaviour.h"
#include "ui/UIState.h"

namespace engine {
class Engine;
class GameObject;
}

namespace tovo {

class GameScene;
struct MapState;

// Drives the game when the command line asks it to: plays a song from the menu by
// itself (--autoplay --song CODE --runs N), goes straight into a level of a file
// (--play FILE), and writes screenshots of chosen moments (--screenshot-dir). It uses
// the same buttons and pointer path as a player; it never reaches into the ball.
class RunDirector : public engine::Behaviour {
 public:
  // Null when the command line asks for none of it.
  static RunDirector* Install(engine::Engine& engine, GameScene& scene, const AppOptions& options);

  bool finished() const { return finished_; }
  // A screenshot is due this frame, so a headless run must draw it.
  bool wantsFrame() const { return wantFrame_; }
  void FrameDrawn() { wantFrame_ = false; }
  int exitCode() const { return exitCode_; }

  void UIManager_UIStateChanged(UIState s, UIState o);
  void PlayerManager_OnPlayerDead(bool isCompleted);

 protected:
  void Start() override;
  void LateUpdate() override;
  void OnDestroy() override;

 private:
  engine::Coroutine StartRun();
  engine::Coroutine AfterGameOver();
  // Takes the game-over screen's continue as a slow player would; true when it was taken.
  engine::Coroutine TakeContinue(bool& taken);
  // Presses and lifts a finger over the button, the way a player's tap arrives.
  static engine::Coroutine TapButton(engine::GameObject* button);
  engine::Coroutine Screenshot(std::string name, float delay);
  // With --timing: the time to the first menu frame shown, and the end of a run that only
  // starts the game.
  engine::Coroutine FirstMenuFrame();
  engine::Coroutine Tour();
  void Fail(const std::string& message);
  void MeasureLanding();

  GameScene* scene_ = nullptr;
  AppOptions options_;
  bool finished_ = false;
  bool wantFrame_ = false;
  int exitCode_ = 0;
  int runsDone_ = 0;
  int continues_ = 0;     // continues of the run in progress
  bool continuing_ = false;  // the next PREPLAY resumes a run
  bool runCompleted_ = false;
  bool sawFirstIdle_ = false;
  int lastIndex_ = -1;
  // Themes pictured so far in the first run (each new one once, as "play-theme-N").
  int themesPictured_ = 0;
  double syncMaxMs_ = 0, syncSumMs_ = 0;
  int syncCount_ = 0;
  int nudges_ = 0;
  std::chrono::steady_clock::time_point playPressed_{};
};

}  // namespace tovo
