#pragma once

#include <memory>

#include "data/SongData.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Coroutine.h"
#include "ui/UIState.h"

namespace tovo {

class LandingProbe;

// The screen flow of the developer player, reduced to what a run needs: prepare the
// song, arm the run, stop the music at the game over and, in a window, play again.
class PlaySession : public engine::Behaviour {
 public:
  std::shared_ptr<SongData> song;
  LandingProbe* probe = nullptr;
  bool playAgain = true;      // after a game over, restart the level
  bool quitWhenOver = false;  // headless: end the program after the first run

  bool failed = false;
  bool over = false;
  bool completed = false;
  double playStartedAt = -1;  // game time of the first touch of the current run

  void Begin();

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void OnStateChanged(UIState s, UIState o);
  void OnDead(bool isCompleted);
  void Report() const;
  engine::Coroutine Prepare(bool isFirstPlay);
  engine::Coroutine AfterGameOver();
};

}  // namespace tovo
