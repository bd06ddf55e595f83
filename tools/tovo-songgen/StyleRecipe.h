#pragma once

#include <string>
#include <vector>

#include "DrumKit.h"
#include "Harmony.h"
#include "Instrument.h"
#include "Reverb.h"

namespace songgen {

// One bar of sixteenths as text, so a groove reads like a drum machine's screen:
//   'X' full, 'x' medium, 'g' ghost, '.' nothing;
//   for pitched parts '-' holds the previous note, and letters choose the pitch
//   (bass: 'R' root, 'O' octave, 'F' fifth, 'S' seventh, 'A' a step below the next root;
//   lower case plays softer).
using StepPattern = std::string;

// How the melody writer shapes a lead line.
struct MelodyStyle {
  int lowDegree = 5;    // scale degrees above the tonic the line stays within
  int highDegree = 14;
  double density = 0.5;  // chance of a note on an off-beat eighth
  double staccato = 0.2;  // share of notes cut short
  int octave = 0;        // semitones added to the scale degrees
};

// A pitched part: its sound, where it sits in the mix and what it plays.
struct PartStyle {
  bool enabled = false;
  Patch patch;
  float gain = 0.3f;
  float pan = 0.0f;
  float reverbSend = 0.0f;
  float delaySend = 0.0f;
  bool ducked = true;
  StepPattern pattern;  // rhythm for chords, bass and arpeggio
  int center = 60;      // MIDI pitch the voicing or register gathers around
  bool powerChords = false;  // root, fifth and octave only: the guitar's chord
};

enum class ArpOrder { Up, UpDown, Random };

// Everything that makes one style sound like itself.
struct StyleRecipe {
  int tonic = 57;
  Mode mode = Mode::Minor;
  std::vector<ChordStep> progression;
  int barsPerChord = 1;
  double swing = 0.0;  // delay of the off sixteenths, as a share of a sixteenth

  DrumTones drums;
  StepPattern kick, snare, clap, closedHat, openHat, shaker, ride;
  float drumGain = 1.0f;
  bool rolls = true;   // snare roll and riser into each drop
  bool fourOnFloor = true;

  PartStyle bass;
  PartStyle pad;
  PartStyle chords;
  bool chordsThroughout = false;  // the chords carry the song from intro to outro
  PartStyle arp;
  int arpOctaves = 2;
  ArpOrder arpOrder = ArpOrder::Up;
  PartStyle lead;
  PartStyle breakdownLead;  // the lead's softer voice in the breakdown
  MelodyStyle melody;

  Reverb::Settings reverb;
  float reverbWet = 0.3f;
  double delayBeats = 0.75;
  float delayFeedback = 0.35f;
  float delayWet = 0.3f;
  float sidechainDepth = 0.4f;
  double sidechainBeats = 0.3;  // recovery time constant, in beats

  float masterLowpassHz = 0.0f;  // 0 leaves the top open
  bool tilt = true;  // a little less sub, a little more air, as small speakers want
  float masterDrive = 0.0f;
  bool vinyl = false;
  float targetRms = 0.2f;  // loudness before the limiter
};

}  // namespace songgen
