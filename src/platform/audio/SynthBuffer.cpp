/*
 * Synthesises notes and noise bursts by adding them into one interleaved stereo float buffer.
 * AddNote picks a waveform-specific Render, which steps 32-bit phases through shared lookup tables
 * and shapes the result in three stages: attack, decay towards sustain, and release. AddNoise
 * filters a pseudo-random sequence and writes through Add. Levels simply sum and are not limited
 * on the way, so Normalize belongs after the last sound and before ToClip.
 */
#include "platform/audio/SynthBuffer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace engine {
namespace {

constexpr int kTableBits = 12;
constexpr int kTableSize = 1 << kTableBits;
constexpr int kFractionBits = 32 - kTableBits;
constexpr float kFractionScale = 1.0f / static_cast<float>(1u << kFractionBits);
constexpr double kTurn = 4294967296.0;  // one cycle of a 32-bit phase

// Single-cycle tables read with linear interpolation and 32-bit phases that wrap
// by themselves: several times faster than std::sin over the millions of samples
// of the menu track, and plenty for soft sounds.
using Table = std::array<float, kTableSize + 1>;

// Fills one cycle plus a closing entry that repeats its start, so interpolating from the last
// index can read its right-hand neighbour without a wrap test.
template <typename Shape>
Table MakeTable(Shape shape) {
  Table t{};
  for (int i = 0; i <= kTableSize; ++i) {
    t[i] = static_cast<float>(shape(2.0 * std::numbers::pi * i / kTableSize));
  }
  return t;
}

const Table& SineTable() {
  static const Table table = MakeTable([](double x) { return std::sin(x); });
  return table;
}

// The pad and bass voice: a soft octave and twelfth over the fundamental.
const Table& WarmTable() {
  static const Table table = MakeTable([](double x) {
    // The three partials do not peak together, so dividing by 1.3 leaves a peak of about 0.9.
    return (std::sin(x) + 0.35 * std::sin(2 * x) + 0.12 * std::sin(3 * x)) / 1.3;
  });
  return table;
}

// The top 12 bits of the phase pick the entry and the low 20 bits the blend towards the next.
// Phase 0x40000000 gives entry 1024 with no fraction, the crest of the sine.
inline float Sine(const float* table, uint32_t phase) {
  const uint32_t i = phase >> kFractionBits;
  const float f = static_cast<float>(phase & ((1u << kFractionBits) - 1)) * kFractionScale;
  return table[i] + (table[i + 1] - table[i]) * f;
}

template <SynthBuffer::Wave kWave>
inline float Oscillator(const float* table, uint32_t phase, uint32_t modulator, double fall) {
  using Wave = SynthBuffer::Wave;
  if constexpr (kWave == Wave::Sine || kWave == Wave::Warm) {
    return Sine(table, phase);
  } else if constexpr (kWave == Wave::Triangle) {
    // Phase 0 gives 1, half a turn gives -1, and the line climbs back to 1 by the end of the
    // cycle.
    const float turns = static_cast<float>(phase) * (1.0f / 4294967296.0f);
    return 4.0f * std::fabs(turns - 0.5f) - 1.0f;
  } else {
    // The modulator shifts the phase by up to 0.4 of a turn either way, shrinking as the note
    // decays.
    const float depth = 0.4f * static_cast<float>(fall) * Sine(table, modulator);
    // Goes through a signed integer because converting a negative float straight to unsigned is
    // undefined; the narrowing then wraps, so a negative shift moves the phase backwards.
    const auto offset = static_cast<uint32_t>(static_cast<int64_t>(depth * 4294967296.0f));
    return Sine(table, phase + offset);
  }
}

}  // namespace

// At least one frame is kept, so the wrap's modulo never divides by zero.
SynthBuffer::SynthBuffer(int frequency, double seconds, bool wrap)
    : frequency_(frequency),
      frames_(std::max<int64_t>(1, std::llround(seconds * frequency))),
      wrap_(wrap),
      data_(static_cast<size_t>(frames_) * 2, 0.0f) {}

void SynthBuffer::Add(int64_t frame, float left, float right) {
  if (wrap_) {
    frame %= frames_;
  } else if (frame >= frames_) {
    return;
  }
  data_[2 * frame] += left;
  data_[2 * frame + 1] += right;
}

template <SynthBuffer::Wave kWave>
void SynthBuffer::Render(const Note& note) {
  const float* table = kWave == Wave::Warm ? WarmTable().data() : SineTable().data();
  const double rate = frequency_;
  // Each ramp lasts at least one frame, which keeps its step finite. The attack counts as part of
  // the duration: at 48000 Hz, 0.1 s with a 0.005 s attack is 240 rising frames and 4560 decaying
  // ones.
  const int64_t attack = std::max<int64_t>(1, std::llround(note.attack * rate));
  const int64_t hold = std::max<int64_t>(attack, std::llround(note.duration * rate));
  const int64_t release = std::max<int64_t>(1, std::llround(note.release * rate));
  // A per-frame factor that leaves 1/e of the level after `decay` seconds; the floor of 0.1 ms
  // avoids dividing by zero.
  const auto decayStep = static_cast<float>(std::exp(-1.0 / (std::max(note.decay, 1e-4) * rate)));
  const double glideStep = std::exp(-1.0 / (std::max(note.glideTime, 1e-4) * rate));
  const bool glides = note.glideFrom > 0.0;
  const bool unison = note.detuneCents != 0.0;

  // With unison, two voices a few cents apart sit either side of the note's pan.
  const float spread = unison ? note.spread : 0.0f;
  auto side = [&](float pan, float& l, float& r) {
    // Equal-power panning: the centre is 45 degrees, about 0.707 on both sides, and the squares of
    // the two gains keep the same sum at every pan.
    const double angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0) * std::numbers::pi / 4.0;
    // Two voices add up, so each gets half the gain.
    const float gain = unison ? 0.5f * note.gain : note.gain;
    l = gain * static_cast<float>(std::cos(angle));
    r = gain * static_cast<float>(std::sin(angle));
  };
  float leftA, rightA, leftB, rightB;
  side(note.pan - spread, leftA, rightA);
  side(note.pan + spread, leftB, rightB);
  // There are 1200 cents to an octave, so 12 cents give a ratio of about 1.007; one voice is
  // divided by it and the other multiplied.
  const double detune = std::pow(2.0, note.detuneCents / 1200.0);

  float* out = data_.data();
  const int64_t frames = frames_;
  const bool wrap = wrap_;
  int64_t frame = std::max<int64_t>(0, std::llround(note.start * rate));
  if (wrap) frame %= frames;
  uint32_t phaseA = 0;
  uint32_t phaseB = 0x40000000u;  // a quarter turn apart, so the pair never starts in step
  uint32_t modulator = 0;
  // Phase units per output frame: 440 Hz at 48000 Hz is about 39.4 million of the 2^32 in a turn.
  auto incrementA = static_cast<uint32_t>(std::llround(note.frequency / detune / rate * kTurn));
  auto incrementB = static_cast<uint32_t>(std::llround(note.frequency * detune / rate * kTurn));
  double glide = 1.0;  // share of the slide still to go
  float fall = 1.0f;   // decays from 1 towards 0 after the attack

  // Plays `count` frames with the envelope level that `next` gives frame by frame.
  // False once a buffer that does not wrap is full.
  auto run = [&](int64_t count, auto&& next) {
    for (int64_t n = 0; n < count; ++n) {
      const float level = next();
      const float a = Oscillator<kWave>(table, phaseA, modulator, fall) * level;
      float l = a * leftA;
      float r = a * rightA;
      if (unison) {
        const float b = Oscillator<kWave>(table, phaseB, modulator, fall) * level;
        l += b * leftB;
        r += b * rightB;
      }
      // Checked before the write, so a note that starts beyond a non-wrapping buffer writes
      // nothing.
      if (frame >= frames) {
        if (!wrap) return false;
        frame = 0;
      }
      out[2 * frame] += l;
      out[2 * frame + 1] += r;
      ++frame;
      if (glides) {
        // The pitch starts at `glideFrom` and closes in on `frequency` exponentially, with
        // `glideTime` as the time constant.
        const double f = note.frequency + (note.glideFrom - note.frequency) * glide;
        glide *= glideStep;
        incrementA = static_cast<uint32_t>(f / rate * kTurn);
        incrementB = incrementA;
      }
      phaseA += incrementA;
      phaseB += incrementB;
      // The modulator runs at 3.5 times the carrier, and overflow just wraps its phase.
      if constexpr (kWave == Wave::Bell) modulator += 7u * (incrementA / 2u);
    }
    return true;
  };

  // The level is returned before it is stepped, so the note starts from exactly zero. `fall` stays
  // at 1 throughout this stage.
  float rise = 0.0f;
  const float riseStep = 1.0f / static_cast<float>(attack);
  if (!run(attack, [&] {
        const float v = rise;
        rise += riseStep;
        return v;
      })) {
    return;
  }
  const float sustain = note.sustain;
  // When the attack fills the whole duration the next stage runs no frames, and the release starts
  // from this full level.
  float held = 1.0f;
  if (!run(hold - attack, [&] {
        held = sustain + (1.0f - sustain) * fall;
        fall *= decayStep;
        return held;
      })) {
    return;
  }
  float u = 1.0f;
  const float fallStep = 1.0f / static_cast<float>(release);
  run(release, [&] {
    // Squaring the linear ramp makes the release drop quickly and then ease out: halfway through,
    // a quarter of the held level is left.
    const float v = held * u * u;
    u = std::max(0.0f, u - fallStep);
    return v;
  });
}

// The waveform is chosen once per note, which keeps the choice out of the sample loop.
void SynthBuffer::AddNote(const Note& note) {
  switch (note.wave) {
    case Wave::Sine:
      return Render<Wave::Sine>(note);
    case Wave::Warm:
      return Render<Wave::Warm>(note);
    case Wave::Triangle:
      return Render<Wave::Triangle>(note);
    case Wave::Bell:
      return Render<Wave::Bell>(note);
  }
}

void SynthBuffer::AddNoise(double start, double duration, float gain, float pan, double decay,
                           float brightness) {
  const double rate = frequency_;
  const int64_t first = std::max<int64_t>(0, std::llround(start * rate));
  const int64_t count = std::max<int64_t>(1, std::llround(duration * rate));
  const float fall = static_cast<float>(std::exp(-1.0 / (std::max(decay, 1e-4) * rate)));
  const double angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0) * std::numbers::pi / 4.0;
  const float left = gain * static_cast<float>(std::cos(angle));
  const float right = gain * static_cast<float>(std::sin(angle));
  const float b = std::clamp(brightness, 0.0f, 1.0f);
  float level = 1.0f;
  float previous = 0.0f;
  float smooth = 0.0f;
  for (int64_t n = 0; n < count; ++n) {
    // The unsigned arithmetic wraps by design. The state carries over between bursts, so they
    // differ from one another, yet the same sequence of calls gives the same noise.
    noiseState_ = noiseState_ * 1664525u + 1013904223u;
    // The upper 24 bits fit a float exactly and map to the range from -1 up to just under 1.
    const float white = static_cast<float>(noiseState_ >> 8) * (2.0f / 16777216.0f) - 1.0f;
    // Bright noise keeps the sample-to-sample changes, dark noise a smoothed copy.
    smooth += 0.25f * (white - smooth);
    const float high = white - previous;
    previous = white;
    const float v = b * 0.5f * high + (1.0f - b) * smooth;
    // The last 64 frames fade linearly to avoid a click, ending at 1/64. A burst of 16 frames
    // therefore starts at 0.25.
    const float fade = n + 64 > count ? static_cast<float>(count - n) / 64.0f : 1.0f;
    const float s = v * level * fade;
    Add(first + n, s * left, s * right);
    level *= fall;
  }
}

float SynthBuffer::Peak() const {
  float peak = 0.0f;
  for (float v : data_) peak = std::max(peak, std::fabs(v));
  return peak;
}

void SynthBuffer::Normalize(float peak) {
  const float now = Peak();
  // A silent buffer has no peak to scale from and is left as it is.
  if (now <= 0.0f) return;
  const float k = peak / now;
  for (float& v : data_) v *= k;
}

std::shared_ptr<AudioClip> SynthBuffer::ToClip(std::string name) const {
  return AudioClip::FromSamples(std::move(name), data_, 2, frequency_);
}

}  // namespace engine
