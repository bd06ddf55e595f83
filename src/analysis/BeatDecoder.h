#pragma once

#include <span>
#include <vector>

#include "analysis/TempoPrior.h"

namespace tovo {

// The most likely beat sequence through an onset envelope: a hidden Markov model
// whose states are a beat interval and the position inside it (a beat pointer), decoded
// by Viterbi over the whole song. The interval changes only at a beat and only a
// little at a time, which follows drift and tempo changes and carries the beat through
// passages without onsets.
class BeatDecoder {
 public:
  // Onset strength that neither favours nor refuses a beat, for songs whose beats are
  // marked by clear attacks.
  static constexpr double kWeakOnset = 0.25;

  // Weight of the song-wide tempo prior, paid per half second of beats.
  static constexpr double kFullPrior = 1.0;

  // Frames of the beats, increasing; nothing for an envelope shorter than two beats.
  // `weakOnset` is the onset strength that neither favours nor refuses a beat: lower
  // for a song whose beats are all soft, so that its quieter beats still count.
  // `priorWeight` scales the tempo prior: the prior is one for the whole song, so a song
  // whose tempo steps to another keeps paying it after the step; an envelope that marks
  // the beat itself needs less of it.
  static std::vector<int> Decode(std::span<const float> strength, const TempoPrior& prior,
                                 double weakOnset = kWeakOnset, double priorWeight = kFullPrior);
};

}  // namespace tovo
