// tovo-tempo FILE...: prints the tempo the game would detect for each music file.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "data/TempoScanner.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/engine/Log.h"

namespace {

// Returns the exit code for wrong usage, so main can return the call directly.
int Usage() {
  std::fprintf(stderr,
               "usage: tovo-tempo [-v] FILE...\n"
               "Prints \"FILE: BPM\" for each file, the tempo the game detects for a song\n"
               "without beat data. -v shows the analysis log on stderr.\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool verbose = false;
  int first = 1;
  // Recognised only as the first argument; anywhere later, "-v" is taken as a file name.
  if (first < argc && std::strcmp(argv[first], "-v") == 0) {
    verbose = true;
    ++first;
  }
  if (first >= argc) return Usage();

  engine::Log::SetEcho(verbose);
  std::string lastLine;
  // Copies each log line, because the view may not outlive the call. The last one serves as the
  // reason when an analysis fails.
  engine::Log::SetSink([&lastLine](std::string_view line) { lastLine = line; });

  int failures = 0;
  for (int i = first; i < argc; ++i) {
    const char* file = argv[i];
    std::string why;
    const auto clip = engine::AudioDecoder::DecodeFile(file, &why);
    if (!clip) {
      std::fprintf(stderr, "tovo-tempo: %s: cannot read audio: %s\n", file, why.c_str());
      // A bad file is counted and skipped, so the remaining files are still processed.
      ++failures;
      continue;
    }
    const int bpm = tovo::TempoScanner::AnalyzeBpm(clip);
    std::printf("%s: %d\n", file, bpm);
    // Flushing keeps results in order with the messages on stderr when both go to one place.
    std::fflush(stdout);
    if (bpm <= 0) {
      std::fprintf(stderr, "tovo-tempo: %s: tempo analysis failed: %s\n", file, lastLine.c_str());
      ++failures;
    }
  }
  // The sink refers to the local lastLine, so it is removed before that string is destroyed.
  engine::Log::SetSink({});
  return failures == 0 ? 0 : 1;
}
