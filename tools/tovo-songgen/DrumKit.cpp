/*
 * Synthesises drum hits sample by sample and adds them into a stereo bus. Render picks the voice
 * for a hit; closed hat, open hat, ride and crash share Metal with different settings. A voice
 * typically builds its sound from sines or squares and noise, shapes it with exponential falls,
 * and passes it through Emit, which also feeds the reverb bus when there is one. The noise source
 * keeps its state between hits, so the exact samples depend on the order in which hits are
 * rendered.
 */
#include "DrumKit.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Svf.h"
#include "Waveforms.h"

namespace songgen {
namespace {

// Inharmonic square partials, the ring of a cymbal.
constexpr std::array<double, 6> kMetalRatios = {1.0, 1.4471, 1.6170, 1.9265, 2.5028, 2.6637};
// The highest partial lies near 317 * 2.6637 = 844 Hz, so with a high-pass at the crash's 3800 Hz
// what remains is mainly the harmonics of the squares.
constexpr double kMetalBaseHz = 317.0;

// Rounds to the nearest frame: 0.5 s at 48000 Hz is 24000.
int64_t FramesFor(double seconds, double rate) { return std::llround(seconds * rate); }

// The dry signal goes out at full level whatever the send is. Without a reverb bus the hit is
// simply dry.
void Emit(StereoBus& bus, StereoBus* reverb, float send, int64_t frame, float left, float right) {
  bus.Add(frame, left, right);
  if (reverb && send > 0.0f) reverb->Add(frame, left * send, right * send);
}

}  // namespace

DrumKit::DrumKit(const DrumTones& tones, double sampleRate, uint64_t seed)
    : tones_(tones), rate_(sampleRate), random_(seed) {}

float DrumKit::Noise() {
  if (!tones_.chip) return random_.Bipolar();
  // The console's 15-bit noise register: coarse, buzzy, unmistakable.
  const uint32_t bit = (lfsr_ ^ (lfsr_ >> 1)) & 1u;
  lfsr_ = (lfsr_ >> 1) | (bit << 14);
  return (lfsr_ & 1u) ? 0.8f : -0.8f;
}

// Kick and shaker take no reverb bus and stay dry. Hits only add to the bus, so a new hit does not
// cut off one that still rings.
void DrumKit::Render(const DrumHit& hit, StereoBus& bus, StereoBus* reverb) {
  if (hit.velocity <= 0.0f) return;
  switch (hit.kind) {
    case DrumKind::Kick:
      Kick(hit, bus);
      break;
    case DrumKind::Snare:
      Snare(hit, bus, reverb);
      break;
    case DrumKind::Clap:
      Clap(hit, bus, reverb);
      break;
    case DrumKind::Rim:
      Rim(hit, bus, reverb);
      break;
    case DrumKind::ClosedHat:
      Metal(hit, tones_.closedHatDecay, tones_.hatHz, tones_.hatGain, false, bus, reverb);
      break;
    case DrumKind::OpenHat:
      // Open hat and ride follow the closed hat's cutoff and gain by fixed ratios, so tuning the
      // hat moves all three.
      Metal(hit, tones_.openHatDecay, tones_.hatHz * 0.9f, tones_.hatGain * 0.8f, false, bus,
            reverb);
      break;
    case DrumKind::Ride:
      Metal(hit, 0.7, tones_.hatHz * 0.8f, tones_.hatGain * 0.5f, false, bus, reverb);
      break;
    case DrumKind::Crash:
      Metal(hit, 1.3, 3800.0f, tones_.crashGain, true, bus, reverb);
      break;
    case DrumKind::Shaker:
      Shaker(hit, bus);
      break;
    case DrumKind::Tom:
      Tom(hit, bus, reverb);
      break;
    case DrumKind::Riser:
      Riser(hit, bus, reverb);
      break;
  }
}

void DrumKit::Kick(const DrumHit& hit, StereoBus& bus) {
  const DrumTones& k = tones_;
  const int64_t start = FramesFor(hit.time, rate_);
  // After seven decay times the body is down to e^-7, about 0.001. The length is also cut to what
  // is left of the bus, because this voice writes straight into the channel data below.
  const int64_t frames = std::min<int64_t>(FramesFor(k.kickDecay * 7.0, rate_), bus.frames() - start);
  if (start < 0 || frames <= 0) return;
  const double driveGain = 1.0 + k.kickDrive * 4.0;
  // Scales the driven curve so that an input of 1 still gives 1. With a drive of 0.5 the gain is
  // 3, and a sample of 0.5 comes out near 0.91: quiet parts are lifted, the peak is not.
  const double driveNorm = 1.0 / std::tanh(driveGain);
  // The click is what carries the beat on small speakers that cannot play the body.
  Svf clickTone;
  clickTone.Set(3200.0, 0.8, rate_);
  // Exponential falls as per-sample factors: this runs for every beat of every song.
  const double pitchFall = std::exp(-1.0 / (k.kickPitchDecay * rate_));
  // Multiplying by this once per sample leaves 1/e, about 0.37, after kickDecay seconds.
  const double bodyFall = std::exp(-1.0 / (k.kickDecay * rate_));
  const double clickFall = std::exp(-1.0 / (0.004 * rate_));
  const int64_t riseFrames = std::max<int64_t>(1, FramesFor(0.001, rate_));
  double pitch = 1.0, body = 1.0, click = 1.0;
  double phase = 0.0;
  // Both sides get the same signal; the hit's pan is not used for the kick.
  const float gain = k.kickGain * hit.velocity;
  float* left = bus.left().data() + start;
  float* right = bus.right().data() + start;
  for (int64_t i = 0; i < frames; ++i) {
    // Falls from kickStartHz towards kickEndHz as pitch goes from 1 to 0.
    const double hz = k.kickEndHz + (k.kickStartHz - k.kickEndHz) * pitch;
    phase += hz / rate_;
    // One subtraction is enough while the frequency stays below the sample rate.
    if (phase >= 1.0) phase -= 1.0;
    const double tone = k.chip ? Waveforms::SteppedTriangle(Waveforms::Wrap(phase + 0.25))
                               : Waveforms::Sine(phase);
    // A 1 ms rise keeps the onset sharp without a click of its own.
    const double rise = i < riseFrames ? static_cast<double>(i) / riseFrames : 1.0;
    double s = tone * body * rise;
    if (k.kickDrive > 0.0f) s = std::tanh(s * driveGain) * driveNorm;
    // Added after the drive, so the click is not distorted with the body. With a 4 ms fall it
    // drops under 1e-4 after about 37 ms, and from then on no more noise is drawn.
    if (click > 1e-4) s += k.kickClick * 2.0 * clickTone.Band(Noise()) * click;
    const float out = static_cast<float>(s) * gain;
    left[i] += out;
    right[i] += out;
    pitch *= pitchFall;
    body *= bodyFall;
    click *= clickFall;
  }
}

// Two sine tones make the drum's body and high-passed noise the rattle, with snareToneMix dividing
// the level between them: 0.3 gives 30 percent tone and 70 percent noise.
void DrumKit::Snare(const DrumHit& hit, StereoBus& bus, StereoBus* reverb) {
  const DrumTones& k = tones_;
  const int64_t start = FramesFor(hit.time, rate_);
  const int64_t frames = FramesFor(k.snareDecay * 6.0, rate_);
  Svf bright;
  bright.Set(k.snareBrightHz, 0.7, rate_);
  float l = 1.0f, r = 1.0f;
  StereoBus::PanGains(hit.pan, l, r);
  // The falls are separate: the lower tone's pitch bend 10 ms, its level 50 ms, the upper tone 30
  // ms. Only the rattle follows snareDecay, which also sets the hit's length at six decay times.
  const double bendFall = std::exp(-1.0 / (0.01 * rate_));
  const double toneFall = std::exp(-1.0 / (0.05 * rate_));
  const double overFall = std::exp(-1.0 / (0.03 * rate_));
  const double noiseFall = std::exp(-1.0 / (k.snareDecay * rate_));
  double bend = 1.0, tone1 = 1.0, tone2 = 1.0, rattle = 1.0;
  double p1 = 0.0, p2 = 0.0;
  const int64_t riseFrames = std::max<int64_t>(1, FramesFor(0.0005, rate_));
  const float gain = k.snareGain * hit.velocity;
  for (int64_t i = 0; i < frames; ++i) {
    // The lower tone starts at 1.5 times snareToneHz and settles on it; the upper one stays at
    // 1.63 times.
    p1 = Waveforms::Wrap(p1 + k.snareToneHz * (1.0 + 0.5 * bend) / rate_);
    p2 = Waveforms::Wrap(p2 + k.snareToneHz * 1.63 / rate_);
    const double tone =
        (Waveforms::Sine(p1) * tone1 + 0.5 * Waveforms::Sine(p2) * tone2) * k.snareToneMix;
    const double noise = bright.High(Noise()) * rattle * (1.0 - k.snareToneMix);
    const double rise = i < riseFrames ? static_cast<double>(i) / riseFrames : 1.0;
    const float s = static_cast<float>((tone + noise) * rise) * gain;
    Emit(bus, reverb, k.snareReverb, start + i, s * l, s * r);
    bend *= bendFall;
    tone1 *= toneFall;
    tone2 *= overFall;
    rattle *= noiseFall;
  }
}

void DrumKit::Clap(const DrumHit& hit, StereoBus& bus, StereoBus* reverb) {
  const int64_t start = FramesFor(hit.time, rate_);
  // At half a second the room tail has fallen below 1 percent, so the cut is hardly heard.
  const int64_t frames = FramesFor(0.5, rate_);
  Svf band;
  band.Set(1300.0, 1.4, rate_);
  float l = 1.0f, r = 1.0f;
  StereoBus::PanGains(hit.pan, l, r);
  const float gain = tones_.clapGain * hit.velocity * 2.0f;
  for (int64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate_;
    double env = 0.0;
    // Several hands a few milliseconds apart, then the room.
    for (double at : {0.0, 0.009, 0.018}) {
      // Each burst falls with a 3.5 ms time constant, so by 9 ms the first is down to about 0.08
      // and the second stands out as its own stroke.
      if (t >= at) env += std::exp(-(t - at) / 0.0035);
    }
    if (t >= 0.024) env += 0.7 * std::exp(-(t - 0.024) / 0.11);
    const float s = band.Band(Noise()) * static_cast<float>(env) * gain;
    Emit(bus, reverb, tones_.snareReverb, start + i, s * l, s * r);
  }
}

void DrumKit::Rim(const DrumHit& hit, StereoBus& bus, StereoBus* reverb) {
  const int64_t start = FramesFor(hit.time, rate_);
  const int64_t frames = FramesFor(0.08, rate_);
  float l = 1.0f, r = 1.0f;
  StereoBus::PanGains(hit.pan, l, r);
  // Takes gain and reverb from the snare, so the rim keeps its balance when the snare is retuned.
  const float gain = tones_.snareGain * 0.8f * hit.velocity;
  double p1 = 0.0, p2 = 0.0;
  for (int64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate_;
    p1 = Waveforms::Wrap(p1 + 1750.0 / rate_);
    p2 = Waveforms::Wrap(p2 + 820.0 / rate_);
    // Two fixed tones die away in 9 ms, under a noise tick of 3 ms that makes the attack.
    const double s = (0.6 * Waveforms::Sine(p1) + 0.5 * Waveforms::Sine(p2)) * std::exp(-t / 0.009) +
                     0.3 * Noise() * std::exp(-t / 0.003);
    const float out = static_cast<float>(s) * gain;
    Emit(bus, reverb, tones_.snareReverb, start + i, out * l, out * r);
  }
}

void DrumKit::Metal(const DrumHit& hit, double decay, float cutoffHz, float gain, bool wide,
                    StereoBus& bus, StereoBus* reverb) {
  const int64_t start = FramesFor(hit.time, rate_);
  // 4.6 decay times bring the level down to 1 percent: a crash with a decay of 1.3 s runs for
  // about 6 s.
  const int64_t frames = FramesFor(decay * 4.6, rate_);
  Svf highL, highR;
  highL.Set(cutoffHz, 0.8, rate_);
  highR.Set(cutoffHz, 0.8, rate_);
  float l = 1.0f, r = 1.0f;
  StereoBus::PanGains(hit.pan, l, r);
  constexpr size_t kPartials = kMetalRatios.size();
  double phase[kPartials] = {};
  double step[kPartials] = {};
  for (size_t m = 0; m < kPartials; ++m) step[m] = kMetalBaseHz * kMetalRatios[m] / rate_;
  // Chip kits use noise alone, and the square oscillators are then skipped altogether.
  const float metal = tones_.chip ? 0.0f : tones_.hatMetal;
  const float level = gain * hit.velocity;
  const double fall = std::exp(-1.0 / (decay * rate_));
  double fade = 1.0;
  for (int64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate_;
    double ring = 0.0;
    if (metal > 0.0f) {
      for (size_t m = 0; m < kPartials; ++m) {
        phase[m] += step[m];
        if (phase[m] >= 1.0) phase[m] -= 1.0;
        ring += phase[m] < 0.5 ? 1.0 : -1.0;
      }
      // Dividing by the number of partials keeps the ring between -1 and 1, so hatMetal can blend
      // it with the noise.
      ring /= static_cast<double>(kPartials);
    }
    const float noiseL = Noise();
    // A wide hit draws a second noise value for the right side, while the ring stays common to
    // both. A narrow hit reuses the left signal, which also saves the second filter.
    const float noiseR = wide ? Noise() : noiseL;
    // A 0.7 ms ramp avoids a jump at the start; the fall already runs during it.
    const double env = fade * std::min(1.0, t / 0.0007);
    fade *= fall;
    const float sl = highL.High(static_cast<float>(ring * metal) + noiseL * (1.0f - metal));
    const float sr = wide ? highR.High(static_cast<float>(ring * metal) + noiseR * (1.0f - metal)) : sl;
    const float e = static_cast<float>(env) * level;
    Emit(bus, reverb, tones_.hatReverb, start + i, sl * e * l, sr * e * r);
  }
}

void DrumKit::Shaker(const DrumHit& hit, StereoBus& bus) {
  const int64_t start = FramesFor(hit.time, rate_);
  const int64_t frames = FramesFor(0.12, rate_);
  Svf band;
  band.Set(6500.0, 1.0, rate_);
  float l = 1.0f, r = 1.0f;
  StereoBus::PanGains(hit.pan, l, r);
  const float gain = tones_.hatGain * 0.7f * hit.velocity;
  for (int64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate_;
    // The 8 ms rise is much slower than that of the other drums, so the shaker brushes in instead
    // of striking. It peaks near 0.77, since the fall starts at once.
    const double env = std::min(1.0, t / 0.008) * std::exp(-t / 0.03);
    const float s = band.Band(Noise()) * static_cast<float>(env) * gain;
    bus.Add(start + i, s * l, s * r);
  }
}

void DrumKit::Tom(const DrumHit& hit, StereoBus& bus, StereoBus* reverb) {
  const int64_t start = FramesFor(hit.time, rate_);
  const int64_t frames = FramesFor(0.6, rate_);
  float l = 1.0f, r = 1.0f;
  StereoBus::PanGains(hit.pan, l, r);
  // A hit without a pitch plays at 110 Hz.
  const double base = hit.pitchHz > 0.0f ? hit.pitchHz : 110.0;
  const float gain = 0.6f * hit.velocity;
  double phase = 0.0;
  for (int64_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate_;
    // The pitch starts at 1.6 times the base and drops within some tens of milliseconds: a 140 Hz
    // tom begins at 224 Hz.
    phase = Waveforms::Wrap(phase + base * (1.0 + 0.6 * std::exp(-t / 0.03)) / rate_);
    const double s = Waveforms::Sine(phase) * std::exp(-t / 0.16) * std::min(1.0, t / 0.001) +
                     0.15 * Noise() * std::exp(-t / 0.01);
    const float out = static_cast<float>(s) * gain;
    Emit(bus, reverb, tones_.snareReverb, start + i, out * l, out * r);
  }
}

void DrumKit::Riser(const DrumHit& hit, StereoBus& bus, StereoBus* reverb) {
  const int64_t start = FramesFor(hit.time, rate_);
  // The hit's own length sets the duration, with a floor of 50 ms so that x has a range to run
  // over when no length is given.
  const int64_t frames = FramesFor(std::max(hit.length, 0.05), rate_);
  Svf bandL, bandR;
  const float gain = tones_.riserGain * hit.velocity;
  for (int64_t i = 0; i < frames; ++i) {
    const double x = static_cast<double>(i) / static_cast<double>(frames);
    // Retuning every 32 samples saves the costly pow. Index 0 must be among them, since the
    // filters are not set anywhere before the loop.
    if (i % 32 == 0) {
      // Rises by equal ratios, as pitch is heard: 300 Hz at the start, about 1549 Hz halfway, 8000
      // Hz at the end.
      const double hz = 300.0 * std::pow(8000.0 / 300.0, x);
      bandL.Set(hz, 2.0, rate_);
      bandR.Set(hz * 1.07, 2.0, rate_);
    }
    // Swells towards the drop and is cut just before it.
    const double env = x * x * std::min(1.0, (1.0 - x) * 40.0);
    const float e = static_cast<float>(env) * gain;
    // Each side has its own noise and the right filter sits 7 percent higher, which spreads the
    // sweep across the stereo field.
    Emit(bus, reverb, 0.4f, start + i, bandL.Band(Noise()) * e, bandR.Band(Noise()) * e);
  }
}

}  // namespace songgen
