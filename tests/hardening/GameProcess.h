#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace hardening {

// The real game binary run as a child: headless, on a data folder of its own, its
// standard output and error kept in a file beside the folder.
class GameProcess {
 public:
  // The game next to this test program (the build folder's top), or $TOVO_BINARY.
  // Empty when there is none.
  static std::filesystem::path Binary();

  GameProcess() = default;
  // SDL's video driver for the child: offscreen, or x11 for a real window on a test display.
  std::string videoDriver = "offscreen";
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;
  ~GameProcess();

  // Starts the game with `args` after the binary's name. `asUser` >= 0 runs it under
  // that user id (a root test uses this to meet file permissions as a player would).
  bool Start(const std::vector<std::string>& args, const std::filesystem::path& outputFile, int asUser = -1);
  bool Running();
  // SIGKILL, then reaps the child.
  void Kill();
  // Sends `number` (SIGTERM, SIGINT...) and returns at once.
  void Signal(int number);
  // Waits up to `seconds` for the child to end; its exit code, or -1 when it had to
  // be killed or died by a signal.
  int Wait(double seconds);

 private:
  pid_t pid_ = -1;
  int status_ = 0;
};

// The whole of a file, such as a launch's output; empty when it cannot be read.
std::string ReadAll(const std::filesystem::path& p);
// The fields (name=value) of each "run: ..." line of a launch's output, in order.
std::vector<std::map<std::string, std::string>> RunLines(const std::string& output);

}  // namespace hardening
