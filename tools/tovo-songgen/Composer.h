#pragma once

#include <vector>

#include "Arrangement.h"
#include "Harmony.h"
#include "MelodyWriter.h"
#include "Score.h"
#include "StyleRecipe.h"
#include "data/DemoSong.h"

namespace songgen {

// Writes a demo song's score: drums on a grid of sixteenths, bass, pad, chords, arpeggio
// and lead, each following the song's form. Every beat carries a kick or a snare, so the
// beat ticks of the catalog always land on something the player hears.
class Composer {
 public:
  Composer(const tovo::DemoSong& song, const StyleRecipe& style, int bars);

  Score Compose() const;

 private:
  double BeatSeconds() const;
  // Song time of a sixteenth step of a bar, with the style's swing.
  double StepTime(int bar, double step) const;
  const ChordStep& ChordAt(int bar) const;
  const ChordStep& NextChordAt(int bar) const;

  void WriteDrums(Score& score) const;
  void WriteBass(ScorePart& part) const;
  void WritePad(ScorePart& part) const;
  void WriteChords(ScorePart& part) const;
  void WriteArp(ScorePart& part) const;
  void WriteLead(ScorePart& drop, ScorePart& breakdown) const;
  void WriteEnding(Score& score) const;

  // Level of a part in a bar (0 silent), and a brightness for filter sweeps.
  float BassLevel(const BarPlace& place) const;
  float PadLevel(const BarPlace& place) const;
  float ChordLevel(const BarPlace& place) const;
  float ArpLevel(const BarPlace& place) const;
  static float Sweep(const BarPlace& place, double beat, float from, float to);

  const tovo::DemoSong& song_;
  const StyleRecipe& style_;
  Harmony harmony_;
  Arrangement form_;
  int bars_;
};

}  // namespace songgen
