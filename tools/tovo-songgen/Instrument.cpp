/*
 * Synthesises one note at a time and adds it to the caller's buses. Render sizes the note from its
 * envelope and the bus lengths, sets up the unison voices, then runs a single loop per sample:
 * oscillators or strings, noise, filter, saturation, sub, envelope, pan and sends. Phases,
 * filters, strings and the envelope live only for one call, so notes may overlap or come in any
 * time order. The random generator carries over between calls, so the order of Render calls
 * affects the random phases and noise that later notes get.
 */
#include "Instrument.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Svf.h"
#include "Waveforms.h"

namespace songgen {
namespace {

constexpr int kFilterStep = 16;  // samples between cutoff updates

// A plucked string: a burst of noise circulating through a tuned, damped delay.
class PluckString {
 public:
  PluckString(double hz, double rate, double ringSeconds, SongRandom& random) {
    // The clamp keeps at least two whole samples of delay, so that the write in Next lands beyond
    // the two slots it reads.
    const double period = std::clamp(rate / hz, 2.0, 4096.0);
    length_ = static_cast<size_t>(period);
    frac_ = static_cast<float>(period - static_cast<double>(length_));
    line_.resize(length_ + 2);
    float smooth = 0.0f;
    for (float& v : line_) {
      smooth += 0.5f * (random.Bipolar() - smooth);
      v = smooth;
    }
    // Loss per trip around the loop so the string fades over `ringSeconds`.
    const double trips = ringSeconds * hz;
    // 0.001 is -60 dB, spread over the trips: 220 Hz ringing for 1 s makes 220 trips at about
    // 0.969 each. The averaging in Next takes off more, mostly from the high partials.
    damping_ = static_cast<float>(std::pow(0.001, 1.0 / std::max(trips, 1.0)));
  }

  float Next() {
    const size_t n = line_.size();
    const float a = line_[read_];
    const float b = line_[(read_ + 1) % n];
    const float out = a + (b - a) * frac_;
    const float fed = damping_ * 0.5f * (out + last_);
    last_ = out;
    line_[(read_ + length_) % n] = fed;
    read_ = (read_ + 1) % n;
    return out;
  }

 private:
  std::vector<float> line_;
  size_t length_ = 2;
  size_t read_ = 0;
  float frac_ = 0.0f;
  float damping_ = 0.99f;
  float last_ = 0.0f;
};

double Shape(Osc osc, double phase, double inc, const Patch& patch, double fmIndex) {
  switch (osc) {
    case Osc::Saw:
      return Waveforms::Saw(phase, inc);
    case Osc::Pulse:
      return Waveforms::Pulse(phase, inc, patch.pulseWidth);
    case Osc::Triangle:
      return Waveforms::Triangle(phase);
    case Osc::SteppedTriangle:
      return Waveforms::SteppedTriangle(phase);
    case Osc::Sine:
      return Waveforms::Sine(phase);
    case Osc::EPiano:
      // The index is a phase swing in radians; dividing by kTwoPi turns it into cycles, the unit
      // of phase.
      return Waveforms::Sine(phase + fmIndex * Waveforms::Sine(phase) / kTwoPi);
    case Osc::Bell:
      return Waveforms::Sine(phase + fmIndex * Waveforms::Sine(phase * 3.5) / kTwoPi);
    case Osc::Organ:
      return 0.55 * Waveforms::Sine(phase) + 0.3 * Waveforms::Sine(2.0 * phase) +
             0.18 * Waveforms::Sine(3.0 * phase) + 0.1 * Waveforms::Sine(4.0 * phase) +
             0.06 * Waveforms::Sine(6.0 * phase);
    case Osc::Pluck:
      return 0.0;
  }
  return 0.0;
}

}  // namespace

Instrument::Instrument(const Patch& patch, double sampleRate, uint64_t seed)
    : patch_(patch), rate_(sampleRate), random_(seed) {
  // Render's per-voice arrays hold kMaxUnison entries and it divides by the voice count, so both
  // ends of the clamp matter.
  patch_.unison = std::clamp(patch_.unison, 1, kMaxUnison);
}

void Instrument::Render(const Note& note, const NoteTargets& targets) {
  if (targets.dry == nullptr || note.velocity <= 0.0f) return;
  const Patch& p = patch_;
  Envelope amp(p.amp, note.length, rate_);
  const int64_t start = std::llround(note.time * rate_);
  if (start < 0) return;
  // Every bus in use caps the length, since the loop writes through raw pointers without bounds
  // checks; a note starting past the end leaves nothing to render.
  int64_t frames = std::min<int64_t>(amp.LengthFrames(), targets.dry->frames() - start);
  const bool toReverb = targets.reverb && targets.reverbSend > 0.0f;
  const bool toDelay = targets.delay && targets.delaySend > 0.0f;
  if (toReverb) frames = std::min<int64_t>(frames, targets.reverb->frames() - start);
  if (toDelay) frames = std::min<int64_t>(frames, targets.delay->frames() - start);
  if (frames <= 0) return;
  // Raw pointers: this loop runs for every sample of every note.
  float* dryL = targets.dry->left().data();
  float* dryR = targets.dry->right().data();
  float* revL = toReverb ? targets.reverb->left().data() : nullptr;
  float* revR = toReverb ? targets.reverb->right().data() : nullptr;
  float* delL = toDelay ? targets.delay->left().data() : nullptr;
  float* delR = toDelay ? targets.delay->right().data() : nullptr;

  const int voices = p.unison;
  double phase[kMaxUnison] = {};
  double ratio[kMaxUnison] = {};
  float gainL[kMaxUnison] = {};
  float gainR[kMaxUnison] = {};
  for (int v = 0; v < voices; ++v) {
    // Runs evenly from -1 to 1 over the voices: three voices with 20 cents of detune sit at -10, 0
    // and +10 cents.
    const double spread = voices == 1 ? 0.0 : (2.0 * v / (voices - 1) - 1.0);
    ratio[v] = std::exp2(spread * p.detuneCents * 0.5 / 1200.0);
    // Random phases keep the voices from starting aligned and adding up to a spike; a lone voice
    // starts at zero for the same attack each time.
    phase[v] = voices == 1 ? 0.0 : random_.Uniform();
    StereoBus::PanGains(static_cast<float>(spread * p.width), gainL[v], gainR[v]);
  }
  std::vector<PluckString> strings;
  if (p.osc == Osc::Pluck) {
    strings.reserve(static_cast<size_t>(voices));
    const double hz = Waveforms::MidiToHz(note.midi);
    for (int v = 0; v < voices; ++v) {
      strings.emplace_back(hz * ratio[v], rate_, std::max(0.3, p.amp.decay * 3.0), random_);
    }
  }

  float panL = 1.0f, panR = 1.0f;
  StereoBus::PanGains(targets.pan + note.pan, panL, panR);
  // Voices with unrelated phases add in power, so the square root holds the loudness roughly
  // steady: four voices get half the gain each.
  const float level = targets.gain * p.gain * note.velocity / std::sqrt(static_cast<float>(voices));
  const double keyFactor = std::exp2(p.keyTrack * (note.midi - 60.0f) / 12.0);
  const double baseCutoff = p.cutoffHz * note.tone * keyFactor * (0.65 + 0.35 * note.velocity);
  const double driveGain = 1.0 + p.drive * 8.0;
  // Brings an input of 1 back to 1 after tanh, so more drive adds density rather than peak level.
  const double driveNorm = 1.0 / std::tanh(driveGain);
  const double subInc = Waveforms::MidiToHz(note.midi - 12.0f) / rate_;

  Svf filterL, filterR;
  double subPhase = 0.0;
  double incs[kMaxUnison] = {};
  auto tune = [&](double hz) {
    for (int v = 0; v < voices; ++v) incs[v] = hz * ratio[v] / rate_;
  };
  tune(Waveforms::MidiToHz(note.midi));
  const bool usesFm = p.osc == Osc::EPiano || p.osc == Osc::Bell;
  const double fmFade = std::exp(-1.0 / (0.45 * rate_));
  double fmBright = 1.0;
  const bool bends = note.slideFrom > 0.0f || p.vibratoCents > 0.0f;
  // Unison spread over the stereo field needs a filter per side; anything else is mono.
  const bool stereo = voices > 1 && p.width > 0.0f;
  // The envelope stops at -40 dB; a short fade takes the rest away without a click.
  const int64_t fadeFrom = frames - std::min<int64_t>(frames, 256);
  for (int64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate_;
    // Frame 0 passes this test, so the filter is set before its first sample; between updates the
    // cutoff holds, which spares an exponential per sample.
    if (p.filtered && i % kFilterStep == 0) {
      const double opening = p.envOctaves * std::exp(-t / std::max(p.filterDecay, 1e-3));
      const double cutoff = baseCutoff * std::exp2(opening);
      filterL.Set(cutoff, p.resonance, rate_);
      if (stereo) filterR.Set(cutoff, p.resonance, rate_);
    }
    if (bends && i % kFilterStep == 0) {
      double pitch = note.midi;
      // The slide is linear in semitones: from 48 to 60 it passes 54 at half the glide time. A
      // zero glide fails the test, so there is no division by zero.
      if (note.slideFrom > 0.0f && t < p.glide) {
        pitch = note.slideFrom + (note.midi - note.slideFrom) * (t / p.glide);
      }
      if (p.vibratoCents > 0.0f && t > p.vibratoDelay) {
        // Vibrato grows to full depth over 0.3 s after its delay; cents become semitones by the
        // division by 100.
        const double depth = std::min(1.0, (t - p.vibratoDelay) / 0.3) * p.vibratoCents / 100.0;
        pitch += depth * Waveforms::Sine(p.vibratoHz * t);
      }
      tune(Waveforms::MidiToHz(pitch));
    }
    double fm = 0.0;
    if (usesFm) {
      // Fades from the full index towards a quarter of it, and softer notes get less modulation.
      fm = p.fmIndex * (0.25 + 0.75 * fmBright) * note.velocity;
      fmBright *= fmFade;
    }

    float sumL = 0.0f, sumR = 0.0f;
    if (p.osc == Osc::Saw) {
      // The supersaw pads carry most voices of a song; keep their loop tight.
      for (int v = 0; v < voices; ++v) {
        const auto s = static_cast<float>(Waveforms::Saw(phase[v], incs[v]));
        phase[v] += incs[v];
        if (phase[v] >= 1.0) phase[v] -= 1.0;
        sumL += s * gainL[v];
        sumR += s * gainR[v];
      }
    } else {
      for (int v = 0; v < voices; ++v) {
        double s;
        if (p.osc == Osc::Pluck) {
          s = strings[static_cast<size_t>(v)].Next();
        } else {
          s = Shape(p.osc, phase[v], incs[v], p, fm);
          phase[v] += incs[v];
          if (phase[v] >= 1.0) phase[v] -= 1.0;
        }
        sumL += static_cast<float>(s) * gainL[v];
        sumR += static_cast<float>(s) * gainR[v];
      }
    }
    if (p.noiseLevel > 0.0f) {
      const float n = random_.Bipolar() * p.noiseLevel;
      sumL += n;
      sumR += n;
    }
    if (p.osc == Osc::EPiano && t < 0.2) {
      // The tine's knock at the start of each note.
      const float knock = static_cast<float>(0.15 * std::exp(-t / 0.03) *
                                             Waveforms::Sine(phase[0] * 7.0));
      sumL += knock;
      sumR += knock;
    }
    if (p.filtered) {
      sumL = filterL.Low(sumL);
      sumR = stereo ? filterR.Low(sumR) : sumL;
    }
    // Saturation follows the filter, so the harmonics it adds are not filtered away, and the sub
    // joins later to stay undistorted.
    if (p.drive > 0.0f) {
      sumL = static_cast<float>(std::tanh(sumL * driveGain) * driveNorm);
      sumR = stereo ? static_cast<float>(std::tanh(sumR * driveGain) * driveNorm) : sumL;
    }
    if (p.subLevel > 0.0f) {
      const float sub = static_cast<float>(Waveforms::Sine(subPhase)) * p.subLevel;
      subPhase = Waveforms::Wrap(subPhase + subInc);
      sumL += sub;
      sumR += sub;
    }
    float e = amp.Next() * level;
    // Falls from 1 to 1/256 over the last 256 frames; a note of only 100 frames starts at 100/256
    // instead.
    if (i >= fadeFrom) e *= static_cast<float>(frames - i) / 256.0f;
    const float outL = sumL * e * panL;
    const float outR = sumR * e * panR;
    const auto frame = static_cast<size_t>(start + i);
    dryL[frame] += outL;
    dryR[frame] += outR;
    if (revL) {
      revL[frame] += outL * targets.reverbSend;
      revR[frame] += outR * targets.reverbSend;
    }
    if (delL) {
      delL[frame] += outL * targets.delaySend;
      delR[frame] += outR * targets.delaySend;
    }
  }
}

}  // namespace songgen
