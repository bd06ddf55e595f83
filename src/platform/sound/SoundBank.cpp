/*
 * Synthesises the game's sounds from notes and noise. Each Make function adds its notes to a
 * SynthBuffer of fixed length, normalises it and turns it into a named clip. MakeMusic works bar
 * by bar, laying pads, an arpeggio and a beat over a four-chord progression. Generate runs them
 * all, Shared does that once and keeps the result, and Get finds a clip by its name.
 */
#include "platform/sound/SoundBank.h"

#include <array>
#include <cmath>

#include "platform/audio/SynthBuffer.h"

namespace engine {
namespace {

using Wave = SynthBuffer::Wave;
using Note = SynthBuffer::Note;

// Equal temperament around note 69 at 440 Hz: 12 steps double the frequency, so 81 gives 880 Hz
// and 60 about 261.6 Hz.
double Midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

std::shared_ptr<AudioClip> MakeButton() {
  SynthBuffer b(SoundBank::kRate, 0.12, false);
  Note n;
  n.frequency = Midi(84);
  n.glideFrom = Midi(91);
  n.glideTime = 0.012;
  n.attack = 0.002;
  n.decay = 0.025;
  n.duration = 0.05;
  n.release = 0.03;
  n.gain = 0.6f;
  b.AddNote(n);
  // The second layer reuses the same Note, so start, attack, duration and release carry over.
  // glideFrom is cleared because it would still hold the first layer's pitch.
  n.wave = Wave::Triangle;
  n.frequency = Midi(96);
  n.glideFrom = 0.0;
  n.decay = 0.01;
  n.gain = 0.08f;
  b.AddNote(n);
  // Comes after the last note, so the gains above set the balance between the layers and not the
  // final level.
  b.Normalize(0.6f);
  return b.ToClip("button");
}

std::shared_ptr<AudioClip> MakeCoin() {
  SynthBuffer b(SoundBank::kRate, 0.75, false);
  Note n;
  n.wave = Wave::Bell;
  n.attack = 0.002;
  n.frequency = Midi(83);
  n.duration = 0.08;
  n.decay = 0.08;
  n.release = 0.04;
  n.gain = 0.45f;
  b.AddNote(n);
  // Starts just as the first note's 0.08 s are over. Even with the release counted on top of the
  // duration it ends at 0.08 + 0.45 + 0.2 = 0.73 s, within the 0.75 s buffer.
  n.start = 0.08;
  n.frequency = Midi(88);
  n.duration = 0.45;
  n.decay = 0.22;
  n.release = 0.2;
  n.gain = 0.55f;
  b.AddNote(n);
  b.Normalize(0.7f);
  return b.ToClip("coin");
}

std::shared_ptr<AudioClip> MakeGameOver() {
  SynthBuffer b(SoundBank::kRate, 1.9, false);
  constexpr std::array<int, 4> kFall{67, 63, 60, 55};
  for (size_t i = 0; i < kFall.size(); ++i) {
    // Notes start at 0, 0.28, 0.56 and 0.84 s; the last one gets a longer decay, duration and
    // release, so the phrase rings out.
    const bool last = i + 1 == kFall.size();
    Note n;
    n.start = 0.28 * static_cast<double>(i);
    n.frequency = Midi(kFall[i]);
    n.wave = Wave::Warm;
    n.attack = 0.01;
    n.decay = last ? 0.5 : 0.15;
    n.sustain = 0.3f;
    n.duration = last ? 0.8 : 0.24;
    n.release = last ? 0.5 : 0.08;
    n.gain = 0.45f;
    b.AddNote(n);
    // Doubles the note an octave lower and more quietly, with the same timing and envelope: 67 is
    // joined by 55.
    n.wave = Wave::Triangle;
    n.frequency = Midi(kFall[i] - 12);
    n.gain = 0.12f;
    b.AddNote(n);
  }
  b.Normalize(0.7f);
  return b.ToClip("gameOver");
}

std::shared_ptr<AudioClip> MakeRewarded() {
  SynthBuffer b(SoundBank::kRate, 1.1, false);
  constexpr std::array<int, 5> kRise{72, 76, 79, 84, 88};
  for (size_t i = 0; i < kRise.size(); ++i) {
    const bool last = i + 1 == kRise.size();
    Note n;
    // Starts are 0.065 s apart while a note lasts at least 0.15 s, so neighbours overlap into a
    // quick run.
    n.start = 0.065 * static_cast<double>(i);
    n.frequency = Midi(kRise[i]);
    n.wave = Wave::Bell;
    n.attack = 0.002;
    n.decay = last ? 0.3 : 0.12;
    n.duration = last ? 0.5 : 0.15;
    n.release = last ? 0.3 : 0.1;
    n.gain = 0.35f;
    // Spreads the five notes evenly across the stereo field: -0.3, -0.15, 0, 0.15, 0.3.
    n.pan = -0.3f + 0.15f * static_cast<float>(i);
    b.AddNote(n);
  }
  b.Normalize(0.7f);
  return b.ToClip("rewarded");
}

// Holds MIDI note numbers. The tones run from low to high, which is what makes the index patterns
// in AddArpeggio rise and fall.
struct Chord {
  int bass;
  std::array<int, 4> tones;
};

// Cmaj7, Am7, Fmaj7, G6: two bars each.
constexpr std::array<Chord, 4> kProgression{{
    {48, {60, 64, 67, 71}},
    {45, {57, 60, 64, 67}},
    {41, {53, 57, 60, 64}},
    {43, {55, 59, 62, 64}},
}};

void AddPads(SynthBuffer& b, double start, double length, const Chord& chord) {
  for (int tone : chord.tones) {
    Note n;
    n.start = start;
    n.duration = length;
    n.frequency = Midi(tone);
    n.detuneCents = 4.0;
    n.spread = 0.4f;
    n.wave = Wave::Warm;
    // The slow attack and long release make one chord swell and fade instead of starting and
    // stopping sharply.
    n.attack = 0.6;
    n.decay = 1.5;
    n.sustain = 0.75f;
    n.release = 0.9;
    n.gain = 0.12f;
    b.AddNote(n);
  }
}

void AddArpeggio(SynthBuffer& b, double start, double eighth, const Chord& chord, bool falling) {
  // Indices into chord.tones, so they must stay within 0 to 3; eight eighths fill one bar. With
  // the octave added, the first chord rises as 72, 76, 79, 83 and then plays 79, 76, 79, 83.
  constexpr std::array<int, 8> kUp{0, 1, 2, 3, 2, 1, 2, 3};
  constexpr std::array<int, 8> kDown{3, 2, 1, 0, 1, 2, 1, 0};
  const auto& order = falling ? kDown : kUp;
  for (size_t i = 0; i < order.size(); ++i) {
    Note n;
    n.start = start + eighth * static_cast<double>(i);
    n.frequency = Midi(chord.tones[order[i]] + 12);
    n.wave = Wave::Triangle;
    n.attack = 0.004;
    n.decay = 0.16;
    n.duration = 0.25;
    n.release = 0.12;
    n.gain = 0.085f;
    n.pan = 0.2f;
    b.AddNote(n);
    // A dotted-eighth echo on the other side gives the pluck some air.
    n.start += 1.5 * eighth;
    // The echo of the last pluck starts 8.5 eighths after the bar began, which is half an eighth
    // into the next bar.
    n.gain = 0.03f;
    n.pan = -0.45f;
    b.AddNote(n);
  }
}

void AddBeat(SynthBuffer& b, double barStart, double beat, const Chord& chord) {
  for (int k = 0; k < 4; ++k) {
    const double at = barStart + beat * k;
    // Kick and bass fall on the first and third beats, a noise burst on the second and fourth.
    if (k % 2 == 0) {
      Note kick;
      kick.start = at;
      kick.frequency = 48.0;
      kick.glideFrom = 140.0;
      kick.glideTime = 0.03;
      kick.attack = 0.002;
      kick.decay = 0.12;
      kick.duration = 0.22;
      kick.release = 0.06;
      kick.gain = 0.32f;
      b.AddNote(kick);

      Note bass;
      bass.start = at;
      bass.frequency = Midi(chord.bass);
      bass.wave = Wave::Warm;
      bass.attack = 0.01;
      bass.decay = 0.6;
      bass.sustain = 0.4f;
      // Stops 0.15 s short of the next bass note two beats later, which leaves room for the
      // release of the same length.
      bass.duration = 2 * beat - 0.15;
      bass.release = 0.15;
      bass.gain = 0.2f;
      b.AddNote(bass);
    } else {
      b.AddNoise(at, 0.18, 0.07f, -0.1f, 0.05, 0.35f);
    }
    // A shorter, quieter tick halfway through each of the four beats.
    b.AddNoise(at + beat / 2, 0.05, 0.05f, 0.25f, 0.015, 1.0f);
  }
}

std::shared_ptr<AudioClip> MakeMusic() {
  const double beat = 60.0 / SoundBank::kMusicBpm;
  const double bar = 4 * beat;
  SynthBuffer b(SoundBank::kRate, bar * SoundBank::kMusicBars, true);
  for (int i = 0; i < SoundBank::kMusicBars; ++i) {
    // The chord changes every second bar and wraps around: bars 0 and 1 use the first, 6 and 7 the
    // fourth, and bar 8 would start over.
    const Chord& chord = kProgression[(i / 2) % kProgression.size()];
    const double at = bar * i;
    // Pads last two bars, so they are added only on even bars, where the chord changes; the
    // arpeggio rises on even bars and falls on odd ones.
    if (i % 2 == 0) AddPads(b, at, 2 * bar, chord);
    AddArpeggio(b, at, beat / 2, chord, i % 2 == 1);
    AddBeat(b, at, beat, chord);
  }
  b.Normalize(0.6f);
  return b.ToClip("defaultMusic");
}

}  // namespace

SoundBank SoundBank::Generate() {
  SoundBank bank;
  bank.button = MakeButton();
  bank.coin = MakeCoin();
  bank.gameOver = MakeGameOver();
  bank.rewarded = MakeRewarded();
  bank.defaultMusic = MakeMusic();
  return bank;
}

const SoundBank& SoundBank::Shared() {
  // Built on the first call, which therefore pays for synthesising all the clips; C++ guarantees
  // that this happens once even with several threads.
  static const SoundBank bank = Generate();
  return bank;
}

// Names must match exactly, including case; an unknown one gives null, so callers have to check.
std::shared_ptr<AudioClip> SoundBank::Get(std::string_view name) const {
  if (name == "button") return button;
  if (name == "coin") return coin;
  if (name == "gameOver") return gameOver;
  if (name == "rewarded") return rewarded;
  if (name == "defaultMusic") return defaultMusic;
  return nullptr;
}

}  // namespace engine
