#pragma once

#include <optional>
#include <span>

#include "analysis/BeatTracker.h"

namespace tovo {

class BeatActivation;

// A song's beats from the learned beat activation (the network the game ships), decoded
// by the same tempo-aware beat decoder as the onsets are.
class LearnedBeats {
 public:
  // An activation this much higher at a beat than half-way to the next is a beat the
  // song plainly has.
  static constexpr double kSureActivation = 0.5;
  // The activation that neither favours nor refuses a beat.
  static constexpr double kWeakActivation = 0.4;

  // Nothing when the game has no usable network; an empty track for a song too short or
  // too quiet for a pulse. `threads` share the spectra; the beats are the same whatever it is.
  static std::optional<BeatTrack> Track(std::span<const float> mono, int frequency, int threads = 1);

  // The beats through an activation of `frameRate` values a second; `bass`, when given, is
  // the rise of the bass bands at the same frames, which settles the tempo where the
  // activation alone leaves it open.
  static BeatTrack Decode(std::span<const float> activation, double frameRate, std::span<const float> bass = {});
};

}  // namespace tovo
