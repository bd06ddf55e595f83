/*
 * Builds ten song recipes as plain data and hands them out by style. Each style function starts
 * from a default StyleRecipe and assigns only what differs, so an unset field keeps its default.
 * Sounds pass through small helpers: one shapes the oscillator and filter, Amp replaces the
 * envelope, Part wraps the patch into an enabled part, and Sends sets its effects and pan. The
 * helpers return new values and overwrite whole groups of fields, so a style's own tweaks have to
 * come after the helper that sets the same field. StyleBook::For builds the book once, and later
 * calls share it.
 */
#include "StyleBook.h"

#include <array>

namespace songgen {
namespace {

// Patch shorthands; each style adjusts from here.
Patch Amp(Patch p, double attack, double decay, float sustain, double release) {
  // All four envelope values are replaced, on a copy of the patch. Wrapping a helper that already
  // set an envelope discards the inner one: the LofiChill bass ends with decay 0.7 and sustain
  // 0.6, not the 0.45 and 0 that Plucky worked out.
  p.amp.attack = attack;
  p.amp.decay = decay;
  p.amp.sustain = sustain;
  p.amp.release = release;
  return p;
}

// Sets no amplitude envelope, so Patch's default stays until Amp is applied, as each caller here
// does. A caller may also swap the oscillator afterwards and keep just the unison spread: the
// LofiChill pad turns into three triangle voices.
Patch SuperSaw(int voices, float detune, float cutoff) {
  Patch p;
  p.osc = Osc::Saw;
  p.unison = voices;
  p.detuneCents = detune;
  p.width = 0.85f;
  p.cutoffHz = cutoff;
  return p;
}

Patch Plucky(Osc osc, float cutoff, float octaves, double decay) {
  Patch p;
  p.osc = osc;
  p.cutoffHz = cutoff;
  p.envOctaves = octaves;
  p.filterDecay = decay;
  // The amplitude decay is half as long again as the filter's, so a decay of 0.12 gives 0.18 here.
  // Sustain 0 lets even a held note die away; basses that need a steady body raise the sustain
  // after this call.
  return Amp(p, 0.002, decay * 1.5, 0.0f, 0.08);
}

// Unlike Plucky and Fm, this keeps a high sustain of 0.75, so long melody notes hold. Callers that
// want another filter sweep or envelope, such as the Funk brass, change the returned patch.
Patch Lead(Osc osc, float cutoff, float vibrato) {
  Patch p;
  p.osc = osc;
  p.cutoffHz = cutoff;
  p.envOctaves = 1.0f;
  p.filterDecay = 0.25;
  p.vibratoCents = vibrato;
  p.vibratoHz = 5.5;
  return Amp(p, 0.012, 0.6, 0.75f, 0.2);
}

// Bypasses the filter and decays to silence. The electric piano chords wrap the result in Amp to
// lift the sustain to 0.3, and repeat the same decay and release there because Amp replaces all
// four values.
Patch Fm(Osc osc, float index, double decay, double release) {
  Patch p;
  p.osc = osc;
  p.fmIndex = index;
  p.filtered = false;
  return Amp(p, 0.002, decay, 0.0f, release);
}

PartStyle Part(const Patch& patch, float gain, const char* pattern, int center) {
  PartStyle part;
  // Parts are off by default, so a style that never calls Part for one leaves it disabled:
  // Synthwave has no chords and LofiChill no arp. Sends and pan start at 0 and ducking starts on.
  part.enabled = true;
  part.patch = patch;
  part.gain = gain;
  part.pattern = pattern;
  part.center = center;
  return part;
}

// Writes the pan even when the argument is left out, so a pan set on the part beforehand goes back
// to the centre. The basses skip this helper and stay centred with both sends at 0.
PartStyle Sends(PartStyle part, float reverb, float delay, float pan = 0.0f) {
  part.reverbSend = reverb;
  part.delaySend = delay;
  part.pan = pan;
  return part;
}

StyleRecipe Synthwave() {
  StyleRecipe s;
  s.tonic = 57;  // A minor: Am F C G
  s.mode = Mode::Minor;
  // The first number is a scale degree counted from 0: in A minor 0, 5, 2, 6 are A, F, C, G. The
  // second is 3 for the triads and 4 for the sevenths named in the comments on each tonic.
  s.progression = {{0, 3}, {5, 3}, {2, 3}, {6, 3}};
  s.drums.kickStartHz = 130.0f;
  s.drums.kickEndHz = 50.0f;
  s.drums.kickDecay = 0.26;
  s.drums.snareToneHz = 180.0f;
  s.drums.snareDecay = 0.2;
  s.drums.snareReverb = 0.55f;
  s.kick = "X...X...X...X...";
  s.snare = "....X.......X...";
  s.closedHat = "g.x.g.x.g.x.g.x.";
  Patch bass = Plucky(Osc::Saw, 380.0f, 2.5f, 0.12);
  bass.subLevel = 0.3f;
  // Has to follow Plucky, which sets the sustain to 0; without it the held '-' steps would fade
  // out within the decay.
  bass.amp.sustain = 0.45f;
  s.bass = Part(bass, 0.42f, "R-R-R-O-R-R-R-O-", 33);
  s.pad = Sends(Part(Amp(SuperSaw(7, 24.0f, 2200.0f), 0.45, 1.0, 0.8f, 0.8), 0.16f, "", 60), 0.4f,
                0.0f);
  Patch arp = Plucky(Osc::Pulse, 1600.0f, 2.0f, 0.1);
  arp.pulseWidth = 0.3f;
  s.arp = Sends(Part(arp, 0.14f, "XXXXXXXXXXXXXXXX", 69), 0.2f, 0.35f, 0.25f);
  Patch lead = Lead(Osc::Saw, 2800.0f, 16.0f);
  lead.unison = 3;
  lead.detuneCents = 12.0f;
  lead.width = 0.4f;
  s.lead = Sends(Part(lead, 0.27f, "", 69), 0.3f, 0.3f);
  s.breakdownLead = Sends(Part(Lead(Osc::Triangle, 3000.0f, 12.0f), 0.25f, "", 69), 0.5f, 0.35f);
  // Positional, in MelodyStyle's order: degrees 5 to 14, a 0.45 chance of a note on an off-beat
  // eighth, 0.2 of the notes cut short, no transposition. Swapping two fields of the same type in
  // that struct would still compile and change each style.
  s.melody = {5, 14, 0.45, 0.2, 0};
  s.reverb = {0.85f, 0.35f, 0.03, 240.0f};
  s.reverbWet = 0.35f;
  // The delay time is not set here, so it stays at 0.75 of a beat, three sixteenths; at 120 BPM
  // that is 375 ms.
  s.delayFeedback = 0.4f;
  s.sidechainDepth = 0.35f;
  s.targetRms = 0.19f;
  return s;
}

StyleRecipe LofiChill() {
  StyleRecipe s;
  s.tonic = 50;  // D major, ii-V-I-vi in sevenths
  s.mode = Mode::Major;
  s.progression = {{1, 4}, {4, 4}, {0, 4}, {5, 4}};
  // A share of one sixteenth: at 120 BPM a sixteenth lasts 125 ms, so off sixteenths come about 44
  // ms late. In the patterns below only the last step of the closed hat and of the bass falls on
  // one.
  s.swing = 0.35;
  s.drums.kickStartHz = 110.0f;
  s.drums.kickEndHz = 50.0f;
  s.drums.kickDecay = 0.24;
  s.drums.kickClick = 0.2f;
  s.drums.kickDrive = 0.2f;
  s.drums.snareToneHz = 200.0f;
  s.drums.snareToneMix = 0.35f;
  s.drums.snareDecay = 0.12;
  s.drums.snareBrightHz = 1500.0f;
  s.drums.snareGain = 0.69f;
  s.drums.hatHz = 6000.0f;
  s.drums.hatMetal = 0.2f;
  s.drums.hatGain = 0.28f;
  s.drums.crashGain = 0.15f;
  s.kick = "X.......X.x.....";
  s.snare = "....X.......X...";
  s.closedHat = "x.g.x.g.x.g.x.gx";
  s.shaker = "..g...g...g...g.";
  s.rolls = false;
  s.fourOnFloor = false;
  Patch bass = Amp(Plucky(Osc::Triangle, 700.0f, 0.5f, 0.3), 0.01, 0.7, 0.6f, 0.12);
  // The fifth lands on the eleventh step, together with the softer kick and the second chord
  // strike, so moving one of them means moving all three. The closing 'A' leads into the next
  // bar's root.
  s.bass = Part(bass, 0.55f, "R-------..F---.A", 38);
  s.chords = Sends(Part(Amp(Fm(Osc::EPiano, 1.1f, 1.6, 0.45), 0.003, 1.6, 0.3f, 0.45), 0.30f,
                        "X-------..X-----", 62),
                   0.3f, 0.1f);
  s.chordsThroughout = true;
  Patch pad = SuperSaw(3, 8.0f, 1100.0f);
  pad.osc = Osc::Triangle;
  s.pad = Sends(Part(Amp(pad, 0.8, 1.5, 0.8f, 1.0), 0.09f, "", 57), 0.4f, 0.0f);
  s.lead = Sends(Part(Lead(Osc::Triangle, 2400.0f, 10.0f), 0.20f, "", 74), 0.35f, 0.25f);
  s.breakdownLead =
      Sends(Part(Fm(Osc::EPiano, 0.9f, 1.2, 0.5), 0.22f, "", 74), 0.4f, 0.3f, -0.2f);
  // The 12 lifts the whole line by an octave, as the tonic here is the low D at 50; degree 7, the
  // octave above the tonic, becomes pitch 74, the lead's center.
  s.melody = {7, 14, 0.35, 0.1, 12};
  s.reverb = {0.7f, 0.55f, 0.02, 260.0f};
  s.reverbWet = 0.3f;
  s.delayFeedback = 0.3f;
  s.delayWet = 0.2f;
  s.sidechainDepth = 0.3f;
  s.sidechainBeats = 0.45;
  // A value above 0 switches the master lowpass on. LofiChill is the one style that sets it, and
  // the one that turns the tilt off and the vinyl on.
  s.masterLowpassHz = 9000.0f;
  s.tilt = false;
  s.masterDrive = 0.15f;
  s.vinyl = true;
  s.targetRms = 0.16f;
  s.drumGain = 1.4f;
  return s;
}

StyleRecipe House() {
  StyleRecipe s;
  s.tonic = 53;  // F minor: Fm7 Dbmaj7 Eb7 Bbm7
  s.mode = Mode::Minor;
  s.progression = {{0, 4}, {5, 4}, {6, 4}, {3, 4}};
  s.swing = 0.1;
  s.drums.kickStartHz = 150.0f;
  s.drums.kickEndHz = 50.0f;
  s.drums.kickDecay = 0.24;
  s.drums.kickDrive = 0.4f;
  s.drums.clapGain = 0.55f;
  s.drums.hatHz = 8000.0f;
  s.kick = "X...X...X...X...";
  s.clap = "....X.......X...";
  s.closedHat = "g.g.g.g.g.g.g.g.";
  s.openHat = "..x...x...x...x.";
  // Fills the odd steps that the closed hat leaves empty, so together they cover all sixteen.
  // These are the off sixteenths, so the swing delays each shaker hit but no closed hat.
  s.shaker = ".g.g.g.g.g.g.g.g";
  Patch bass = Plucky(Osc::Saw, 420.0f, 2.0f, 0.08);
  bass.amp.sustain = 0.4f;
  bass.amp.decay = 0.18;
  bass.subLevel = 0.25f;
  // The main notes sit on the third step of each beat, between the kicks and together with the
  // open hat. The soft 'r' is a pickup to the last of them.
  s.bass = Part(bass, 0.45f, "..R-..R-..R-.rR-", 36);
  // Amp shortens the decay to 0.25; Plucky alone would give 0.2 * 1.5 = 0.3.
  Patch stab = Amp(Plucky(Osc::Organ, 3200.0f, 0.5f, 0.2), 0.002, 0.25, 0.0f, 0.08);
  s.chords = Sends(Part(stab, 0.30f, "..X..X....X..X..", 63), 0.25f, 0.15f);
  s.pad = Sends(Part(Amp(SuperSaw(5, 18.0f, 1600.0f), 0.5, 1.0, 0.8f, 0.8), 0.09f, "", 60), 0.4f,
                0.0f);
  s.lead = Sends(Part(Plucky(Osc::Saw, 1200.0f, 3.0f, 0.15), 0.23f, "", 72), 0.3f, 0.35f, 0.15f);
  s.breakdownLead = Sends(Part(Fm(Osc::EPiano, 1.2f, 1.2, 0.5), 0.25f, "", 72), 0.4f, 0.3f);
  s.melody = {5, 13, 0.5, 0.3, 0};
  s.reverb = {0.75f, 0.4f, 0.02, 260.0f};
  s.reverbWet = 0.25f;
  s.delayWet = 0.25f;
  s.sidechainDepth = 0.55f;
  s.targetRms = 0.2f;
  return s;
}

StyleRecipe Funk() {
  StyleRecipe s;
  s.tonic = 52;  // E dorian: Em7 Em7 A7 Bm7
  s.mode = Mode::Dorian;
  // The first chord is listed twice to last two bars, since barsPerChord applies to the whole
  // progression and stays at 1.
  s.progression = {{0, 4}, {0, 4}, {3, 4}, {4, 4}};
  s.swing = 0.25;
  s.drums.kickStartHz = 120.0f;
  s.drums.kickEndHz = 50.0f;
  s.drums.kickDecay = 0.22;
  s.drums.kickClick = 0.35f;
  s.drums.snareToneHz = 220.0f;
  s.drums.snareToneMix = 0.4f;
  s.drums.snareDecay = 0.13;
  s.drums.snareBrightHz = 2000.0f;
  s.drums.hatGain = 0.34f;
  s.drums.closedHatDecay = 0.025;
  s.kick = "X..x....X.x.....";
  s.snare = "....X..g.g..X..g";
  s.closedHat = "xgxgxgxgxgxgxgxg";
  s.openHat = "..............x.";
  s.rolls = false;
  s.fourOnFloor = false;
  Patch bass = Plucky(Osc::Saw, 800.0f, 2.5f, 0.08);
  bass.amp.sustain = 0.3f;
  bass.amp.decay = 0.25;
  bass.drive = 0.3f;
  // Notes on steps 1, 4 and 9 coincide with the kick's, so the two patterns need to change
  // together. The other notes fill the gaps, and 'A' near the end steps up to the next root.
  s.bass = Part(bass, 0.5f, "R..O.RR.R-.o.FA.", 40);
  Patch guitar = Amp(Plucky(Osc::Pluck, 3200.0f, 0.0f, 0.1), 0.001, 0.12, 0.0f, 0.03);
  s.chords = Sends(Part(guitar, 0.34f, "..X...X.x.X...X.", 64), 0.15f, 0.05f, -0.35f);
  Patch organ = Amp(Plucky(Osc::Organ, 2000.0f, 0.0f, 0.2), 0.05, 1.0, 0.9f, 0.2);
  // Panned as far right as the guitar is panned left, which keeps the two chord parts apart and
  // the mix balanced.
  s.pad = Sends(Part(organ, 0.07f, "", 60), 0.2f, 0.0f, 0.35f);
  Patch brass = Lead(Osc::Saw, 1500.0f, 12.0f);
  brass.unison = 3;
  brass.detuneCents = 10.0f;
  brass.width = 0.5f;
  // These replace values Lead has just set: the filter envelope opens 1.5 octaves instead of 1 and
  // falls in 0.15 instead of 0.25.
  brass.envOctaves = 1.5f;
  brass.filterDecay = 0.15;
  brass.amp.decay = 0.3;
  brass.amp.sustain = 0.7f;
  s.lead = Sends(Part(brass, 0.26f, "", 71), 0.2f, 0.1f);
  s.breakdownLead = Sends(Part(Lead(Osc::Pulse, 2000.0f, 14.0f), 0.20f, "", 71), 0.3f, 0.2f);
  s.melody = {5, 13, 0.55, 0.35, 0};
  s.reverb = {0.5f, 0.5f, 0.015, 300.0f};
  s.reverbWet = 0.18f;
  s.delayBeats = 0.5;
  s.delayFeedback = 0.25f;
  s.delayWet = 0.12f;
  s.sidechainDepth = 0.3f;
  s.targetRms = 0.19f;
  s.drumGain = 1.3f;
  return s;
}

StyleRecipe Chiptune() {
  StyleRecipe s;
  s.tonic = 60;  // C major: C Am F G
  s.mode = Mode::Major;
  s.progression = {{0, 3}, {5, 3}, {3, 3}, {4, 3}};
  s.drums.chip = true;
  s.drums.kickStartHz = 220.0f;
  s.drums.kickEndHz = 55.0f;
  s.drums.kickPitchDecay = 0.03;
  s.drums.kickDecay = 0.16;
  s.drums.kickClick = 0.1f;
  s.drums.kickDrive = 0.0f;
  s.drums.kickGain = 0.85f;
  s.drums.snareToneMix = 0.2f;
  s.drums.snareDecay = 0.09;
  s.drums.snareBrightHz = 2500.0f;
  s.drums.hatHz = 9000.0f;
  s.drums.closedHatDecay = 0.02;
  s.drums.hatGain = 0.22f;
  s.drums.riserGain = 0.1f;
  s.drums.snareReverb = 0.05f;
  s.kick = "X...X...X...X...";
  s.snare = "....X.......X...";
  s.closedHat = "x.x.x.x.x.x.x.x.";
  // The pitched patches of this style are built from a bare Patch rather than the helpers, so each
  // has to turn the filter off itself.
  Patch tri;
  tri.osc = Osc::SteppedTriangle;
  tri.filtered = false;
  s.bass = Part(Amp(tri, 0.001, 0.2, 0.8f, 0.02), 0.5f, "R-O-R-O-R-O-R-O-", 36);
  // Has to come after Part, which returns a fresh part with ducking on. The style's sidechain
  // depth is 0 as well, so raising that later would still leave the bass unducked.
  s.bass.ducked = false;
  Patch arp;
  arp.osc = Osc::Pulse;
  arp.pulseWidth = 0.25f;
  arp.filtered = false;
  s.arp = Sends(Part(Amp(arp, 0.001, 0.08, 0.5f, 0.01), 0.10f, "XXXXXXXXXXXXXXXX", 72), 0.05f,
                0.0f, -0.2f);
  s.arpOctaves = 1;
  Patch lead;
  lead.osc = Osc::Pulse;
  lead.pulseWidth = 0.125f;
  lead.filtered = false;
  lead.vibratoCents = 20.0f;
  lead.vibratoHz = 6.0;
  lead.vibratoDelay = 0.15;
  s.lead = Sends(Part(Amp(lead, 0.002, 0.3, 0.7f, 0.05), 0.18f, "", 72), 0.05f, 0.3f, 0.1f);
  // Copies the finished lead, so the vibrato rate and delay carry over; only the pulse width,
  // vibrato depth and envelope differ. Later edits to the lead above reach this voice too.
  Patch soft = lead;
  soft.pulseWidth = 0.5f;
  soft.vibratoCents = 30.0f;
  s.breakdownLead = Sends(Part(Amp(soft, 0.01, 0.4, 0.6f, 0.1), 0.14f, "", 72), 0.1f, 0.35f);
  s.melody = {5, 14, 0.6, 0.3, 0};
  s.reverb = {0.3f, 0.5f, 0.01, 400.0f};
  s.reverbWet = 0.08f;
  s.delayBeats = 0.5;
  s.delayFeedback = 0.3f;
  s.delayWet = 0.2f;
  s.sidechainDepth = 0.0f;
  s.targetRms = 0.17f;
  return s;
}

StyleRecipe Trance() {
  StyleRecipe s;
  s.tonic = 59;  // B minor: Bm G D A, two bars each
  s.mode = Mode::Minor;
  s.progression = {{0, 3, true}, {5, 3}, {2, 3, true}, {6, 3}};
  // Four chords of two bars each make an eight-bar cycle.
  s.barsPerChord = 2;
  s.drums.kickStartHz = 160.0f;
  s.drums.kickEndHz = 50.0f;
  s.drums.kickDecay = 0.25;
  s.drums.kickDrive = 0.5f;
  s.kick = "X...X...X...X...";
  s.clap = "....X.......X...";
  s.closedHat = "g.g.g.g.g.g.g.g.";
  s.openHat = "..X...X...X...X.";
  s.drums.hatGain = 0.36f;
  Patch bass = Plucky(Osc::Saw, 550.0f, 1.5f, 0.06);
  bass.amp.decay = 0.1;
  bass.amp.sustain = 0.3f;
  // Rests on each beat, where the kick plays, and fills the other three sixteenths.
  s.bass = Part(bass, 0.4f, ".RRR.RRR.RRR.RRR", 35);
  s.pad = Sends(Part(Amp(SuperSaw(7, 30.0f, 3200.0f), 0.35, 1.0, 0.8f, 1.0), 0.13f, "", 62), 0.45f,
                0.0f);
  Patch gate = Plucky(Osc::Saw, 1900.0f, 2.0f, 0.1);
  gate.unison = 3;
  gate.detuneCents = 15.0f;
  gate.width = 0.6f;
  s.arp = Sends(Part(gate, 0.14f, "X.XX.XX.X.XX.XX.", 71), 0.25f, 0.35f);
  Patch lead = Lead(Osc::Saw, 5000.0f, 10.0f);
  lead.unison = 5;
  lead.detuneCents = 20.0f;
  lead.width = 0.5f;
  s.lead = Sends(Part(lead, 0.24f, "", 71), 0.35f, 0.3f);
  // Taken from the lead with fewer voices and half the cutoff, 2500 instead of 5000; detune, width
  // and envelope stay the same.
  Patch soft = lead;
  soft.unison = 3;
  soft.cutoffHz = 2500.0f;
  s.breakdownLead = Sends(Part(soft, 0.22f, "", 71), 0.55f, 0.35f);
  s.melody = {5, 14, 0.5, 0.2, 0};
  s.reverb = {0.9f, 0.3f, 0.03, 240.0f};
  s.reverbWet = 0.35f;
  s.delayFeedback = 0.45f;
  s.sidechainDepth = 0.6f;
  s.sidechainBeats = 0.25;
  s.targetRms = 0.2f;
  return s;
}

StyleRecipe PopPunk() {
  StyleRecipe s;
  s.tonic = 52;  // E major: E B C#m A
  s.mode = Mode::Major;
  s.progression = {{0, 3}, {4, 3}, {5, 3}, {3, 3}};
  s.drums.kickStartHz = 120.0f;
  s.drums.kickEndHz = 55.0f;
  s.drums.kickDecay = 0.22;
  s.drums.kickClick = 0.5f;
  s.drums.snareToneHz = 200.0f;
  s.drums.snareToneMix = 0.35f;
  s.drums.snareDecay = 0.16;
  s.drums.snareGain = 0.98f;
  s.drums.hatHz = 6000.0f;
  s.drums.hatMetal = 0.6f;
  s.drums.hatGain = 0.34f;
  s.drums.riserGain = 0.0f;
  s.kick = "X...X...X...X...";
  s.snare = "....X.......X...";
  s.closedHat = "x.x.x.x.x.x.x.x.";
  Patch bass = Plucky(Osc::Saw, 800.0f, 1.0f, 0.1);
  bass.amp.sustain = 0.7f;
  bass.amp.decay = 0.3;
  bass.drive = 0.4f;
  s.bass = Part(bass, 0.4f, "R-R-R-R-R-R-R-R-", 40);
  Patch guitar = SuperSaw(2, 14.0f, 3500.0f);
  guitar.width = 0.9f;
  guitar.drive = 0.8f;
  // Amp returns a copy, so the result has to be assigned back. Width and drive survive because Amp
  // touches only the envelope.
  guitar = Amp(guitar, 0.002, 0.6, 0.8f, 0.08);
  s.chords = Sends(Part(guitar, 0.23f, "X-X-X-X-X-X-X-X-", 52), 0.12f, 0.0f);
  // Set on the finished part because Part has no argument for it. The chord is then root, fifth
  // and octave, without the third that tells major from minor.
  s.chords.powerChords = true;
  Patch lead = Lead(Osc::Pulse, 2500.0f, 18.0f);
  lead.unison = 2;
  lead.detuneCents = 6.0f;
  lead.vibratoHz = 5.0;
  s.lead = Sends(Part(lead, 0.26f, "", 71), 0.2f, 0.15f);
  s.breakdownLead = Sends(Part(Plucky(Osc::Pluck, 4000.0f, 0.0f, 0.5), 0.30f, "", 71), 0.3f, 0.3f);
  s.melody = {7, 14, 0.55, 0.15, 0};
  s.reverb = {0.5f, 0.45f, 0.015, 300.0f};
  s.reverbWet = 0.15f;
  // Half a beat instead of the default 0.75, so echoes fall on the eighths that the guitar and
  // bass play; at 120 BPM that is 250 ms.
  s.delayBeats = 0.5;
  s.delayFeedback = 0.25f;
  s.delayWet = 0.12f;
  s.sidechainDepth = 0.3f;
  s.masterDrive = 0.1f;
  s.targetRms = 0.21f;
  s.drumGain = 1.5f;
  return s;
}

StyleRecipe DrumAndBass() {
  StyleRecipe s;
  s.tonic = 53;  // F minor: Fm7 Bbm7 Dbmaj7 Cm7, two bars each
  s.mode = Mode::Minor;
  s.progression = {{0, 4}, {3, 4}, {5, 4}, {4, 4}};
  s.barsPerChord = 2;
  s.drums.kickStartHz = 140.0f;
  s.drums.kickEndHz = 50.0f;
  s.drums.kickDecay = 0.22;
  s.drums.kickDrive = 0.4f;
  s.drums.snareToneHz = 210.0f;
  s.drums.snareToneMix = 0.35f;
  s.drums.snareDecay = 0.14;
  s.drums.snareBrightHz = 2200.0f;
  s.drums.snareGain = 1.03f;
  s.drums.snareReverb = 0.3f;
  s.drums.hatHz = 8500.0f;
  s.drums.closedHatDecay = 0.025;
  s.drums.hatGain = 0.31f;
  s.kick = "X.......X.x.....";
  s.snare = "....X..g....X..g";
  s.closedHat = "x.xgx.xgx.xgx.xg";
  s.shaker = ".g.g.g.g.g.g.g.g";
  // Matches the broken kick above, which plays on steps 1, 9 and 11 instead of on each beat.
  s.fourOnFloor = false;
  // The low 340 Hz cutoff keeps two detuned saws dark; the small filter envelope and narrow width
  // are added after Amp, which leaves those fields alone.
  Patch reese = Amp(SuperSaw(2, 18.0f, 340.0f), 0.01, 1.0, 0.9f, 0.15);
  reese.width = 0.2f;
  reese.envOctaves = 0.6f;
  reese.filterDecay = 0.3;
  reese.subLevel = 0.4f;
  s.bass = Part(reese, 0.42f, "R-------R-----F-", 41);
  s.pad = Sends(Part(Amp(SuperSaw(6, 22.0f, 1800.0f), 0.5, 1.2, 0.8f, 1.0), 0.13f, "", 60), 0.45f,
                0.0f);
  s.chords = Sends(Part(Amp(Fm(Osc::EPiano, 1.0f, 1.5, 0.5), 0.003, 1.5, 0.3f, 0.5), 0.17f,
                        "X-------X-------", 65),
                   0.3f, 0.15f, 0.2f);
  s.arp = Sends(Part(Fm(Osc::Bell, 1.2f, 0.6, 0.4), 0.09f, "X.X.X.X.X.X.X.X.", 77), 0.4f, 0.4f,
                -0.3f);
  // Applies to the arp part above, which supplies the rhythm and sound; the default order is Up.
  s.arpOrder = ArpOrder::UpDown;
  s.lead = Sends(Part(Lead(Osc::Triangle, 3000.0f, 12.0f), 0.23f, "", 72), 0.35f, 0.3f);
  s.breakdownLead = Sends(Part(Fm(Osc::Bell, 1.5f, 1.0, 0.6), 0.18f, "", 72), 0.5f, 0.4f);
  s.melody = {5, 13, 0.35, 0.1, 0};
  s.reverb = {0.85f, 0.35f, 0.025, 250.0f};
  s.reverbWet = 0.3f;
  s.delayFeedback = 0.4f;
  s.delayWet = 0.2f;
  s.sidechainDepth = 0.4f;
  s.sidechainBeats = 0.25;
  s.targetRms = 0.19f;
  s.drumGain = 1.4f;
  return s;
}

StyleRecipe AmbientPulse() {
  StyleRecipe s;
  s.tonic = 60;  // C major: Cmaj9 Am7 Fmaj9 G, two bars each
  s.mode = Mode::Major;
  s.progression = {{0, 4, true}, {5, 4}, {3, 4, true}, {4, 3, true}};
  s.barsPerChord = 2;
  s.drums.kickStartHz = 90.0f;
  s.drums.kickEndHz = 50.0f;
  s.drums.kickDecay = 0.25;
  s.drums.kickClick = 0.15f;
  s.drums.kickDrive = 0.1f;
  s.drums.kickGain = 0.9f;
  s.drums.snareGain = 0.46f;
  s.drums.hatGain = 0.20f;
  s.drums.hatMetal = 0.3f;
  s.drums.crashGain = 0.12f;
  s.drums.riserGain = 0.0f;
  s.kick = "X...X...X...X...";
  s.snare = "";
  s.closedHat = "..g...g...g...g.";
  s.shaker = "g.g.g.g.g.g.g.g.";
  s.rolls = false;
  Patch sub;
  sub.osc = Osc::Sine;
  sub.filtered = false;
  // One root per bar, held through all sixteen steps by the '-' marks, so the sustain of 0.8
  // matters more than the attack.
  s.bass = Part(Amp(sub, 0.05, 2.0, 0.8f, 0.4), 0.36f, "R---------------", 36);
  Patch pad = SuperSaw(5, 14.0f, 1500.0f);
  // Replaces the saw that SuperSaw chose while keeping its five detuned voices; the width goes
  // from 0.85 to 1.
  pad.osc = Osc::Triangle;
  pad.width = 1.0f;
  s.pad = Sends(Part(Amp(pad, 1.2, 2.0, 0.9f, 2.0), 0.2f, "", 60), 0.6f, 0.0f);
  s.arp = Sends(Part(Fm(Osc::Bell, 1.0f, 0.9, 0.7), 0.11f, "X.X.X.X.X.X.X.X.", 72), 0.5f, 0.45f,
                0.2f);
  s.arpOrder = ArpOrder::Random;
  Patch lead;
  lead.osc = Osc::Sine;
  lead.filtered = false;
  lead.vibratoCents = 8.0f;
  s.lead = Sends(Part(Amp(lead, 0.05, 0.8, 0.8f, 0.5), 0.19f, "", 72), 0.5f, 0.35f);
  s.breakdownLead = Sends(Part(Fm(Osc::Bell, 1.4f, 1.5, 1.0), 0.18f, "", 72), 0.6f, 0.45f);
  s.melody = {5, 12, 0.3, 0.0, 0};
  s.reverb = {0.95f, 0.3f, 0.04, 220.0f};
  s.reverbWet = 0.45f;
  s.delayFeedback = 0.5f;
  s.sidechainDepth = 0.3f;
  s.sidechainBeats = 0.35;
  s.targetRms = 0.15f;
  s.drumGain = 1.3f;
  return s;
}

StyleRecipe Festival() {
  StyleRecipe s;
  s.tonic = 55;  // G major: Em C G D
  s.mode = Mode::Major;
  // Starts on degree 5, E minor, while the tonic stays G. Melody degrees therefore still count
  // from G, not from the first chord.
  s.progression = {{5, 3}, {3, 3}, {0, 3}, {4, 3}};
  s.drums.kickStartHz = 170.0f;
  s.drums.kickEndHz = 52.0f;
  s.drums.kickDecay = 0.26;
  s.drums.kickClick = 0.4f;
  s.drums.kickDrive = 0.6f;
  s.drums.kickGain = 1.05f;
  s.drums.riserGain = 0.3f;
  s.drums.snareGain = 0.57f;
  s.kick = "X...X...X...X...";
  s.clap = "....X.......X...";
  // Layered under the clap on the same two steps, at medium strength so the clap leads.
  s.snare = "....x.......x...";
  s.closedHat = "g.g.g.g.g.g.g.g.";
  s.openHat = "..X...X...X...X.";
  Patch bass = Plucky(Osc::Saw, 650.0f, 2.0f, 0.08);
  bass.amp.sustain = 0.5f;
  bass.amp.decay = 0.15;
  bass.subLevel = 0.3f;
  s.bass = Part(bass, 0.4f, "..R-..R-..R-..R-", 43);
  Patch big = Amp(SuperSaw(7, 28.0f, 4500.0f), 0.003, 0.4, 0.7f, 0.15);
  big.envOctaves = 0.5f;
  big.filterDecay = 0.3;
  s.chords = Sends(Part(big, 0.17f, "X---------------", 64), 0.3f, 0.0f);
  s.pad = Sends(Part(Amp(SuperSaw(5, 20.0f, 2000.0f), 0.4, 1.0, 0.8f, 0.8), 0.12f, "", 60), 0.45f,
                0.0f);
  s.arp = Sends(Part(Plucky(Osc::Saw, 2000.0f, 2.0f, 0.08), 0.10f, "X.XXX.XXX.XXX.XX", 76), 0.25f,
                0.3f, 0.2f);
  Patch lead = Lead(Osc::Saw, 5000.0f, 10.0f);
  lead.unison = 5;
  lead.detuneCents = 18.0f;
  lead.width = 0.5f;
  s.lead = Sends(Part(lead, 0.26f, "", 71), 0.3f, 0.25f);
  s.breakdownLead = Sends(Part(Fm(Osc::EPiano, 1.3f, 1.2, 0.5), 0.28f, "", 71), 0.4f, 0.3f);
  s.melody = {5, 14, 0.55, 0.25, 0};
  s.reverb = {0.85f, 0.35f, 0.025, 240.0f};
  s.reverbWet = 0.3f;
  s.delayFeedback = 0.4f;
  s.delayWet = 0.25f;
  // The deepest ducking in the book, with the shortest recovery: a time constant of 0.22 beats is
  // 110 ms at 120 BPM, well inside the gap between kicks.
  s.sidechainDepth = 0.7f;
  s.sidechainBeats = 0.22;
  s.targetRms = 0.21f;
  return s;
}

}  // namespace

// The static book is built on the first call, and C++ makes that initialisation thread-safe. The
// returned reference stays valid until the program exits, so callers need not copy the recipe.
const StyleRecipe& StyleBook::For(tovo::SongStyle style) {
  // Entries are picked by the enum's numeric value, so their order has to match SongStyle. The
  // size is fixed at 10: an extra entry fails to compile, but a dropped one leaves a default
  // recipe with its parts disabled at the end.
  static const std::array<StyleRecipe, 10> book = {
      Synthwave(), LofiChill(), House(),        Funk(),         Chiptune(),
      Trance(),    PopPunk(),   DrumAndBass(),  AmbientPulse(), Festival(),
  };
  // A negative value turns into a huge size_t, so the one comparison below catches both ends, and
  // any value outside the book falls back to Synthwave.
  const auto index = static_cast<size_t>(style);
  return book[index < book.size() ? index : 0];
}

}  // namespace songgen
