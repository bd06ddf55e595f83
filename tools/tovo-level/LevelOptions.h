#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovo::level_tool {

// What the command line asked for: one source of beats and the build settings.
struct LevelOptions {
  enum class Mode { Tempo, Ticks, File };
  Mode mode = Mode::Tempo;
  int bpm = 0;
  double seconds = 0.0;
  int64_t tickStart = 0;
  std::vector<int64_t> ticks;
  std::string file;
  int loops = 5;
  std::optional<uint64_t> seed;
  bool debug = false;
};

// Reads argv; nullopt with `error` set when the arguments do not make one request.
std::optional<LevelOptions> ParseOptions(const std::vector<std::string>& args, std::string& error);

const char* Usage();

}  // namespace tovo::level_tool
