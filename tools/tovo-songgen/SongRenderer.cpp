/*
 * Renders a song through four stereo buses of equal length: master, music, reverbSend and
 * delaySend. Drums and instruments are played into them, the sidechain ducks music and the delay
 * send, and then music, reverb and echoes are summed into master. From there the helpers change
 * master in place: noise, tone, level, saturation, limiter and fade. The order matters, because
 * the saturation and the limiter react to the level that the earlier steps leave.
 */
#include "SongRenderer.h"

#include <algorithm>
#include <cmath>

#include "Composer.h"
#include "DrumKit.h"
#include "Instrument.h"
#include "Limiter.h"
#include "PingPongDelay.h"
#include "Reverb.h"
#include "Sidechain.h"
#include "SongRandom.h"
#include "StereoBus.h"
#include "StyleBook.h"
#include "Svf.h"
#include "data/DemoSongs.h"

namespace songgen {
namespace {

constexpr double kRate = tovo::DemoSongs::kSampleRate;

// Dust and hiss of an old record, for the lo-fi style.
void AddVinyl(StereoBus& bus, uint64_t seed) {
  SongRandom random(seed);
  OnePole hissL, hissR;
  hissL.SetLowpass(3500.0, kRate);
  hissR.SetLowpass(3500.0, kRate);
  float crackle = 0.0f;
  for (int64_t i = 0; i < bus.frames(); ++i) {
    if (random.Chance(0.0004)) crackle = static_cast<float>(random.Uniform(0.01, 0.05)) *
                                         (random.Chance(0.5) ? 1.0f : -1.0f);
    // A click loses a fifth of its height per sample and is down to about a tenth after ten.
    crackle *= 0.8f;
    bus.Add(i, hissL.Low(random.Bipolar()) * 0.01f + crackle,
            hissR.Low(random.Bipolar()) * 0.01f + crackle * 0.7f);
  }
}

void Master(StereoBus& bus, const StyleRecipe& style) {
  // The filters carry state from sample to sample, so each side needs its own.
  OnePole dcL, dcR;
  dcL.SetLowpass(25.0, kRate);
  dcR.SetLowpass(25.0, kRate);
  Svf topL, topR;
  const bool top = style.masterLowpassHz > 0.0f;
  if (top) {
    topL.Set(style.masterLowpassHz, 0.6, kRate);
    topR.Set(style.masterLowpassHz, 0.6, kRate);
  }
  OnePole lowL, lowR, midL, midR;
  lowL.SetLowpass(120.0, kRate);
  lowR.SetLowpass(120.0, kRate);
  midL.SetLowpass(2500.0, kRate);
  midR.SetLowpass(2500.0, kRate);
  auto& l = bus.left();
  auto& r = bus.right();
  for (size_t i = 0; i < l.size(); ++i) {
    // An offset would count towards the RMS and push the saturation off centre, so it is removed
    // first.
    float a = dcL.High(l[i]);
    float b = dcR.High(r[i]);
    if (style.tilt) {
      // About -2.5 dB under 120 Hz and +3 dB over 2.5 kHz.
      const float lowA = lowL.Low(a), lowB = lowR.Low(b);
      const float highA = a - midL.Low(a), highB = b - midR.Low(b);
      a += 0.4f * highA - 0.25f * lowA;
      b += 0.4f * highB - 0.25f * lowB;
    }
    if (top) {
      a = topL.Low(a);
      b = topR.Low(b);
    }
    l[i] = a;
    r[i] = b;
  }
}

// Tape-like saturation at the final level: unity for quiet sounds, rounded peaks.
void Saturate(StereoBus& bus, float amount) {
  if (amount <= 0.0f) return;
  // Dividing by drive undoes the gain for small values, while peaks stay below 1 / drive: amount
  // 0.5 gives drive 2, and 0.8 comes out at about 0.46.
  const float drive = 1.0f + 2.0f * amount;
  for (auto* side : {&bus.left(), &bus.right()}) {
    for (float& v : *side) v = std::tanh(v * drive) / drive;
  }
}

float Rms(const StereoBus& bus, int64_t frames) {
  double sum = 0.0;
  const int64_t n = std::min(frames, bus.frames());
  for (int64_t i = 0; i < n; ++i) {
    const auto k = static_cast<size_t>(i);
    sum += bus.left()[k] * bus.left()[k] + bus.right()[k] * bus.right()[k];
  }
  // The sum holds both channels, hence 2n; with no frames the result is 0 and not a division by
  // zero.
  return n > 0 ? static_cast<float>(std::sqrt(sum / (2.0 * static_cast<double>(n)))) : 0.0f;
}

}  // namespace

RenderedSong SongRenderer::Render(const tovo::DemoSong& song, double secondsScale) {
  using tovo::DemoSongs;
  const StyleRecipe& style = StyleBook::For(song.style);
  const int bars = DemoSongs::Bars(song, secondsScale);
  const int64_t frames = DemoSongs::TotalFrames(song, secondsScale);
  const int64_t musicFrames = DemoSongs::BeatFrame(song, DemoSongs::BeatCount(song, secondsScale));
  const Score score = Composer(song, style, bars).Compose();

  StereoBus master(frames);  // drums and the parts that do not pump
  StereoBus music(frames);
  StereoBus reverbSend(frames);
  StereoBus delaySend(frames);

  DrumKit kit(style.drums, kRate, song.seed ^ 0xD2u);
  for (const DrumHit& hit : score.drums) kit.Render(hit, master, &reverbSend);
  // Has to run before the instruments play: master holds only drums here, and the parts that do
  // not pump would be scaled too. What the drums put into reverbSend is not scaled.
  if (style.drumGain != 1.0f) {
    for (float& v : master.left()) v *= style.drumGain;
    for (float& v : master.right()) v *= style.drumGain;
  }

  uint64_t salt = 1;
  for (const ScorePart& part : score.parts) {
    // The seed depends on a part's place in the score, so inserting or reordering parts changes
    // the seeds of those that follow.
    Instrument instrument(part.patch, kRate, song.seed * 0x9E37u + salt++);
    NoteTargets targets;
    targets.dry = part.ducked ? &music : &master;
    targets.reverb = &reverbSend;
    targets.delay = &delaySend;
    targets.gain = part.gain;
    targets.pan = part.pan;
    targets.reverbSend = part.reverbSend;
    targets.delaySend = part.delaySend;
    for (const Note& note : part.notes) instrument.Render(note, targets);
  }

  const Sidechain duck(style.sidechainDepth, style.sidechainBeats * DemoSongs::BeatSeconds(song),
                       kRate);
  duck.Process(music, score.kickTimes);
  // Ducking the send changes what goes into the echoes, but the repeats themselves do not dip. The
  // reverb send, which also carries the drums, is left alone.
  duck.Process(delaySend, score.kickTimes);
  master.Mix(music, 1.0f);
  // A fresh reverb for each call starts with empty lines, so no tail carries over from another
  // song.
  Reverb(style.reverb, kRate).Process(reverbSend, master, style.reverbWet);
  PingPongDelay(style.delayBeats * DemoSongs::BeatSeconds(song), style.delayFeedback, 4500.0f,
                kRate)
      .Process(delaySend, master, style.delayWet);
  if (style.vinyl) AddVinyl(master, song.seed ^ 0x7A11u);
  Master(master, style);

  RenderedSong out;
  const float rms = Rms(master, musicFrames);
  // Near silence keeps a gain of 1, where dividing would blow up the noise. Otherwise a target of
  // 0.2 over a measured 0.1 gives a gain of 2.
  const float gain = rms > 1e-6f ? style.targetRms / rms : 1.0f;
  for (float& v : master.left()) v *= gain;
  for (float& v : master.right()) v *= gain;
  Saturate(master, style.masterDrive);
  // Runs after the gain and the saturation so that it sees the final peaks; the fade that follows
  // only lowers them.
  out.limiterGain = Limiter(kCeiling, 0.003, 0.08, kRate).Process(master);

  // The ring-out fades to silence so the file never ends on a cut.
  const int64_t fade = std::min<int64_t>(frames, std::llround(0.5 * kRate));
  for (int64_t i = 0; i < fade; ++i) {
    // Counts back from the end: i = 0 mutes the last frame, and the gain nears 1 where the fade
    // begins. A song shorter than the fade is faded over its whole length.
    const auto k = static_cast<size_t>(frames - 1 - i);
    const float g = static_cast<float>(i) / static_cast<float>(fade);
    master.left()[k] *= g;
    master.right()[k] *= g;
  }

  out.frames = frames;
  out.samples.resize(static_cast<size_t>(frames) * 2);
  float peak = 0.0f;
  for (int64_t i = 0; i < frames; ++i) {
    const auto k = static_cast<size_t>(i);
    // Left and right alternate, so frame 3 fills samples 6 and 7.
    out.samples[2 * k] = master.left()[k];
    out.samples[2 * k + 1] = master.right()[k];
    peak = std::max({peak, std::fabs(master.left()[k]), std::fabs(master.right()[k])});
  }
  out.peak = peak;
  // Measured again because saturation and limiting can move the level away from the target.
  out.rms = Rms(master, musicFrames);
  return out;
}

}  // namespace songgen
