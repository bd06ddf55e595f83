// tovo-beats FILE...: prints the beat times the game finds in each music file.
#include <string>
#include <vector>

#include "BeatsCommand.h"
#include "platform/engine/Log.h"

int main(int argc, char** argv) {
  engine::Log::SetEcho(false);
  const std::vector<std::string> files(argv + 1, argv + argc);
  return beats::RunBeats(files, stdout, stderr);
}
