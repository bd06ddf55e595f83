/*
 * Composes an eight-bar tune as four two-bar motifs over a chord progression. Phrase draws a
 * rhythm for each motif, then walks through scale degrees, giving ChooseDegree the chord of the
 * current bar and carrying the last degree on from note to note. The randomness comes from
 * generators seeded from seed_, so one writer returns the same phrase every time, and the order of
 * random draws is part of the result.
 */
#include "MelodyWriter.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "SongRandom.h"

namespace songgen {
namespace {

constexpr int kMotifSteps = 32;

int NearestRoot(int degree, const ChordStep& chord) {
  int best = degree;
  int bestDistance = 99;
  // Roots lie seven degrees apart, so a span of six either side always holds the nearest one, at
  // most three away, with no ties: degree 5 over chord 0 goes up to 7.
  for (int d = degree - 6; d <= degree + 6; ++d) {
    if (((d - chord.degree) % 7 + 7) % 7 != 0) continue;
    if (std::abs(d - degree) < bestDistance) {
      best = d;
      bestDistance = std::abs(d - degree);
    }
  }
  return best;
}

}  // namespace

MelodyWriter::MelodyWriter(const Harmony& harmony, const StyleRecipe& style, uint64_t seed)
    : harmony_(harmony), style_(style), seed_(seed) {}

const ChordStep& MelodyWriter::ChordAtBar(int bar) const {
  const int per = std::max(style_.barsPerChord, 1);
  const auto n = static_cast<int>(style_.progression.size());
  // The progression repeats and must not be empty: with four chords of two bars, bar 7 has the
  // last and bar 8 the first again.
  return style_.progression[static_cast<size_t>((bar / per) % n)];
}

MelodyWriter::Rhythm MelodyWriter::MakeRhythm(uint64_t seed) const {
  SongRandom random(seed);
  Rhythm rhythm;
  const double density = style_.melody.density;
  // Redraws from the same generator until at least five onsets turn up; the eighth try stands even
  // if sparser.
  for (int attempt = 0; attempt < 8 && rhythm.onsets.size() < 5; ++attempt) {
    rhythm.onsets.clear();
    for (int s = 0; s < kMotifSteps - 2; ++s) {
      double chance = s % 2 ? density * 0.3 : density;
      if (s % 4 == 0) chance = 0.6;
      if (s % 8 == 0) chance = 0.85;
      // Leave room to breathe at the end of the motif.
      if (s >= kMotifSteps - 6) chance *= 0.4;
      if (random.Chance(chance)) rhythm.onsets.push_back(s);
    }
  }
  for (size_t i = 0; i < rhythm.onsets.size(); ++i) {
    const int next = i + 1 < rhythm.onsets.size() ? rhythm.onsets[i + 1] : kMotifSteps;
    int length = std::min(next - rhythm.onsets[i], 6);
    if (length > 1 && random.Chance(style_.melody.staccato)) length = std::max(1, length / 2);
    rhythm.lengths.push_back(length);
  }
  return rhythm;
}

int MelodyWriter::ChooseDegree(int previous, const ChordStep& chord, bool strong,
                               SongRandom& random, int& direction) const {
  const int low = style_.melody.lowDegree;
  const int high = style_.melody.highDegree;
  if (strong) {
    std::array<int, 12> candidates{};
    size_t count = 0;
    for (int d = previous - 4; d <= previous + 4 && count < candidates.size(); ++d) {
      if (d < low || d > high || !harmony_.IsChordTone(chord, d)) continue;
      // Near tones twice as likely as far ones.
      candidates[count++] = d;
      // From degree 3 over a triad on 0, within range, the list is 0, 2, 2, 4, 4, 7, so 2 and 4
      // each have a 2 in 6 chance.
      if (std::abs(d - previous) <= 2 && count < candidates.size()) candidates[count++] = d;
    }
    if (count > 0) {
      const int chosen = candidates[static_cast<size_t>(random.Below(static_cast<int>(count)))];
      if (chosen != previous) direction = chosen > previous ? 1 : -1;
      return chosen;
    }
  }
  if (random.Chance(0.2)) return previous;
  if (random.Chance(0.25)) direction = -direction;
  const int step = random.Chance(0.75) ? 1 : 2;
  int next = previous + step * direction;
  // Turns back at the edge of the range; the clamp below covers a range too narrow for the step.
  if (next < low || next > high) {
    direction = -direction;
    next = previous + step * direction;
  }
  return std::clamp(next, low, high);
}

std::vector<MelodyNote> MelodyWriter::Phrase() const {
  // A A B A: the same rhythm and the same choices, landing on different chords.
  const std::array<uint64_t, 4> motifSeeds = {seed_, seed_, seed_ ^ 0xB0B0B0B0ull, seed_};
  std::vector<MelodyNote> notes;
  int degree = (style_.melody.lowDegree + style_.melody.highDegree) / 2;
  for (int segment = 0; segment < 4; ++segment) {
    const Rhythm rhythm = MakeRhythm(motifSeeds[static_cast<size_t>(segment)]);
    // A stream of its own keeps the pitch choices independent of how many draws the rhythm took.
    SongRandom choices(motifSeeds[static_cast<size_t>(segment)] * 31 + 7);
    int direction = 1;
    for (size_t i = 0; i < rhythm.onsets.size(); ++i) {
      const int step = rhythm.onsets[i];
      const int bar = segment * 2 + step / 16;
      const ChordStep& chord = ChordAtBar(bar);
      degree = ChooseDegree(degree, chord, step % 4 == 0, choices, direction);
      double length = rhythm.lengths[i];
      const bool last = segment == 3 && i + 1 == rhythm.onsets.size();
      if (last) {
        degree = NearestRoot(degree, chord);
        // The closing note rings on to at least two steps before the end: from step 24 it lasts 6
        // steps.
        length = std::max(length, static_cast<double>(kMotifSteps - step - 2));
      }
      MelodyNote note;
      note.beat = (segment * kMotifSteps + step) / 4.0;
      note.beats = length / 4.0 * 0.92;
      note.midi = harmony_.DegreeToMidi(degree) + style_.melody.octave;
      note.velocity = step % 4 == 0 ? 0.95f : 0.8f;
      notes.push_back(note);
    }
  }
  return notes;
}

}  // namespace songgen
