#include "analysis/BeatTracker.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "analysis/LearnedBeats.h"
#include "analysis/BeatDecoder.h"
#include "analysis/MonoMix.h"
#include "analysis/MonoMixStream.h"
#include "analysis/OnsetEnvelope.h"
#include "analysis/TempoPrior.h"
#include "platform/audio/AudioStreamDecoder.h"

namespace tovo {

namespace {

constexpr int kPulseSlack = 2;         // frames of drift allowed in the pulse measure
constexpr double kClearPulse = 0.4;    // autocorrelation at the beat of a plainly steady song
// Onset strength, as a share of the level that neither favours nor refuses a beat, that
// counts as a sound on the beat; and below which a beat at either end of the song is
// only the ring-out (or the silence before the first note).
constexpr double kOnBeatShare = 1.2;
constexpr double kRingOutShare = 0.8;
// A soft song: half its typical beat onset, when that is below the decoder's usual level,
// is the level its beats are searched with again.
constexpr double kSoftShare = 0.5;
constexpr double kSoftestOnset = 0.08;
constexpr int kAlignFrames = 3;        // how far a beat moves to the onset it sits on
// A song whose bass falls on nearly every other beat found (four in five at least this
// strong), and hardly ever on the ones between (at most this share of that level), is a
// song of half that tempo whose off-beats were taken for beats; unless the half tempo
// would be slower than any song is played.
constexpr int kBassNear = 2;
constexpr double kBassOnBeat = 0.6;
constexpr double kBassBetween = 0.3;
constexpr double kSlowestHalf = TempoPrior::kMinBpm;
constexpr size_t kHalvingBeats = 16;  // fewest beats the bass is judged on
// Where the bass and the whole band put the beats half a beat apart (a bass line pushed
// off the beat, a kick on the "and"), the band's beats are the song's: unless the bass
// is all but gone from them, the off-beat style, where the bass marks the beat and
// everything else the "and". Beats agree within this share of a beat; the two lists are
// apart when at most kApartShare of the band's beats agree with the bass's, at a tempo
// within kSameTempo; the bass is gone when it keeps less than kBassKept of its strength.
constexpr double kAgreeShare = 0.15;
constexpr double kApartShare = 0.3;
constexpr double kSameTempo = 0.1;
constexpr double kBassKept = 1.0 / 3.0;
// Where the band hears twice the bass's tempo, and the bass plays on beats 1 and 5 of
// every eight of the band's beats (each at least kBarAlike of the other) and on none of
// the others (at most kBassAbsent of that), the bass marks bars of four of the band's
// beats, as in a song without drums whose bass plays once a bar: at the bass's tempo
// those bars would have two beats. A bass on one beat in eight of the band's is a bar
// of four of the bass's beats, and keeps the bass's tempo.
constexpr double kBarAlike = 0.5;
constexpr double kBassAbsent = 0.15;
constexpr size_t kBarBeats = 2 * kHalvingBeats;  // fewest band beats the bars are judged on

int Threads() {
  const int wanted = BeatTracker::threadCount.load();
  if (wanted > 0) return wanted;
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The strongest value of `band` within `reach` frames of `at`.
float Strongest(std::span<const float> band, int at, int reach) {
  const int frames = static_cast<int>(band.size());
  float near = 0.0f;
  for (int t = std::max(0, at - reach); t <= std::min(frames - 1, at + reach); ++t) near = std::max(near, band[t]);
  return near;
}

// The strongest onset within a few frames of a beat.
float OnsetNear(std::span<const float> strength, int beat) { return Strongest(strength, beat, kAlignFrames); }

// The middle value (the upper one of an even count).
template <typename T>
T Median(std::vector<T> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// The intervals between neighbouring beats.
template <typename T>
std::vector<T> Gaps(const std::vector<T>& beats) {
  std::vector<T> gaps;
  for (size_t i = 1; i < beats.size(); ++i) gaps.push_back(beats[i] - beats[i - 1]);
  return gaps;
}

// The bass beats of a song found at twice its tempo: every other beat, from the first
// or the second; empty when the beats are the song's own.
std::vector<int> BassBeats(const OnsetEnvelope& env, const std::vector<int>& beats) {
  if (beats.size() < kHalvingBeats || env.bass.size() != env.strength.size()) return {};
  std::vector<float> level[2];
  for (size_t i = 0; i < beats.size(); ++i) level[i % 2].push_back(Strongest(env.bass, beats[i], kBassNear));
  double mean[2];
  for (int p = 0; p < 2; ++p) {
    double sum = 0.0;
    for (float v : level[p]) sum += v;
    mean[p] = sum / level[p].size();
  }
  const int strong = mean[1] > mean[0] ? 1 : 0;
  std::vector<float>& on = level[strong];
  const size_t fifth = on.size() / 5;
  std::nth_element(on.begin(), on.begin() + fifth, on.end());
  const double halfBpm = 60.0 * env.frameRate / (2.0 * Median(Gaps(beats)));
  if (on[fifth] < kBassOnBeat || mean[1 - strong] > kBassBetween * mean[strong] || halfBpm < kSlowestHalf) {
    return {};
  }
  std::vector<int> half;
  for (size_t i = strong; i < beats.size(); i += 2) half.push_back(beats[i]);
  return half;
}

// How clear and steady the pulse is: the autocorrelation of the onset strength at the
// beat interval (near 0 for onsets at random times, near 1 for a click track), times the
// share of the beats that fall on an onset and the share of the song they cover.
double Confidence(std::span<const float> strength, const std::vector<int>& beats, float onBeat) {
  if (beats.size() < 4) return 0.0;
  const int frames = static_cast<int>(strength.size());
  const int interval = Median(Gaps(beats));

  const int from = beats.front(), to = std::min(frames, beats.back() + 1);
  double mean = 0.0;
  for (int t = from; t < to; ++t) mean += strength[t];
  mean /= std::max(1, to - from);
  auto correlation = [&](int lag) {
    double sum = 0.0;
    for (int t = from + lag; t < to; ++t) sum += (strength[t] - mean) * (strength[t - lag] - mean);
    return sum / std::max(1, to - from - lag);
  };
  const double zero = correlation(0);
  if (zero <= 0.0) return 0.0;
  double pulse = 0.0;
  for (int d = -kPulseSlack; d <= kPulseSlack; ++d) pulse = std::max(pulse, correlation(interval + d) / zero);

  int onOnset = 0;
  for (int t : beats) {
    if (OnsetNear(strength, t) >= onBeat) ++onOnset;
  }
  const double share = static_cast<double>(onOnset) / beats.size();
  const double span = static_cast<double>(beats.back() - beats.front()) / frames;
  return std::clamp(std::min(1.0, pulse / kClearPulse) * share * std::min(1.0, 1.25 * span), 0.0, 1.0);
}

// A beat's time: the peak of the onset it sits on, between frames, when there is one
// within a few frames; the decoded frame otherwise. The decoder's intervals are whole
// frames, so on its own it would run up to a frame or two off a steady song.
double BeatTime(const OnsetEnvelope& env, std::span<const float> strength, int beat, float onBeat) {
  const int frames = static_cast<int>(strength.size());
  int peak = beat;
  for (int t = std::max(0, beat - kAlignFrames); t <= std::min(frames - 1, beat + kAlignFrames); ++t) {
    if (strength[t] > strength[peak]) peak = t;
  }
  double at = beat;
  if (strength[peak] >= onBeat) {
    at = peak;
    if (peak > 0 && peak + 1 < frames) {
      const double a = strength[peak - 1], b = strength[peak], c = strength[peak + 1];
      const double bend = a - 2.0 * b + c;
      if (bend < 0.0) at += std::clamp(0.5 * (a - c) / bend, -0.5, 0.5);
    }
  }
  return (at - env.riseDelay) / env.frameRate;
}

// The beats found over one onset strength, and the onset level they were searched with.
struct Search {
  std::span<const float> strength;
  std::vector<int> beats;
  double weak = BeatDecoder::kWeakOnset;
  int minInterval = 0;
};

void Find(const OnsetEnvelope& env, Search& search) {
  const TempoPrior prior = TempoPrior::Estimate(search.strength, env.frameRate);
  search.minInterval = prior.minInterval;
  std::vector<int> beats = BeatDecoder::Decode(search.strength, prior);
  // A song of soft attacks only (no drums) has many beats below the usual onset level:
  // the search would doubt them, and the last bars would be cut as ring-out. Such a
  // song is searched again with a level taken from its own beats.
  if (beats.size() > 8) {
    std::vector<float> onsets;
    onsets.reserve(beats.size());
    for (int t : beats) onsets.push_back(OnsetNear(search.strength, t));
    const double soft = std::max(kSoftestOnset, kSoftShare * Median(std::move(onsets)));
    if (soft < search.weak) {
      search.weak = soft;
      beats = BeatDecoder::Decode(search.strength, prior, search.weak);
    }
  }
  // Kicks and bass notes on one beat in two, and only hi-hats or chords between: a slow
  // song whose off-beats were taken for beats.
  if (std::vector<int> half = BassBeats(env, beats); !half.empty()) beats = std::move(half);
  search.beats = std::move(beats);
}

// The mean bass onset at the beats.
double BassAt(const OnsetEnvelope& env, const std::vector<int>& beats) {
  double sum = 0.0;
  for (int t : beats) sum += Strongest(env.bass, t, kBassNear);
  return sum / beats.size();
}

// Whether the band's beats, not the bass's, are the song's (see kAgreeShare).
bool BandLeads(const OnsetEnvelope& env, const std::vector<int>& bass, const std::vector<int>& band) {
  if (bass.size() < kHalvingBeats || band.size() < kHalvingBeats) return false;
  const int bassGap = Median(Gaps(bass)), bandGap = Median(Gaps(band));
  if (std::abs(bandGap - bassGap) > kSameTempo * bassGap) return false;
  const double reach = kAgreeShare * bassGap;
  size_t agree = 0;
  for (int t : band) {
    const auto next = std::lower_bound(bass.begin(), bass.end(), t);
    const bool after = next != bass.end() && *next - t <= reach;
    const bool before = next != bass.begin() && t - *(next - 1) <= reach;
    if (after || before) ++agree;
  }
  if (agree > kApartShare * band.size()) return false;
  return BassAt(env, band) >= kBassKept * BassAt(env, bass);
}

// Whether the band's beats, at twice the bass's tempo, are the song's (see kBarAlike).
bool BassMarksBarsOfFour(const OnsetEnvelope& env, const std::vector<int>& bass, const std::vector<int>& band) {
  if (bass.size() < kHalvingBeats || band.size() < kBarBeats) return false;
  const int bassGap = Median(Gaps(bass)), bandGap = Median(Gaps(band));
  if (std::abs(2 * bandGap - bassGap) > kSameTempo * bassGap) return false;
  double level[8] = {};
  int count[8] = {};
  for (size_t i = 0; i < band.size(); ++i) {
    level[i % 8] += Strongest(env.bass, band[i], kBassNear);
    ++count[i % 8];
  }
  for (int k = 0; k < 8; ++k) level[k] /= count[k];
  int first = 0;
  for (int k = 1; k < 4; ++k) {
    if (level[k] + level[k + 4] > level[first] + level[first + 4]) first = k;
  }
  const double bar = std::max(level[first], level[first + 4]);
  if (bar < kBassOnBeat || std::min(level[first], level[first + 4]) < kBarAlike * bar) return false;
  for (int k = 0; k < 8; ++k) {
    if (k % 4 != first && level[k] > kBassAbsent * bar) return false;
  }
  return true;
}

}  // namespace

std::atomic<int> BeatTracker::threadCount{0};
std::atomic<bool> BeatTracker::learned{true};

namespace {
// The beats an onset envelope holds.
BeatTrack TrackEnvelope(const OnsetEnvelope& env);

// The onsets overrule a network that hears no pulse only when they are this sure of
// theirs: pads swelling in at random times can give the onsets a pulse of their own just
// above the least the game plays on.
constexpr double kClearOnsets = 2.0 * BeatTracker::kMinConfidence;

// The learned beats, unless the network hears no pulse where the onsets plainly find one
// (or the game has no usable network): then the onsets' beats.
BeatTrack LearnedOrOnsets(std::span<const float> mono, int frequency) {
  const std::optional<BeatTrack> found = LearnedBeats::Track(mono, frequency, Threads());
  if (found && found->confidence >= BeatTracker::kMinConfidence) return *found;
  BeatTrack onsets = TrackEnvelope(OnsetEnvelope::Compute(mono, frequency, Threads()));
  if (!found || onsets.confidence >= kClearOnsets) return onsets;
  return *found;
}
}  // namespace

BeatTrack BeatTracker::Track(const engine::AudioClip& clip) {
  return Track(clip.data(), clip.channels(), clip.frequency());
}

BeatTrack BeatTracker::Track(std::span<const float> interleaved, int channels, int frequency) {
  if (channels < 1 || frequency < 1000) return {};
  const MonoMix mono = MonoMix::Mix(interleaved, channels, frequency);
  if (learned) return LearnedOrOnsets(mono.samples, mono.frequency);
  return TrackEnvelope(OnsetEnvelope::Compute(mono.samples, mono.frequency, Threads()));
}

BeatTrack BeatTracker::Track(engine::AudioStreamDecoder& decoder) {
  const int channels = decoder.channels();
  if (channels < 1 || decoder.frequency() < 1000) return {};
  MonoMixStream mixer(channels, decoder.frequency());
  const int64_t expected = decoder.frames() * mixer.frequency() / decoder.frequency() + 1;
  if (learned) {
    // The learned activation reads the whole mix at once: the song is mixed down in full
    // first (about 5 MB a minute at 22 kHz).
    std::vector<float> whole;
    whole.reserve(static_cast<size_t>(std::max<int64_t>(expected, 0)));
    std::vector<float> chunk(static_cast<size_t>(16384) * channels);
    for (int64_t got; (got = decoder.Read(chunk.data(), 16384)) > 0;) {
      mixer.Feed(std::span<const float>(chunk.data(), static_cast<size_t>(got) * channels), whole);
    }
    return LearnedOrOnsets(whole, mixer.frequency());
  }
  OnsetEnvelope::Builder builder(mixer.frequency(), Threads(), expected);
  constexpr int64_t kChunkFrames = 16384;
  std::vector<float> mono;
  mono.reserve(static_cast<size_t>(kChunkFrames));
  auto take = [&](const float* chunk, int64_t got) {
    mono.clear();
    mixer.Feed(std::span<const float>(chunk, static_cast<size_t>(got) * channels), mono);
    builder.Feed(mono);
  };

  // The song is decoded on a thread of its own a few chunks ahead of the spectra, in order,
  // so the envelope is the same whichever runs quicker.
  constexpr size_t kAhead = 4;
  struct Slot {
    std::vector<float> samples;
    int64_t frames = 0;
  };
  std::vector<Slot> slots(kAhead + 1);
  for (Slot& slot : slots) slot.samples.resize(static_cast<size_t>(kChunkFrames) * channels);
  std::mutex mutex;
  std::condition_variable changed;
  size_t decoded = 0, used = 0;  // chunks written and chunks taken, counted from the start
  bool ended = false, stop = false;
  auto decode = [&] {
    for (;;) {
      std::unique_lock lock(mutex);
      changed.wait(lock, [&] { return stop || decoded - used < kAhead; });
      if (stop) return;
      Slot& slot = slots[decoded % slots.size()];
      lock.unlock();
      slot.frames = decoder.Read(slot.samples.data(), kChunkFrames);
      lock.lock();
      if (slot.frames <= 0) ended = true;
      else ++decoded;
      changed.notify_all();
      if (ended) return;
    }
  };
  std::thread reader;
  if (Threads() > 1) {
    try {
      reader = std::thread(decode);
    } catch (const std::system_error&) {
      // No thread to be had: decoded here, chunk by chunk.
    }
  }
  if (!reader.joinable()) {
    std::vector<float>& chunk = slots[0].samples;
    for (int64_t got; (got = decoder.Read(chunk.data(), kChunkFrames)) > 0;) take(chunk.data(), got);
    return TrackEnvelope(builder.Finish());
  }
  for (;;) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return decoded > used || ended; });
    if (decoded == used) break;
    const Slot& slot = slots[used % slots.size()];
    lock.unlock();
    take(slot.samples.data(), slot.frames);
    lock.lock();
    ++used;
    changed.notify_all();
  }
  {
    std::lock_guard lock(mutex);
    stop = true;
  }
  changed.notify_all();
  reader.join();
  return TrackEnvelope(builder.Finish());
}

std::optional<BeatTrack> BeatTracker::TrackFile(const std::filesystem::path& path, std::string& why) {
  engine::DecodeStatus status = engine::DecodeStatus::Ok;
  std::unique_ptr<engine::AudioStreamDecoder> decoder = engine::AudioStreamDecoder::Open(path, status, why);
  if (!decoder) return std::nullopt;
  return Track(*decoder);
}

namespace {

BeatTrack TrackEnvelope(const OnsetEnvelope& env) {
  BeatTrack track;
  if (env.lastSound < env.firstSound) return track;
  // The beats as the bass and the rest of the band mark them together, and as the whole
  // band marks them, the bass adding to a beat but no longer needed for one: the two
  // searches run side by side.
  std::vector<float> band = env.strength;
  for (size_t t = 0; t < env.full.size() && t < band.size(); ++t) band[t] = std::max(band[t], env.full[t]);
  Search bassLed{.strength = env.strength}, bandLed{.strength = band};
  if (Threads() > 1) {
    std::thread side([&] { Find(env, bandLed); });
    Find(env, bassLed);
    side.join();
  } else {
    Find(env, bassLed);
    Find(env, bandLed);
  }
  const bool bandLeads =
      BandLeads(env, bassLed.beats, bandLed.beats) || BassMarksBarsOfFour(env, bassLed.beats, bandLed.beats);
  Search& found = bandLeads ? bandLed : bassLed;
  std::vector<int>& beats = found.beats;
  const std::span<const float> strength = found.strength;
  const float onBeat = static_cast<float>(kOnBeatShare * found.weak);
  const float ringOut = static_cast<float>(kRingOutShare * found.weak);

  // No beats in the silence before and after the music.
  const int margin = found.minInterval / 2;
  std::erase_if(beats, [&](int t) { return t < env.firstSound - margin || t > env.lastSound + margin; });
  // Nor on the ring-out after the last note, or before the first.
  while (beats.size() > 2 && OnsetNear(strength, beats.back()) < ringOut) beats.pop_back();
  while (beats.size() > 2 && OnsetNear(strength, beats.front()) < ringOut) beats.erase(beats.begin());
  if (beats.size() < 2) return track;

  track.confidence = Confidence(strength, beats, onBeat);
  for (int t : beats) {
    const double at = BeatTime(env, strength, t, onBeat);
    if (at >= 0.0 && (track.beats.empty() || at > track.beats.back())) track.beats.push_back(at);
  }
  if (track.beats.size() > 1) track.bpm = 60.0 / Median(Gaps(track.beats));
  return track;
}

}  // namespace

}  // namespace tovo
