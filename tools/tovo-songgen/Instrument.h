#pragma once

#include <cstdint>

#include "Envelope.h"
#include "SongRandom.h"
#include "StereoBus.h"

namespace songgen {

enum class Osc {
  Saw,
  Pulse,            // width from Patch::pulseWidth; 0.5 is a square
  Triangle,
  SteppedTriangle,  // the console bass
  Sine,
  EPiano,           // two-operator FM whose bark fades with the note
  Bell,             // FM with an inharmonic modulator
  Organ,            // a few harmonics, drawbar style
  Pluck,            // a plucked string (noise burst into a tuned delay)
};

// How an instrument sounds: oscillator, unison, filter and envelopes.
struct Patch {
  Osc osc = Osc::Saw;
  float pulseWidth = 0.5f;
  int unison = 1;
  float detuneCents = 0.0f;  // spread between the outermost unison voices
  float width = 0.0f;        // stereo spread of the unison voices, 0..1
  float subLevel = 0.0f;     // a sine an octave below, after the filter
  float noiseLevel = 0.0f;
  bool filtered = true;
  float cutoffHz = 4000.0f;
  float envOctaves = 0.0f;   // how far the filter opens at the start of a note
  double filterDecay = 0.2;
  float resonance = 0.707f;
  float keyTrack = 0.0f;     // 1: the cutoff follows the pitch one to one
  Envelope::Shape amp;
  float drive = 0.0f;        // saturation, 0 clean .. 1 hot
  float vibratoCents = 0.0f;
  double vibratoHz = 5.0;
  double vibratoDelay = 0.25;
  double glide = 0.06;       // seconds of slide when a note has slideFrom
  float fmIndex = 1.5f;      // EPiano and Bell brightness
  float gain = 1.0f;
};

// One note of a part, in song seconds.
struct Note {
  double time = 0.0;
  double length = 0.25;  // seconds the key is held
  float midi = 60.0f;
  float velocity = 1.0f;
  float pan = 0.0f;
  float tone = 1.0f;       // cutoff multiplier: sweeps and fades of brightness
  float slideFrom = 0.0f;  // a MIDI pitch to glide from; 0 for none
};

// Where a rendered note goes: its own bus and the effect sends.
struct NoteTargets {
  StereoBus* dry = nullptr;
  StereoBus* reverb = nullptr;
  StereoBus* delay = nullptr;
  float gain = 1.0f;
  float pan = 0.0f;
  float reverbSend = 0.0f;
  float delaySend = 0.0f;
};

class Instrument {
 public:
  Instrument(const Patch& patch, double sampleRate, uint64_t seed);

  void Render(const Note& note, const NoteTargets& targets);

 private:
  static constexpr int kMaxUnison = 9;

  Patch patch_;
  double rate_;
  SongRandom random_;
};

}  // namespace songgen
