#pragma once

#include <vector>

namespace songgen {

enum class Mode { Major, Minor, Dorian, Lydian };

// A chord written as a degree of the key's scale, stacked in thirds.
struct ChordStep {
  int degree = 0;  // 0 is the key's own chord
  int notes = 3;   // 3 a triad, 4 a seventh chord
  bool add9 = false;
};

// A key: turns scale degrees into MIDI pitches and chords into voicings.
class Harmony {
 public:
  Harmony(int tonicMidi, Mode mode);

  // Degree 0 is the tonic at tonicMidi; 7 is an octave up, -1 the step below.
  int DegreeToMidi(int degree) const;
  // The chord's degrees, root first.
  std::vector<int> ChordDegrees(const ChordStep& chord) const;
  bool IsChordTone(const ChordStep& chord, int degree) const;
  // The chord's pitches packed into the octave around `centerMidi`, lowest first, so
  // successive chords move as little as possible.
  std::vector<int> Voicing(const ChordStep& chord, int centerMidi) const;
  // The chord's root in the octave from `lowMidi` up.
  int RootNear(const ChordStep& chord, int lowMidi) const;

 private:
  int tonic_;
  const int* steps_;
};

}  // namespace songgen
