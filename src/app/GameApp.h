#pragma once

#include <memory>

#include "app/AppOptions.h"

namespace tovo {

// One run of the game binary: the window (or its headless stand-in), audio, the
// preference store, the scene, and the frame loop. Returns the process exit code.
class GameApp {
 public:
  explicit GameApp(AppOptions options) : options_(std::move(options)) {}
  int Run();

 private:
  AppOptions options_;
};

}  // namespace tovo
