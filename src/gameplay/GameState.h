#pragma once

namespace tovo {

// Play state of the current run.
enum class GameState : int {
  Init = 0,
  Prepare = 1,
  WaitingMusic = 2,
  Playing = 3,
  Paused = 4,
  GameOver = 5,
};

}  // namespace tovo
