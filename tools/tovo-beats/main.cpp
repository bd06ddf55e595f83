// tovo-beats FILE...: prints the beat times the game finds in each music file.
#include <cstdio>
#include <string>

#include "data/BeatTracker.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/engine/Log.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: tovo-beats FILE...\n"
               "Prints the beat times of each music file in seconds, one per line; with\n"
               "several files every line starts with \"FILE: \".\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  engine::Log::SetEcho(false);

  const bool named = argc > 2;
  int failures = 0;
  for (int i = 1; i < argc; ++i) {
    const char* file = argv[i];
    std::string why;
    const auto clip = engine::AudioDecoder::DecodeFile(file, &why);
    if (!clip) {
      std::fprintf(stderr, "tovo-beats: %s: cannot read audio: %s\n", file, why.c_str());
      ++failures;
      continue;
    }
    const tovo::BeatTrack track = tovo::BeatTracker::Track(*clip);
    for (const double beat : track.beats) {
      if (named) std::printf("%s: ", file);
      std::printf("%.3f\n", beat);
    }
    std::fflush(stdout);
  }
  return failures == 0 ? 0 : 1;
}
