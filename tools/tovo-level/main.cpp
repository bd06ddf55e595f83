// tovo-level: builds a level the way the game does and prints it as JSON, to look at
// a song's tiles without playing it.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "LevelJson.h"
#include "LevelOptions.h"
#include "data/DataHelper.h"
#include "data/TempoScanner.h"
#include "gameplay/GameCore.h"
#include "gameplay/SpectrumHelper.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDecoder.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Random.h"

namespace {

using tovo::level_tool::LevelOptions;

// Bad arguments and a failed build exit with different codes, so a script can tell them apart.
constexpr int kExitBuildFailed = 1;
constexpr int kExitBadArguments = 2;
// The silent clip only carries a length; a low rate keeps it small.
constexpr int kSilenceRate = 1000;

// Game loading keeps a detected tempo within what the levels were tuned for.
int PlayableTempo(int detected) { return detected < 1 || detected > 200 ? 200 : detected; }

// Returns the code it was given, so main can report and leave in one statement.
int Fail(const std::string& message, int code) {
  std::fprintf(stderr, "tovo-level: %s\n", message.c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Help is recognised only as the sole argument; next to others it reaches ParseOptions and is
  // refused as an unknown option.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(tovo::level_tool::Usage(), stdout);
    return 0;
  }
  std::string error;
  auto options = tovo::level_tool::ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "tovo-level: %s\n%s", error.c_str(), tovo::level_tool::Usage());
    return kExitBadArguments;
  }

  engine::Engine engine;
  auto* core = engine.scene().Create("GameCore")->AddComponent<tovo::GameCore>();
  auto* spectrum = engine.scene().Create("SpectrumHelper")->AddComponent<tovo::SpectrumHelper>();
  engine.scene().Create("DataHelper")->AddComponent<tovo::DataHelper>();
  // The loop count, debug flag and seed are set before any timeline or tile is made, so they are
  // in place when BuildLevel runs.
  core->loopLevel = options->loops;
  tovo::GameCore::IsDebug = options->debug;
  if (options->seed) engine::Random::InitState(*options->seed);

  std::vector<float> timeline;
  bool fromTempo = true;
  // Ticks already give the beat times, so this branch sets no clip; the other two give the
  // spectrum helper one before asking for the timeline.
  if (options->mode == LevelOptions::Mode::Ticks) {
    timeline = tovo::DataHelper::LongsToList(options->tickStart, options->ticks);
    fromTempo = false;
  } else {
    int bpm = options->bpm;
    if (options->mode == LevelOptions::Mode::File) {
      std::string why;
      auto clip = engine::AudioDecoder::DecodeFile(options->file, &why);
      if (!clip) return Fail("cannot decode " + options->file + ": " + why, kExitBuildFailed);
      // Only a detected tempo is limited: 0 or 230 becomes 200, while a tempo given with --bpm is
      // used as typed.
      bpm = PlayableTempo(tovo::TempoScanner::AnalyzeBpm(clip));
      // Goes to stderr so that stdout holds nothing but the JSON, and comes before the move below
      // because it still reads the clip.
      std::fprintf(stderr, "tovo-level: tempo %d over %.3f s\n", bpm, clip->length());
      spectrum->SetClip(std::move(clip));
    } else {
      // One frame per millisecond: 12.3456 s becomes 12346 frames, and the longest length allowed,
      // 3600 s, gives 3,600,000.
      const auto frames = static_cast<int64_t>(std::llround(options->seconds * kSilenceRate));
      spectrum->SetClip(engine::AudioClip::Create("silence", frames, 1, kSilenceRate));
    }
    float minNote = 0.0f;
    timeline = tovo::DataHelper::BpmToList(bpm, minNote);
  }

  // Checked apart from BuildLevel so that a timeline without beats gets its own message.
  if (timeline.empty()) return Fail("the timeline is empty: no level can be laid out", kExitBuildFailed);
  if (!core->BuildLevel(timeline, fromTempo)) {
    return Fail("the timeline gives no tile to hop to", kExitBuildFailed);
  }
  std::puts(tovo::level_tool::LevelToJson(timeline, core->allBeats).dump(2).c_str());
  return 0;
}
