#include "BeatsCommand.h"

#include "data/BeatTracker.h"
#include "platform/audio/AudioDecoder.h"

namespace beats {

int RunBeats(const std::vector<std::string>& files, std::FILE* out, std::FILE* err) {
  if (files.empty()) {
    std::fprintf(err,
                 "usage: tovo-beats FILE...\n"
                 "Prints the beat times of each music file in seconds, one per line; with\n"
                 "several files every line starts with \"FILE: \".\n");
    return 2;
  }
  const bool named = files.size() > 1;
  int failures = 0;
  for (const std::string& file : files) {
    std::string why;
    const auto clip = engine::AudioDecoder::DecodeFile(file, &why);
    if (!clip) {
      std::fprintf(err, "tovo-beats: %s: cannot read audio: %s\n", file.c_str(), why.c_str());
      ++failures;
      continue;
    }
    const tovo::BeatTrack track = tovo::BeatTracker::Track(*clip);
    for (const double beat : track.beats) {
      if (named) std::fprintf(out, "%s: ", file.c_str());
      std::fprintf(out, "%.3f\n", beat);
    }
    std::fflush(out);
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace beats
