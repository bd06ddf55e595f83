#pragma once

#include <string>
#include <vector>

#include "DrumKit.h"
#include "Instrument.h"

namespace songgen {

// The notes of one pitched part and where its sound goes.
struct ScorePart {
  std::string name;
  Patch patch;
  float gain = 0.3f;
  float pan = 0.0f;
  float reverbSend = 0.0f;
  float delaySend = 0.0f;
  bool ducked = true;  // pumps under the kick
  std::vector<Note> notes;
};

// A whole song as events, before any sound is made.
struct Score {
  std::vector<ScorePart> parts;
  std::vector<DrumHit> drums;
  // Kicks the ducked parts make room for, in time order.
  std::vector<double> kickTimes;
};

}  // namespace songgen
