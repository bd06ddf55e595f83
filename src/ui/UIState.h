#pragma once

namespace tovo {

// The screen state of the game; every change raises UIManager::UIStateChanged.
enum class UIState {
  NONE = 0,
  INIT = 1,
  IDLE = 2,
  LOADINGGAME = 3,
  PREPLAY = 4,
  PLAY = 5,
  PAUSE = 6,
  PREGAMEOVER = 7,
  GAMEOVER = 8,
  COMPLETE = 9,
  RESTART = 10,
  REBORN = 11,
};

const char* ToString(UIState s);

}  // namespace tovo
