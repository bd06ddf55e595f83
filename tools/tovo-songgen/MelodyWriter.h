#pragma once

#include <cstdint>
#include <vector>

#include "Harmony.h"
#include "StyleRecipe.h"

namespace songgen {

// One note of a lead phrase, in beats from the phrase's start.
struct MelodyNote {
  double beat = 0.0;
  double beats = 0.5;
  int midi = 72;
  float velocity = 1.0f;
};

// Writes the song's hook: an eight-bar phrase of two-bar motifs in the form A A B A,
// chord tones on the strong beats and steps between them, ending on the root.
class MelodyWriter {
 public:
  MelodyWriter(const Harmony& harmony, const StyleRecipe& style, uint64_t seed);

  std::vector<MelodyNote> Phrase() const;

 private:
  struct Rhythm {
    std::vector<int> onsets;  // sixteenth steps within two bars
    std::vector<int> lengths;
  };

  Rhythm MakeRhythm(uint64_t seed) const;
  const ChordStep& ChordAtBar(int bar) const;
  int ChooseDegree(int previous, const ChordStep& chord, bool strong, SongRandom& random,
                   int& direction) const;

  const Harmony& harmony_;
  const StyleRecipe& style_;
  uint64_t seed_;
};

}  // namespace songgen
