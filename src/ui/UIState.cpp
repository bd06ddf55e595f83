/*
 * Gives a UIState the name of its enumerator, as a string literal that needs no freeing. The
 * switch has no default, so a compiler can warn about an unhandled enumerator; a value outside the
 * enum yields "?".
 */
#include "ui/UIState.h"

namespace tovo {

const char* ToString(UIState s) {
  switch (s) {
    case UIState::NONE: return "NONE";
    case UIState::INIT: return "INIT";
    case UIState::IDLE: return "IDLE";
    case UIState::LOADINGGAME: return "LOADINGGAME";
    case UIState::PREPLAY: return "PREPLAY";
    case UIState::PLAY: return "PLAY";
    case UIState::PAUSE: return "PAUSE";
    case UIState::PREGAMEOVER: return "PREGAMEOVER";
    case UIState::GAMEOVER: return "GAMEOVER";
    case UIState::COMPLETE: return "COMPLETE";
    case UIState::RESTART: return "RESTART";
    case UIState::REBORN: return "REBORN";
  }
  return "?";
}

}  // namespace tovo
