/*
 * Maps scale degrees to MIDI pitches by table lookup and shifts chords by whole octaves into a
 * wanted register, keeping degrees unwrapped until the last step.
 */
#include "Harmony.h"

#include <algorithm>

namespace songgen {
namespace {

constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
constexpr int kDorian[7] = {0, 2, 3, 5, 7, 9, 10};
constexpr int kLydian[7] = {0, 2, 4, 6, 7, 9, 11};

// Rounds down for a negative a too, where plain division would round towards zero: FloorDiv(-1, 7)
// is -1, which makes degree -1 index step 6 one octave lower. Needs a positive b.
int FloorDiv(int a, int b) { return (a >= 0) ? a / b : -((-a + b - 1) / b); }

}  // namespace

Harmony::Harmony(int tonicMidi, Mode mode) : tonic_(tonicMidi) {
  switch (mode) {
    case Mode::Major:
      steps_ = kMajor;
      break;
    case Mode::Minor:
      steps_ = kMinor;
      break;
    case Mode::Dorian:
      steps_ = kDorian;
      break;
    case Mode::Lydian:
      steps_ = kLydian;
      break;
    default:
      steps_ = kMajor;
      break;
  }
}

int Harmony::DegreeToMidi(int degree) const {
  const int octave = FloorDiv(degree, 7);
  return tonic_ + 12 * octave + steps_[degree - octave * 7];
}

std::vector<int> Harmony::ChordDegrees(const ChordStep& chord) const {
  std::vector<int> degrees;
  for (int i = 0; i < std::clamp(chord.notes, 1, 4); ++i) degrees.push_back(chord.degree + 2 * i);
  if (chord.add9) degrees.push_back(chord.degree + 8);
  return degrees;
}

bool Harmony::IsChordTone(const ChordStep& chord, int degree) const {
  for (int d : ChordDegrees(chord)) {
    // The second modulo brings negative remainders into 0..6, so octaves are ignored.
    if (((d - degree) % 7 + 7) % 7 == 0) return true;
  }
  return false;
}

std::vector<int> Harmony::Voicing(const ChordStep& chord, int centerMidi) const {
  std::vector<int> pitches;
  const int low = centerMidi - 6;
  for (int d : ChordDegrees(chord)) {
    int midi = DegreeToMidi(d);
    // Moves the pitch by the whole octaves that land it in low..low + 11: with centre 60, low is
    // 54 and a 67 drops to 55.
    midi += 12 * FloorDiv(low - midi + 11, 12);
    if (std::find(pitches.begin(), pitches.end(), midi) == pitches.end()) pitches.push_back(midi);
  }
  std::sort(pitches.begin(), pitches.end());
  return pitches;
}

int Harmony::RootNear(const ChordStep& chord, int lowMidi) const {
  int midi = DegreeToMidi(chord.degree);
  midi += 12 * FloorDiv(lowMidi - midi + 11, 12);
  return midi;
}

}  // namespace songgen
