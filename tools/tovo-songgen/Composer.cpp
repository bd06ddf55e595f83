/*
 * Turns a song's form, chord progression and style patterns into timed drum hits and notes.
 * Compose runs the writers one after another: drums go into the score's drum list, and the other
 * enabled instruments each get a part, lead getting two. Each writer walks the bars, asks the form
 * where the bar stands, takes a level or multiplier from that place, and lays the style's
 * sixteenth pattern over it. StepTime is the shared clock, so swing lands alike in every
 * instrument. WriteEnding must follow the other writers because it looks up finished parts by
 * name, and the drum sort comes last.
 */
#include "Composer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "SongRandom.h"
#include "data/DemoSongs.h"

namespace songgen {
namespace {

constexpr int kSteps = 16;

// Rests, held steps and unknown letters give 0, which callers read as no hit.
float StepVelocity(char c) {
  switch (c) {
    case 'X':
      return 1.0f;
    case 'x':
      return 0.7f;
    case 'g':
      return 0.4f;
    default:
      return 0.0f;
  }
}

// Steps past the end of a short pattern are silent, so a style may leave a drum's pattern empty.
float PatternVelocity(const StepPattern& pattern, int step) {
  return step < static_cast<int>(pattern.size()) ? StepVelocity(pattern[static_cast<size_t>(step)])
                                                 : 0.0f;
}

// A letter of a pitched pattern with the steps it holds.
struct PatternNote {
  int step;
  int length;
  char symbol;
};

// Reads at most one bar. For example "x--.x" gives {0, 3, 'x'} and {4, 1, 'x'}: dashes lengthen
// the letter before them, and the outer loop then passes over those same dashes. A dash that
// follows a rest holds nothing and counts as a rest.
std::vector<PatternNote> ReadPattern(const StepPattern& pattern) {
  std::vector<PatternNote> notes;
  const int n = std::min(static_cast<int>(pattern.size()), kSteps);
  for (int s = 0; s < n; ++s) {
    const char c = pattern[static_cast<size_t>(s)];
    if (c == '.' || c == '-' || c == ' ') continue;
    int length = 1;
    while (s + length < n && pattern[static_cast<size_t>(s + length)] == '-') ++length;
    notes.push_back({s, length, c});
  }
  return notes;
}

ScorePart MakePart(const char* name, const PartStyle& style) {
  ScorePart part;
  part.name = name;
  part.patch = style.patch;
  part.gain = style.gain;
  part.pan = style.pan;
  part.reverbSend = style.reverbSend;
  part.delaySend = style.delaySend;
  part.ducked = style.ducked;
  return part;
}

// Within a drop, bars 0 to 15 carry the lead, 16 to 23 rest, 24 to 39 carry it again. ArpLevel
// asks the same question, so the arpeggio's louder bars and the lead's rests must stay tied to
// this one rule.
bool LeadPlays(const BarPlace& place) {
  if (place.section == Section::Breakdown) return true;
  // Long drops give the hook a rest every third phrase and let the arpeggio lead.
  return place.section == Section::Drop && (place.index / 8) % 3 != 2;
}

// Integer halving puts the middle bar of an odd section in the late half: with 5 bars, index 2 is
// already late. A one-bar section is late from its start.
bool Late(const BarPlace& place) { return place.index >= place.length / 2; }

}  // namespace

// The song and the style are kept as references, so both must outlive the composer. At least one
// bar is written even when bars is zero or negative.
Composer::Composer(const tovo::DemoSong& song, const StyleRecipe& style, int bars)
    : song_(song), style_(style), harmony_(style.tonic, style.mode), form_(bars),
      bars_(std::max(bars, 1)) {}

double Composer::BeatSeconds() const { return tovo::DemoSongs::BeatSeconds(song_); }

// Bars have four beats of four steps: at 120 bpm, bar 2, step 6 is beat 9.5, or 4.75 s. Only whole
// odd steps swing, delayed by the style's fraction of a sixteenth. Even steps, and so the beats
// themselves, never move, and neither do fractional steps.
double Composer::StepTime(int bar, double step) const {
  const double beat = 4.0 * bar + step / 4.0;
  double t = beat * 60.0 / song_.bpm;
  const auto whole = static_cast<int>(step);
  if (whole == step && whole % 2 == 1) t += style_.swing * BeatSeconds() / 4.0;
  return t;
}

// The bar is counted from the start of its section, so each section begins the progression afresh.
// With two bars per chord and four chords, index 5 gives 5 / 2 = 2, the third chord, and index 8
// wraps to the first. The progression must hold at least one chord, because its size is the
// divisor.
const ChordStep& Composer::ChordAt(int bar) const {
  const int per = std::max(style_.barsPerChord, 1);
  const auto n = static_cast<int>(style_.progression.size());
  return style_.progression[static_cast<size_t>((form_.At(bar).index / per) % n)];
}

// After the last bar comes the first chord of the progression, the same one WriteEnding plays, so
// an approach note in the final bar leads to the closing root.
const ChordStep& Composer::NextChordAt(int bar) const {
  return bar + 1 < bars_ ? ChordAt(bar + 1) : style_.progression.front();
}

// Linear in the form's progress: from 0.5 to 1.2, halfway gives 0.85.
float Composer::Sweep(const BarPlace& place, double beat, float from, float to) {
  return from + (to - from) * static_cast<float>(place.Progress(beat));
}

// The bass enters halfway through the intro and leaves halfway through the outro. WriteBass skips
// a bar whose level is 0.
float Composer::BassLevel(const BarPlace& place) const {
  switch (place.section) {
    case Section::Intro:
      return Late(place) ? 0.8f : 0.0f;
    case Section::Build:
    case Section::Drop:
      return 1.0f;
    case Section::Breakdown:
      return 0.0f;
    case Section::Outro:
      return Late(place) ? 0.0f : 1.0f;
  }
  return 0.0f;
}

float Composer::PadLevel(const BarPlace& place) const {
  switch (place.section) {
    case Section::Intro:
    case Section::Breakdown:
    case Section::Outro:
      return 1.0f;
    case Section::Build:
      return 0.8f;
    case Section::Drop:
      return 0.6f;
  }
  return 0.0f;
}

// A style with chords throughout is answered by the first switch and never goes silent. Otherwise
// chords wait for the build, except that power chords already come in during the late intro.
float Composer::ChordLevel(const BarPlace& place) const {
  if (style_.chordsThroughout) {
    switch (place.section) {
      case Section::Intro:
        return 0.8f;
      case Section::Build:
      case Section::Drop:
        return 1.0f;
      case Section::Breakdown:
        return 0.7f;
      case Section::Outro:
        return Late(place) ? 0.6f : 0.8f;
    }
  }
  switch (place.section) {
    case Section::Intro:
      return style_.chords.powerChords && Late(place) ? 0.7f : 0.0f;
    case Section::Build:
      return 0.8f;
    case Section::Drop:
      return 1.0f;
    case Section::Breakdown:
      return 0.0f;
    case Section::Outro:
      return Late(place) ? 0.0f : 0.8f;
  }
  return 0.0f;
}

// In a drop the arpeggio steps back to 0.7 under the lead and returns to full level in the phrases
// where the lead rests.
float Composer::ArpLevel(const BarPlace& place) const {
  switch (place.section) {
    case Section::Intro:
      return place.index >= 2 ? 0.7f : 0.0f;
    case Section::Build:
      return 1.0f;
    case Section::Drop:
      return LeadPlays(place) ? 0.7f : 1.0f;
    case Section::Breakdown:
      return Late(place) ? 0.6f : 0.0f;
    case Section::Outro:
      return Late(place) ? 0.0f : 0.7f;
  }
  return 0.0f;
}

void Composer::WriteDrums(Score& score) const {
  const StyleRecipe& s = style_;
  const double beat = BeatSeconds();
  for (int bar = 0; bar < bars_; ++bar) {
    const BarPlace& place = form_.At(bar);
    // Multipliers on the pattern's velocities for this bar. The kick's is never 0, so a zero kick
    // velocity further down means that the pattern itself has no kick there.
    float kick = 1.0f, back = 1.0f, hats = 1.0f, open = 1.0f, shaker = 1.0f;
    switch (place.section) {
      case Section::Intro:
        kick = Late(place) ? 1.0f : 0.85f;
        back = s.fourOnFloor ? (Late(place) ? 0.7f : 0.0f) : 0.8f;
        hats = Late(place) ? 0.8f : 0.5f;
        open = 0.0f;
        shaker = 0.7f;
        break;
      case Section::Build:
        open = Late(place) ? 1.0f : 0.0f;
        break;
      case Section::Drop:
        break;
      case Section::Breakdown:
        kick = 0.55f;
        back = 0.0f;
        hats = 0.0f;
        open = 0.0f;
        shaker = Late(place) ? 0.5f : 0.0f;
        break;
      case Section::Outro:
        kick = Late(place) ? 0.9f : 1.0f;
        back = Late(place) ? (s.fourOnFloor ? 0.0f : 0.6f) : 1.0f;
        hats = Late(place) ? 0.4f : 0.8f;
        open = Late(place) ? 0.0f : 0.7f;
        shaker = 0.6f;
        break;
    }

    // Steps of this bar on which a clear kick, snare, clap or rim sounds. It is filled by hit and
    // read at the end of the bar to find beats that are still empty.
    std::array<bool, kSteps> marked{};
    auto hit = [&](double step, DrumKind kind, float velocity, float pan = 0.0f,
                   double length = 0.0) {
      // Nothing is added for a silent hit, so a caller that edits score.drums.back() afterwards
      // must pass a velocity above 0.
      if (velocity <= 0.0f) return;
      score.drums.push_back({StepTime(bar, step), kind, velocity, pan, length, 0.0f});
      const bool strong = kind == DrumKind::Kick || kind == DrumKind::Snare ||
                          kind == DrumKind::Clap || kind == DrumKind::Rim;
      const auto whole = static_cast<int>(step);
      // Ghost notes scaled below 0.3 do not count as carrying a beat, nor do hats, shakers and
      // toms. The step must be under 16, since it indexes the bar.
      if (strong && whole == step && velocity >= 0.3f) marked[static_cast<size_t>(whole)] = true;
    };

    for (int step = 0; step < kSteps; ++step) {
      float kickVelocity = PatternVelocity(s.kick, step) * kick;
      // Under a backbeat snare a soft kick, so every beat has weight as well as snap.
      if (!s.fourOnFloor && kickVelocity == 0.0f && PatternVelocity(s.snare, step) >= 1.0f) {
        kickVelocity = 0.6f * kick;
      }
      hit(step, DrumKind::Kick, kickVelocity);
      hit(step, DrumKind::Snare, PatternVelocity(s.snare, step) * back, 0.05f);
      hit(step, DrumKind::Clap, PatternVelocity(s.clap, step) * back, -0.05f);
      hit(step, DrumKind::ClosedHat, PatternVelocity(s.closedHat, step) * hats, 0.2f);
      hit(step, DrumKind::OpenHat, PatternVelocity(s.openHat, step) * open, -0.15f);
      hit(step, DrumKind::Shaker, PatternVelocity(s.shaker, step) * shaker, -0.35f);
      // The breakdown multiplies the snare by 0, so a rim takes over its main strokes.
      if (place.section == Section::Breakdown && !s.fourOnFloor &&
          PatternVelocity(s.snare, step) >= 1.0f) {
        hit(step, DrumKind::Rim, 0.5f, 0.1f);
      }
    }

    if ((place.section == Section::Drop && place.index % 8 == 0) ||
        (place.section == Section::Breakdown && place.First())) {
      hit(0, DrumKind::Crash, place.section == Section::Drop ? 0.9f : 0.6f, 0.3f);
    }
    if (place.section == Section::Build) {
      if (s.rolls) {
        if (place.First()) {
          // The length is in seconds and covers the whole build, so the riser ends where the next
          // section starts.
          hit(0, DrumKind::Riser, 1.0f, 0.0f, place.length * 4 * beat);
        }
        if (place.Last()) {
          for (int step = 0; step < kSteps; ++step) {
            // Rises evenly from 0.35 on the first sixteenth to 1.0 on the last, on top of the
            // pattern's own snare.
            hit(step, DrumKind::Snare, 0.35f + 0.65f * step / (kSteps - 1), 0.05f);
          }
        } else if (place.index == place.length - 2 && place.length >= 8) {
          // In builds of eight bars or more, eighth notes prepare the roll, climbing from 0.3 to
          // about 0.56 at step 14.
          for (int step = 0; step < kSteps; step += 2) {
            hit(step, DrumKind::Snare, 0.3f + 0.3f * step / kSteps, 0.05f);
          }
        }
      } else if (place.Last() && !s.snare.empty()) {
        // A short fill hands over to the next section.
        hit(8, DrumKind::Tom, 0.7f, -0.3f, 0.0);
        // The hit helper takes no pitch, so it is set on the tom just added. The second tom is
        // lower, which makes the fill fall.
        score.drums.back().pitchHz = 140.0f;
        hit(10, DrumKind::Tom, 0.75f, 0.3f, 0.0);
        score.drums.back().pitchHz = 100.0f;
        for (int step = 12; step < kSteps; ++step) {
          hit(step, DrumKind::Snare, 0.4f + 0.15f * (step - 12), 0.05f);
        }
      }
    }

    // The player hops on every beat: make sure each one is heard.
    for (int b = 0; b < 4; ++b) {
      // This must come after all other hits of the bar, since they fill marked. The quietest kick
      // added is 0.6 * 0.8 = 0.48, which still passes the 0.45 limit for kickTimes in Compose.
      if (!marked[static_cast<size_t>(b * 4)]) hit(b * 4, DrumKind::Kick, std::max(kick, 0.6f) * 0.8f);
    }
  }
}

void Composer::WriteBass(ScorePart& part) const {
  const PartStyle& style = style_.bass;
  const double step = BeatSeconds() / 4.0;
  const std::vector<PatternNote> pattern = ReadPattern(style.pattern);
  for (int bar = 0; bar < bars_; ++bar) {
    const BarPlace& place = form_.At(bar);
    const float level = BassLevel(place);
    if (level <= 0.0f) continue;
    const ChordStep& chord = ChordAt(bar);
    // The other pitches of the bar are measured from this root, near the style's center, except
    // the approach note.
    const int root = harmony_.RootNear(chord, style.center);
    for (const PatternNote& pn : pattern) {
      const char symbol = static_cast<char>(std::toupper(static_cast<unsigned char>(pn.symbol)));
      int midi = root;
      // Letters pick the pitch in either case: O the octave, F the fifth, S a neighbouring scale
      // degree, A the approach note. Any other letter keeps the root. With root 36, 'f' plays 43
      // at 0.6 of the level, and 'F' plays it at full level.
      if (symbol == 'O') midi = root + 12;
      if (symbol == 'F') midi = root + 7;
      // In a seven-note scale, six degrees up is the same note name as one degree down; asking for
      // it near the root keeps it close by.
      if (symbol == 'S') midi = harmony_.RootNear({chord.degree + 6, 1, false}, root);
      // A semitone below the root of the next bar's chord, which pulls the line into that bar.
      if (symbol == 'A') midi = harmony_.RootNear(NextChordAt(bar), style.center) - 1;
      Note note;
      note.time = StepTime(bar, pn.step);
      // The last 8 percent of the held time is left empty, so repeated notes stay apart.
      note.length = pn.length * step * 0.92;
      note.midi = static_cast<float>(midi);
      note.velocity = level * (std::isupper(static_cast<unsigned char>(pn.symbol)) ? 1.0f : 0.6f);
      note.tone = place.section == Section::Build ? Sweep(place, pn.step / 4.0, 0.5f, 1.2f) : 1.0f;
      part.notes.push_back(note);
    }
  }
}

void Composer::WritePad(ScorePart& part) const {
  const int per = std::max(style_.barsPerChord, 1);
  for (int bar = 0; bar < bars_; ++bar) {
    const BarPlace& place = form_.At(bar);
    // One chord is held over all its bars, so the bars between chord changes add nothing.
    if (place.index % per != 0 && !place.First()) continue;
    const float level = PadLevel(place);
    float tone = 1.0f;
    // The tone is sampled once, at the chord's first beat, so the pad brightens in steps from
    // chord to chord and not within one.
    if (place.section == Section::Intro) tone = Sweep(place, 0.0, 0.35f, 1.0f);
    if (place.section == Section::Outro) tone = Sweep(place, 0.0, 1.0f, 0.4f);
    // Bars left until the chord changes, cut at the song's end: with four bars per chord and two
    // bars left in the song, the pad holds for two.
    const int span = std::min(per - place.index % per, bars_ - bar);
    for (int midi : harmony_.Voicing(ChordAt(bar), style_.pad.center)) {
      Note note;
      note.time = StepTime(bar, 0);
      // Stops 20 ms early, so the chord is over before the next begins.
      note.length = span * 4 * BeatSeconds() - 0.02;
      note.midi = static_cast<float>(midi);
      note.velocity = level;
      note.tone = tone;
      part.notes.push_back(note);
    }
  }
}

void Composer::WriteChords(ScorePart& part) const {
  const PartStyle& style = style_.chords;
  const double step = BeatSeconds() / 4.0;
  const std::vector<PatternNote> pattern = ReadPattern(style.pattern);
  const bool strum = style.patch.osc == Osc::Pluck || style.powerChords;
  for (int bar = 0; bar < bars_; ++bar) {
    const BarPlace& place = form_.At(bar);
    const float level = ChordLevel(place);
    if (level <= 0.0f) continue;
    const ChordStep& chord = ChordAt(bar);
    std::vector<int> voicing;
    if (style.powerChords) {
      // Root, fifth and octave span twelve semitones, so starting six below the center puts them
      // around it.
      const int root = harmony_.RootNear(chord, style.center - 6);
      voicing = {root, root + 7, root + 12};
    } else {
      voicing = harmony_.Voicing(chord, style.center);
    }
    // Guitars are palm-muted until the chorus opens them up.
    const bool muted =
        style.powerChords && place.section != Section::Drop && place.section != Section::Outro;
    for (const PatternNote& pn : pattern) {
      // Letters outside X, x and g have no velocity of their own and play at full accent.
      const float accent = StepVelocity(pn.symbol) > 0.0f ? StepVelocity(pn.symbol) : 1.0f;
      for (size_t i = 0; i < voicing.size(); ++i) {
        Note note;
        // A strummed chord starts its voices 5 ms apart in voicing order; a triad takes 10 ms.
        note.time = StepTime(bar, pn.step) + (strum ? 0.005 * static_cast<double>(i) : 0.0);
        // Muted notes last 0.7 of a step however long the pattern holds them.
        note.length = muted ? step * 0.7 : pn.length * step * 0.9;
        note.midi = static_cast<float>(voicing[i]);
        note.velocity = level * accent * (muted ? 0.85f : 1.0f);
        note.tone = muted ? 0.45f : 1.0f;
        part.notes.push_back(note);
      }
    }
  }
}

void Composer::WriteArp(ScorePart& part) const {
  const PartStyle& style = style_.arp;
  const double step = BeatSeconds() / 4.0;
  const std::vector<PatternNote> pattern = ReadPattern(style.pattern);
  const int per = std::max(style_.barsPerChord, 1);
  // Seeded from the song, so a random arpeggio comes out the same on each run.
  SongRandom random(song_.seed ^ 0xA4B1u);
  size_t counter = 0;
  for (int bar = 0; bar < bars_; ++bar) {
    const BarPlace& place = form_.At(bar);
    // The figure restarts with each chord. This stands before the level check so that silent bars
    // restart it too.
    if (place.index % per == 0) counter = 0;
    const float level = ArpLevel(place);
    if (level <= 0.0f) continue;
    std::vector<int> tones;
    for (int octave = 0; octave < std::max(style_.arpOctaves, 1); ++octave) {
      for (int midi : harmony_.Voicing(ChordAt(bar), style.center)) tones.push_back(midi + 12 * octave);
    }
    // Voicing has to return at least one note, because n is a divisor below.
    const size_t n = tones.size();
    for (const PatternNote& pn : pattern) {
      size_t index = counter % n;
      if (style_.arpOrder == ArpOrder::UpDown && n > 1) {
        // Up and back without repeating the ends: four tones give a cycle of 6 and the order 0 1 2
        // 3 2 1. A single tone would make the cycle 0, hence the test for n > 1.
        const size_t cycle = 2 * n - 2;
        const size_t at = counter % cycle;
        index = at < n ? at : cycle - at;
      } else if (style_.arpOrder == ArpOrder::Random) {
        index = static_cast<size_t>(random.Below(static_cast<int>(n)));
      }
      ++counter;
      float tone = 1.0f;
      if (place.section == Section::Intro) tone = Sweep(place, pn.step / 4.0, 0.25f, 0.8f);
      if (place.section == Section::Build) tone = Sweep(place, pn.step / 4.0, 0.5f, 1.2f);
      Note note;
      note.time = StepTime(bar, pn.step);
      note.length = pn.length * step * 0.8;
      note.midi = static_cast<float>(tones[index]);
      note.velocity = level * (pn.step % 4 == 0 ? 1.0f : 0.8f);
      note.tone = tone;
      part.notes.push_back(note);
    }
  }
}

void Composer::WriteLead(ScorePart& drop, ScorePart& breakdown) const {
  // One eight-bar phrase is composed and then reused throughout the song.
  const std::vector<MelodyNote> phrase = MelodyWriter(harmony_, style_, song_.seed).Phrase();
  const double beat = BeatSeconds();
  for (int bar = 0; bar < bars_; ++bar) {
    const BarPlace& place = form_.At(bar);
    if (!LeadPlays(place)) continue;
    // The breakdown's notes go to a part of their own, so they can use another patch and mix.
    ScorePart& part = place.section == Section::Breakdown ? breakdown : drop;
    const int phraseBar = place.index % 8;
    for (const MelodyNote& m : phrase) {
      // Picks the phrase's notes that start in this bar: beat 13.5 belongs to phrase bar 3 and
      // becomes step (13.5 - 12) * 4 = 6. A note may ring on past the bar line, as its length is
      // not cut.
      if (static_cast<int>(m.beat / 4.0) != phraseBar) continue;
      Note note;
      note.time = StepTime(bar, (m.beat - 4.0 * phraseBar) * 4.0);
      note.length = m.beats * beat;
      note.midi = static_cast<float>(m.midi);
      note.velocity = m.velocity * (place.section == Section::Breakdown ? 0.85f : 1.0f);
      part.notes.push_back(note);
    }
  }
}

void Composer::WriteEnding(Score& score) const {
  // The downbeat after the last bar: where the level's loop ends and the song rings out.
  const double end = StepTime(bars_, 0);
  score.drums.push_back({end, DrumKind::Kick, 1.0f, 0.0f, 0.0, 0.0f});
  score.drums.push_back({end, DrumKind::Crash, 0.8f, 0.3f, 0.0, 0.0f});
  const ChordStep& home = style_.progression.front();
  for (ScorePart& part : score.parts) {
    // The names must match those given in Compose, or the part ends without its closing notes.
    if (part.name == "pad") {
      for (int midi : harmony_.Voicing(home, style_.pad.center)) {
        part.notes.push_back({end, 1.2, static_cast<float>(midi), 0.9f, 0.0f, 0.8f, 0.0f});
      }
    } else if (part.name == "bass") {
      const int root = harmony_.RootNear(home, style_.bass.center);
      part.notes.push_back({end, 0.8, static_cast<float>(root), 0.9f, 0.0f, 1.0f, 0.0f});
    }
  }
}

Score Composer::Compose() const {
  Score score;
  WriteDrums(score);
  if (style_.bass.enabled) {
    score.parts.push_back(MakePart("bass", style_.bass));
    // The reference to the new part is used up before the next push_back, which may move the
    // parts.
    WriteBass(score.parts.back());
  }
  if (style_.pad.enabled) {
    score.parts.push_back(MakePart("pad", style_.pad));
    WritePad(score.parts.back());
  }
  if (style_.chords.enabled) {
    score.parts.push_back(MakePart("chords", style_.chords));
    WriteChords(score.parts.back());
  }
  if (style_.arp.enabled) {
    score.parts.push_back(MakePart("arp", style_.arp));
    WriteArp(score.parts.back());
  }
  if (style_.lead.enabled) {
    // WriteLead fills both parts at once, so they are built as locals: a reference to the first
    // would not survive adding the second to the vector.
    ScorePart drop = MakePart("lead", style_.lead);
    ScorePart breakdown = MakePart("lead-breakdown",
                                   style_.breakdownLead.enabled ? style_.breakdownLead : style_.lead);
    WriteLead(drop, breakdown);
    score.parts.push_back(std::move(drop));
    score.parts.push_back(std::move(breakdown));
  }
  WriteEnding(score);

  // The writers add drums bar by bar and not in time order: a fill comes after the whole pattern.
  // Hits at the same time keep the order in which they were written.
  std::stable_sort(score.drums.begin(), score.drums.end(),
                   [](const DrumHit& a, const DrumHit& b) { return a.time < b.time; });
  for (const DrumHit& hit : score.drums) {
    // Runs on the sorted list, so kickTimes ascends, and includes the ending's kick. A ghost kick
    // at 0.4 is left out.
    if (hit.kind == DrumKind::Kick && hit.velocity >= 0.45f) score.kickTimes.push_back(hit.time);
  }
  return score;
}

}  // namespace songgen
