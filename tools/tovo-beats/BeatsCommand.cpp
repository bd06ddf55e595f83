/*
 * Turns a command line of music files into printed beat times. The arguments are read to the end
 * before any audio is decoded, so a bad option stops the run with nothing tracked. The files then
 * go one after another through the shared tracker, with beats on one stream and messages on the
 * other, and a failed file is counted rather than ending the run.
 */
#include "BeatsCommand.h"

#include "analysis/BeatTracker.h"
#include "platform/audio/AudioDecoder.h"

namespace beats {

namespace {

void Usage(std::FILE* to) {
  std::fprintf(to,
               "usage: tovo-beats FILE...\n"
               "Prints the beat times of each music file in seconds, one per line; with\n"
               "several files every line starts with \"FILE: \". A file whose name starts\n"
               "with '-' goes after \"--\". --learned (the game's path, the default) takes the\n"
               "beats from the learned beat activation, --onsets from the onsets alone.\n");
}

}  // namespace

int RunBeats(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  std::vector<std::string> files;
  bool options = true;
  bool learned = tovo::BeatTracker::learned;
  for (const std::string& arg : args) {
    if (options && arg == "--") {
      options = false;
    } else if (options && (arg == "-h" || arg == "--help")) {
      Usage(out);
      return 0;
    } else if (options && (arg == "--learned" || arg == "--onsets")) {
      learned = arg == "--learned";
    } else if (options && arg.size() > 1 && arg[0] == '-') {
      std::fprintf(err, "tovo-beats: unknown option %s\n", arg.c_str());
      Usage(err);
      return 2;
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) {
    Usage(err);
    return 2;
  }
  // The choice is a static of the tracker, shared by the process, so the old value is kept and put
  // back after the last file. A return added between the two would leave the caller with this
  // run's setting.
  const bool wasLearned = tovo::BeatTracker::learned.exchange(learned);
  const bool named = files.size() > 1;
  int failures = 0;
  for (const std::string& file : files) {
    std::string why;
    // Read a chunk at a time: the memory stays the same at any length of song.
    const std::optional<tovo::BeatTrack> found = tovo::BeatTracker::TrackFile(file, why);
    if (!found) {
      std::fprintf(err, "tovo-beats: %s: cannot read audio: %s\n", file.c_str(), why.c_str());
      ++failures;
      continue;
    }
    const tovo::BeatTrack& track = *found;
    if (track.beats.empty()) std::fprintf(err, "tovo-beats: %s: no beats found (silent, too short or without a pulse)\n", file.c_str());
    else if (track.confidence < tovo::BeatTracker::kMinConfidence) {
      std::fprintf(err, "tovo-beats: %s: no steady pulse (confidence %.2f): the game plays it on its tempo\n",
                   file.c_str(), track.confidence);
    }
    for (const double beat : track.beats) {
      if (named) std::fprintf(out, "%s: ", file.c_str());
      std::fprintf(out, "%.3f\n", beat);
    }
    std::fflush(out);
  }
  tovo::BeatTracker::learned = wasLearned;
  return failures == 0 ? 0 : 1;
}

}  // namespace beats
