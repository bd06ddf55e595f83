#!/usr/bin/python3
"""A second held-out set of synthesised songs, for checking the beat tracker on songs no
trainer has seen. Written apart from the training sets' generators and sharing no code with
them; it must never feed training or tuning.

make-heldout-synth.py OUTDIR [--per-kind N] [--seed K]

Eight kinds, N songs each (default 3), 30-60 s long:
  syncopated   off-beat stabs, open hats, kicks and bass on the "and"s carry the accents;
               the kick on one and the snare on two and four mark the beat
  tempochange  a sudden change of 15-35 % (up or down) and, in some songs, a ramp back
  breaks       the drums stop for one to four bars, several times
  fastswing    swung jazz at 172-230 BPM: ride, walking bass, comping on the "and"
  slowshuffle  a blues shuffle at 56-82 BPM, triplet feel
  waltz        3/4, oom-pah-pah, with or without light drums
  sixeight     6/8: the beat is the dotted quarter (48-80 BPM)
  nodrums      piano, strings or guitar alone: chords, arpeggios and a line

Every song is written as a list of note events in seconds placed on its own beat grid (the
beat times are the truth, written out as they are), with players a few milliseconds off,
then saved as MIDI at one tick a millisecond and rendered with fluidsynth and a General
MIDI soundfont. Writes OUTDIR/<kind>-<n>.wav, .beats and set.tsv (file, kind, bpm, meter,
channels, rate, classes: the kind, drums unless it has none, the meter as duple, triple or
compound, and the tempo range: slow < 90 BPM <= mid < 130 BPM <= fast, the starting tempo).
Deterministic from --seed.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import wave

import mido
import numpy as np

RATE = 44100
KINDS = ["syncopated", "tempochange", "breaks", "fastswing", "slowshuffle", "waltz", "sixeight", "nodrums"]
DRUMS = 9
KICK, SNARE, RIM, HAT, PEDAL_HAT, OPEN_HAT, RIDE, CRASH, CLAP, SHAKER = 36, 38, 37, 42, 44, 46, 51, 49, 39, 70

# Scale degrees of a few progressions (major key), as chord roots.
PROGRESSIONS = [[0, 5, 3, 4], [0, 3, 4, 4], [0, 4, 5, 3], [5, 3, 0, 4], [0, 0, 3, 4], [1, 4, 0, 0]]
MAJOR = [0, 2, 4, 5, 7, 9, 11]


def find_soundfont():
    chosen = os.environ.get("TOVO_SOUNDFONT")
    if chosen:
        return chosen if os.path.isfile(chosen) else None
    folder = "/usr/share/sounds/sf2"
    names = sorted(n for n in os.listdir(folder) if n.lower().endswith(".sf2")) if os.path.isdir(folder) else []
    return os.path.join(folder, names[0]) if names else None


class Grid:
    """A song's beats in seconds; positions in beats (fractions too) map onto them."""

    def __init__(self, times):
        self.times = np.asarray(times, dtype=float)

    def at(self, pos):
        n = len(self.times)
        i = int(np.clip(np.floor(pos), 0, n - 2))
        return float(self.times[i] + (pos - i) * (self.times[i + 1] - self.times[i]))

    def __len__(self):
        return len(self.times)


def steady_beats(bpm, seconds, start=0.25):
    period = 60.0 / bpm
    return list(start + period * np.arange(int((seconds - start) / period) + 2))


def changing_beats(rng, bpm, seconds, start=0.25):
    """Steady, then a sudden change of 15-35 %; in half the songs a ramp back over 16 beats
    later on."""
    factor = rng.uniform(1.15, 1.35) ** rng.choice([-1, 1])
    cut = rng.uniform(0.35, 0.6) * seconds
    ramp_at = cut + 0.5 * (seconds - cut) if rng.random() < 0.5 else None
    p0 = 60.0 / bpm
    p1 = p0 / factor
    times, t, ramp_beat = [], start, None
    while t < seconds + 1:
        times.append(t)
        if t < cut:
            period = p0
        elif ramp_at is None or t < ramp_at:
            period = p1
        else:
            ramp_beat = len(times) if ramp_beat is None else ramp_beat
            period = p1 + (p0 - p1) * min(1.0, (len(times) - ramp_beat) / 16.0)
        t += period
    return times


class Song:
    def __init__(self, rng):
        self.rng = rng
        self.events = []  # (seconds, channel, key, velocity, length seconds)
        self.programs = {}
        self.key = int(rng.integers(-5, 7))

    def program(self, ch, prog):
        self.programs[ch] = prog

    def play(self, t, ch, key, vel, length, loose=0.006):
        t += float(self.rng.normal(0, loose))
        vel = int(np.clip(vel + self.rng.normal(0, 6), 1, 127))
        self.events.append((max(0.0, t), ch, int(key), vel, max(0.03, length)))

    def pitch(self, degree, octave):
        return 60 + self.key + 12 * (octave + degree // 7) + MAJOR[degree % 7]

    def chord(self, degree, octave):
        return [self.pitch(degree + d, octave) for d in (0, 2, 4)]

    def save(self, path):
        mid = mido.MidiFile(type=0, ticks_per_beat=1000)
        track = mido.MidiTrack()
        track.append(mido.MetaMessage("set_tempo", tempo=1000000, time=0))  # a tick is a millisecond
        msgs = []
        for ch, prog in self.programs.items():
            msgs.append((0, 0, mido.Message("program_change", channel=ch, program=prog)))
        for t, ch, key, vel, length in self.events:
            on, off = int(round(t * 1000)), int(round((t + length) * 1000))
            msgs.append((on, 2, mido.Message("note_on", channel=ch, note=key, velocity=vel)))
            msgs.append((off, 1, mido.Message("note_off", channel=ch, note=key, velocity=0)))
        msgs.sort(key=lambda m: (m[0], m[1]))
        now = 0
        for tick, _, msg in msgs:
            track.append(msg.copy(time=tick - now))
            now = tick
        track.append(mido.MetaMessage("end_of_track", time=500))
        mid.tracks.append(track)
        mid.save(path)


def harmony(song, grid, beats_per_bar, style, rng, first_bar=0, bars=None):
    """Bass, chords and a line over the whole grid, in the style asked."""
    prog = PROGRESSIONS[int(rng.integers(len(PROGRESSIONS)))]
    total_bars = (len(grid) - 1) // beats_per_bar
    for bar in range(first_bar, total_bars if bars is None else min(total_bars, first_bar + bars)):
        root = prog[bar % len(prog)]
        b0 = bar * beats_per_bar
        beat_len = grid.at(b0 + 1) - grid.at(b0)
        if style == "waltz":
            song.play(grid.at(b0), 1, song.pitch(root, -2), 100, beat_len * 0.9)
            for k in (1, 2):
                for key in song.chord(root, 0):
                    song.play(grid.at(b0 + k), 2, key, 70, beat_len * 0.5)
        elif style == "sixeight":  # beats of three eighths each
            song.play(grid.at(b0), 1, song.pitch(root, -2), 100, beat_len * 1.8)
            arp = song.chord(root, 0) + [song.pitch(root + 7, 0)]
            for e in range(6):
                song.play(grid.at(b0 + e / 3.0), 2, arp[[0, 1, 2, 3, 2, 1][e]], 78 if e % 3 == 0 else 58, beat_len / 3)
        elif style == "syncopated":
            for k in range(beats_per_bar):
                for key in song.chord(root, 0):
                    song.play(grid.at(b0 + k + 0.5), 2, key, 96, beat_len * 0.22)  # the stab on the "and"
            # The bass anticipates the bar on the "and" of four and pushes the "and" of two.
            song.play(grid.at(b0 - 0.5) if bar else grid.at(b0), 1, song.pitch(root, -2), 96, beat_len * 1.2)
            song.play(grid.at(b0 + 1.5), 1, song.pitch(root + 4, -2), 92, beat_len * 0.4)
            song.play(grid.at(b0 + 2), 1, song.pitch(root, -2), 76, beat_len * 1.0)
        elif style == "swing":  # walking bass, comping on the swung "and"
            for k in range(beats_per_bar):
                song.play(grid.at(b0 + k), 1, song.pitch(root + [0, 2, 4, 5][k % 4], -2), 92, beat_len * 0.9)
            for k in (1, 3) if rng.random() < 0.5 else (0, 2):
                for key in song.chord(root, 0):
                    song.play(grid.at(b0 + k + 2 / 3), 2, key, 76, beat_len * 0.3)
        elif style == "shuffle":
            for k in range(beats_per_bar):
                song.play(grid.at(b0 + k), 1, song.pitch(root + (0 if k % 2 == 0 else 4), -2), 95, beat_len * 0.6)
                song.play(grid.at(b0 + k + 2 / 3), 1, song.pitch(root + (0 if k % 2 == 0 else 4), -2), 70, beat_len * 0.3)
                for key in song.chord(root, 0)[:2] + [song.pitch(root + 5, 0)]:
                    song.play(grid.at(b0 + k), 2, key, 64, beat_len * 0.55)
        elif style == "solo":  # one instrument: bass note, broken chord, a line on top
            song.play(grid.at(b0), 1, song.pitch(root, -1), 88, beat_len * beats_per_bar * 0.95)
            chord = song.chord(root, 0)
            for k in range(beats_per_bar * 2):
                song.play(grid.at(b0 + k / 2), 1, chord[k % 3], 70 if k % 2 == 0 else 52, beat_len * 0.5)
        else:  # plain: a pad and a bass in eighths
            for key in song.chord(root, 0):
                song.play(grid.at(b0), 2, key, 60, beat_len * beats_per_bar * 0.95)
            for k in range(beats_per_bar * 2):
                song.play(grid.at(b0 + k / 2), 1, song.pitch(root, -2), 92 if k % 2 == 0 else 72, beat_len * 0.45)
        # A melody over the bar, in beats and halves.
        if style != "solo" or rng.random() < 0.7:
            pos, degree = 0.0, int(rng.integers(0, 5))
            while pos < beats_per_bar - 0.01:
                step = float(rng.choice([0.5, 1.0, 1.0, 1.5] if style not in ("swing", "shuffle") else [2 / 3, 1.0, 1 / 3 + 1.0]))
                step = min(step, beats_per_bar - pos)
                degree = int(np.clip(degree + rng.integers(-2, 3), -2, 9))
                song.play(grid.at(b0 + pos), 3, song.pitch(degree, 1), 82, beat_len * step * 0.9)
                pos += step


def drums(song, grid, beats_per_bar, style, rng, skip_bars=()):
    total_bars = (len(grid) - 1) // beats_per_bar
    for bar in range(total_bars):
        if bar in skip_bars:
            continue
        b0 = bar * beats_per_bar
        at = lambda pos: grid.at(b0 + pos)
        if bar % 8 == 0 and rng.random() < 0.6:
            song.play(at(0), DRUMS, CRASH, 90, 0.5)
        if style == "syncopated":  # open hats and kicks on the "and"s, the backbeat on two and four
            for k in range(beats_per_bar * 2):
                song.play(at(k / 2), DRUMS, OPEN_HAT if k % 2 else HAT, 80 if k % 2 else 50, 0.08)
            song.play(at(0), DRUMS, KICK, 100, 0.1)
            song.play(at(1.5), DRUMS, KICK, 92, 0.1)
            song.play(at(2.5 if rng.random() < 0.5 else 3.5), DRUMS, KICK, 88, 0.1)
            song.play(at(1), DRUMS, SNARE, 104, 0.1)
            song.play(at(3), DRUMS, SNARE, 104, 0.1)
        elif style == "swing":
            for k in range(beats_per_bar):
                song.play(at(k), DRUMS, RIDE, 82, 0.2)
                if k % 2 == 1:
                    song.play(at(k + 2 / 3), DRUMS, RIDE, 62, 0.2)
                    song.play(at(k), DRUMS, PEDAL_HAT, 70, 0.05)
            if rng.random() < 0.3:
                song.play(at(3 + 2 / 3), DRUMS, SNARE, 60, 0.05)
        elif style == "shuffle":
            for k in range(beats_per_bar):
                song.play(at(k), DRUMS, HAT, 76, 0.05)
                song.play(at(k + 2 / 3), DRUMS, HAT, 56, 0.05)
                song.play(at(k), DRUMS, KICK if k % 2 == 0 else SNARE, 96, 0.1)
        elif style == "waltz":
            song.play(at(0), DRUMS, KICK, 90, 0.1)
            song.play(at(1), DRUMS, HAT, 60, 0.05)
            song.play(at(2), DRUMS, HAT, 60, 0.05)
            if rng.random() < 0.5:
                song.play(at(1), DRUMS, RIM, 55, 0.05)
        elif style == "sixeight":
            for e in range(6):
                song.play(at(e / 3.0), DRUMS, HAT, 70 if e % 3 == 0 else 48, 0.05)
            song.play(at(0), DRUMS, KICK, 100, 0.1)
            song.play(at(1), DRUMS, SNARE, 92, 0.1)
            if rng.random() < 0.4:
                song.play(at(5 / 3), DRUMS, KICK, 70, 0.1)
        else:  # a rock beat, with a fill before every fourth bar's end
            for k in range(beats_per_bar * 2):
                song.play(at(k / 2), DRUMS, HAT, 74 if k % 2 == 0 else 54, 0.05)
            song.play(at(0), DRUMS, KICK, 104, 0.1)
            song.play(at(2.5 if rng.random() < 0.5 else 2), DRUMS, KICK, 92, 0.1)
            song.play(at(1), DRUMS, SNARE, 100, 0.1)
            song.play(at(3), DRUMS, SNARE, 100, 0.1)
            if bar % 4 == 3:
                for s in range(4):
                    song.play(at(3 + s / 4), DRUMS, SNARE, 70 + 8 * s, 0.05)


def compose(kind, rng):
    seconds = float(rng.uniform(30, 60))
    song = Song(rng)
    meter, beats_per_bar = "4/4", 4
    if kind == "syncopated":
        bpm = float(rng.uniform(70, 150))
        grid = Grid(steady_beats(bpm, seconds))
        song.program(1, int(rng.choice([33, 34, 38]))); song.program(2, int(rng.choice([27, 28, 16, 4]))); song.program(3, int(rng.choice([56, 65, 73, 80])))
        harmony(song, grid, 4, "syncopated", rng)
        drums(song, grid, 4, "syncopated", rng)
    elif kind == "tempochange":
        bpm = float(rng.uniform(72, 150))
        grid = Grid(changing_beats(rng, bpm, seconds))
        song.program(1, int(rng.choice([33, 34]))); song.program(2, int(rng.choice([48, 89, 0]))); song.program(3, int(rng.choice([30, 29, 81, 66])))
        harmony(song, grid, 4, "plain", rng)
        drums(song, grid, 4, "rock", rng)
    elif kind == "breaks":
        bpm = float(rng.uniform(84, 160))
        grid = Grid(steady_beats(bpm, seconds))
        total_bars = (len(grid) - 1) // 4
        skip = set()
        bar = int(rng.integers(3, 6))
        while bar < total_bars - 2:
            n = int(rng.integers(1, 5))
            skip.update(range(bar, bar + n))
            bar += n + int(rng.integers(3, 7))
        song.program(1, int(rng.choice([33, 35, 38]))); song.program(2, int(rng.choice([0, 4, 48, 91]))); song.program(3, int(rng.choice([25, 61, 71, 81])))
        harmony(song, grid, 4, "plain", rng)
        drums(song, grid, 4, "rock", rng, skip_bars=skip)
    elif kind == "fastswing":
        bpm = float(rng.uniform(172, 230))
        grid = Grid(steady_beats(bpm, seconds))
        song.program(1, 32); song.program(2, int(rng.choice([0, 4, 26]))); song.program(3, int(rng.choice([65, 66, 56, 11])))
        harmony(song, grid, 4, "swing", rng)
        drums(song, grid, 4, "swing", rng)
    elif kind == "slowshuffle":
        bpm = float(rng.uniform(56, 82))
        grid = Grid(steady_beats(bpm, seconds))
        song.program(1, int(rng.choice([33, 34]))); song.program(2, int(rng.choice([16, 17, 27, 29]))); song.program(3, int(rng.choice([22, 27, 65, 66])))
        harmony(song, grid, 4, "shuffle", rng)
        drums(song, grid, 4, "shuffle", rng)
    elif kind == "waltz":
        meter, beats_per_bar = "3/4", 3
        bpm = float(rng.uniform(90, 180))
        grid = Grid(steady_beats(bpm, seconds))
        song.program(1, int(rng.choice([32, 43, 58]))); song.program(2, int(rng.choice([21, 0, 46, 48]))); song.program(3, int(rng.choice([40, 73, 21, 68])))
        harmony(song, grid, 3, "waltz", rng)
        if rng.random() < 0.6:
            drums(song, grid, 3, "waltz", rng)
    elif kind == "sixeight":
        meter, beats_per_bar = "6/8", 2
        bpm = float(rng.uniform(48, 80))  # dotted quarters a minute
        grid = Grid(steady_beats(bpm, seconds))
        song.program(1, int(rng.choice([33, 32, 42]))); song.program(2, int(rng.choice([24, 25, 46, 0]))); song.program(3, int(rng.choice([71, 72, 40, 74])))
        # Bars of two dotted-quarter beats: harmony is written a bar at a time of six eighths.
        harmony(song, grid, 2, "sixeight", rng)
        drums(song, grid, 2, "sixeight", rng)
    else:  # nodrums
        beats_per_bar = int(rng.choice([3, 4]))
        meter = f"{beats_per_bar}/4"
        bpm = float(rng.uniform(66, 140))
        grid = Grid(steady_beats(bpm, seconds))
        solo = int(rng.choice([0, 1, 24, 46, 4]))
        song.program(1, solo); song.program(3, solo)
        harmony(song, grid, beats_per_bar, "solo", rng)
    beats = [t for t in grid.times if t < seconds - 0.1]
    classes = [kind] if kind == "nodrums" else [kind, "drums"]
    classes.append({"4/4": "duple", "3/4": "triple", "6/8": "compound"}[meter])
    classes.append("slow" if bpm < 90 else ("mid" if bpm < 130 else "fast"))
    return song, beats, seconds, bpm, meter, classes


def render(song, seconds, soundfont, wav_path):
    with tempfile.TemporaryDirectory() as tmp:
        mid = os.path.join(tmp, "song.mid")
        song.save(mid)
        raw = os.path.join(tmp, "raw.wav")
        r = subprocess.run(["fluidsynth", "-ni", "-q", "-g", "0.4", "-r", str(RATE), "-O", "s16", "-T", "wav",
                            "-F", raw, soundfont, mid], capture_output=True, text=True)
        if r.returncode != 0 or not os.path.exists(raw):
            raise RuntimeError(f"fluidsynth failed: {r.stderr.strip()}")
        with wave.open(raw) as w:
            ch = w.getnchannels()
            x = np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(np.float32).reshape(-1, ch)
    x = x[: int(seconds * RATE)]
    peak = float(np.abs(x).max()) or 1.0
    pcm = np.clip(np.round(x * (0.89 * 32767 / peak)), -32768, 32767).astype("<i2")
    with wave.open(wav_path, "wb") as w:
        w.setnchannels(pcm.shape[1])
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())
    return pcm.shape[1]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("outdir", nargs="?")
    ap.add_argument("--per-kind", type=int, default=3)
    ap.add_argument("--seed", type=int, default=90417)
    ap.add_argument("--find-soundfont", action="store_true")
    args = ap.parse_args()
    soundfont = find_soundfont()
    if args.find_soundfont:
        print(soundfont or "")
        return 0 if soundfont else 1
    if not args.outdir:
        ap.error("the folder to write the set to is missing")
    if not soundfont:
        print("make-heldout-synth: no General MIDI soundfont (fluid-soundfont-gm)", file=sys.stderr)
        return 1
    os.makedirs(args.outdir, exist_ok=True)
    rows = []
    for k, kind in enumerate(KINDS):
        for n in range(args.per_kind):
            rng = np.random.default_rng([args.seed, k, n])
            song, beats, seconds, bpm, meter, classes = compose(kind, rng)
            name = f"{kind}-{n}"
            channels = render(song, seconds, soundfont, os.path.join(args.outdir, name + ".wav"))
            with open(os.path.join(args.outdir, name + ".beats"), "w") as f:
                f.writelines(f"{b:.4f}\n" for b in beats)
            rows.append(f"{name}.wav\t{kind}\t{bpm:.1f}\t{meter}\t{channels}\t{RATE}\t{','.join(classes)}\n")
    with open(os.path.join(args.outdir, "set.tsv"), "w") as f:
        f.write("file\tkind\tbpm\tmeter\tchannels\trate\tclasses\n")
        f.writelines(rows)
    print(f"make-heldout-synth: {len(rows)} songs in {args.outdir}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
