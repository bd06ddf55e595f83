#pragma once

namespace engine {

// SIGTERM and SIGINT (a session logging out, Ctrl+C in a terminal) ask the game to quit
// rather than end it on the spot: the handler only raises a flag, and the frame loop,
// seeing it, leaves the way a closed window does, saving on the way out.
class QuitSignal {
 public:
  static void Install();
  static bool Raised();
  static int Number();  // the last signal caught, 0 when none
  static void Clear();  // for tests
};

}  // namespace engine
