#!/usr/bin/python3
"""Builds a held-out set of real compositions with exact beats from the music that Debian's
packages ship, so the beat tracker is judged on songs nobody composed for it. None of this
music may ever be used to train or tune the tracker: it is the check.

make-heldout-set.py OUTDIR [--seconds S] [--jobs N] [--list]

Sources (each used when its package is installed; --list says which are):
  openttd-openmsx          a game soundtrack written as MIDI
  planetblupi-music-midi   a game soundtrack written as MIDI
  mma                      the accompaniment generator's example songs (MIDI, many styles);
                           files under 30 s or 150 notes are left out
  fretsonfire-songs-*      band recordings (Ogg), each with a charted notes.mid tempo map
A file whose notes are another's (a copy, or the same song with other lyrics) is used once.

MIDI pieces are rendered with fluidsynth and a General MIDI soundfont (the one
make-midi-set.py finds) once as written and, when they have drums, once more with the drum
channel (10) removed. Every piece is cut to its first S seconds (default 150), cut in the
MIDI before rendering so long pieces render quickly.

The true beats come from each MIDI file's own tempo map and time signatures: a beat is the
time signature's denominator (a quarter in 4/4, 3/4, 5/4 or 6/4; a half in 2/2), except in
compound meters (6/8, 9/8, 12/8), whose beat is the dotted quarter, as a listener taps it,
unless the notes move in quarters there (on the second and fourth eighths of each six
clearly more than on the fourth alone): a "6/8" heard in three quarters has quarter beats.
A file without a time signature is 4/4, without a tempo 120 BPM, as MIDI defines. Beats run
from the one at or before the first note to the end of the music. Some files play every note
a constant few ticks after the notated grid (a lead-in written into the file); their beats
move with the notes (TempoMap._lead). For the band recordings the beats are the quarters of
notes.mid's tempo map (the charts carry no meter that says otherwise), on the recording's
clock, which the chart shares (time 0 is the start of both), from the beat before the
recording is first audible.

The truth is checked without ears: for every piece the spectral-flux onset strength of the
audio is sampled at the true beats shifted by -150 ... +150 ms, and the shift where it is
strongest is written to set.tsv (check_ms). Beats that sit on the music give a shift near 0;
a recording whose chart were offset would show it there. Swung or syncopated pieces can
peak on the "and" instead, so the second check is the peers': their beats, where they hold
the true tempo, should sit within about 10 ms of the truth throughout the set.

Writes OUTDIR/<name>.wav (44.1 kHz, 16-bit stereo), OUTDIR/<name>.beats (one time a line)
and OUTDIR/set.tsv: file, kind, bpm, meter, channels, rate, classes, check_ms. kind is
drums, nodrums, drumsremoved or band; classes adds tempochange (the tempo map moves by
more than 5 % within the excerpt), the meter (duple, triple, compound, or oddmeter: 5/4,
6/4, 7/8 ...) and the tempo range (slow < 90 BPM <= mid < 130 BPM <= fast, from the median
beat period).
"""

import argparse
import concurrent.futures as cf
import glob
import importlib.util
import os
import subprocess
import sys
import tempfile
import wave

import mido
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 44100
DRUM_CHANNEL = 9  # channel 10 in MIDI's own counting

MIDI_SOURCES = [
    ("openmsx", "/usr/share/games/openttd/baseset/openmsx/*.mid"),
    ("blupi", "/usr/share/planetblupi/music/*.mid"),
    ("mma", "/usr/share/doc/mma/examples/**/*.mid"),
]
MIN_SECONDS, MIN_NOTES = 30.0, 150  # shorter files are demonstrations of a feature, not pieces
BAND_SOURCES = "/usr/share/games/fretsonfire/data/songs/*/*/notes.mid"


def find_soundfont():
    """The soundfont the project's MIDI set renders with (same rule, same file)."""
    module_origin = importlib.util.spec_from_file_location("make_midi_set", os.path.join(HERE, "make-midi-set.py"))
    mod = importlib.util.module_from_spec(module_origin)
    module_origin.loader.exec_module(mod)
    return mod.find_soundfont()


class TempoMap:
    """Ticks to seconds, and the beats, from a MIDI file's merged tempo and meter events."""

    def __init__(self, midi):
        self.ppq = midi.ticks_per_beat
        tempos, meters, first_note, last_tick, tick = [], [], None, 0, 0
        for msg in mido.merge_tracks(midi.tracks):
            tick += msg.time
            if msg.type == "set_tempo":
                tempos.append((tick, msg.tempo))
            elif msg.type == "time_signature":
                meters.append((tick, msg.numerator, msg.denominator))
            elif msg.type in ("note_on", "note_off"):
                if msg.type == "note_on" and msg.velocity > 0 and first_note is None:
                    first_note = tick
                last_tick = tick
        # Several events at one tick: the last one holds.
        self.tempos = self._last_per_tick(tempos) or [(0, 500000)]
        if self.tempos[0][0] > 0:
            self.tempos.insert(0, (0, 500000))
        self.meters = self._last_per_tick(meters) or [(0, 4, 4)]
        if self.meters[0][0] > 0:
            self.meters.insert(0, (0, 4, 4))
        self.first_note = first_note or 0
        self.last_tick = last_tick
        self.notes = np.array(list(self._note_ticks(midi)), dtype=float)
        self.lead = self._lead(self.notes)
        # A bar written as 6/8 whose notes move in quarters is heard in three (see quarter_feel).
        self.quarter_feel = {i for i, (t0, num, den) in enumerate(self.meters)
                             if den == 8 and num in (6, 9, 12) and self._moves_in_quarters(i)}
        # Seconds at each tempo event, for seconds().
        self.starts = [0.0]
        for (t0, us), (t1, _) in zip(self.tempos, self.tempos[1:]):
            self.starts.append(self.starts[-1] + (t1 - t0) * us / 1e6 / self.ppq)

    @staticmethod
    def _note_ticks(midi):
        tick = 0
        for msg in mido.merge_tracks(midi.tracks):
            tick += msg.time
            if msg.type == "note_on" and msg.velocity > 0:
                yield tick

    def _moves_in_quarters(self, i):
        """Whether the notes of the i-th meter's stretch (a compound meter) fall on its quarters
        (the second and fourth eighths of each six) clearly more than on its dotted-quarter
        half bar (the fourth eighth): then the piece is heard in three quarters a bar, not in
        dotted quarters."""
        t0, num, den = self.meters[i]
        t1 = self.meters[i + 1][0] if i + 1 < len(self.meters) else float("inf")
        eighth = self.ppq / 2
        notes = self.notes[(self.notes >= t0) & (self.notes < t1)] - t0 - self.lead
        pos = np.round(notes / eighth)
        on_grid = np.abs(notes - pos * eighth) <= self.ppq / 16
        six = (pos[on_grid] % 6).astype(int)
        count = np.bincount(six, minlength=6)
        return (count[2] + count[4]) / 2.0 > 1.5 * max(count[3], 1)

    def _lead(self, notes):
        """Ticks by which the notes sit after the notated grid throughout the file (a lead-in
        written into some files: every note a constant few ticks late). The shift, within an
        eighth of a beat, that puts the notes closest to the grid of sixteenths and triplet
        eighths; kept only when it fits clearly better than no shift does."""
        if len(notes) == 0:
            return 0
        notes = np.asarray(notes, dtype=float)
        tol = self.ppq / 32.0

        def fit(shift):
            d16 = np.abs((notes - shift + self.ppq / 8) % (self.ppq / 4) - self.ppq / 8)
            d12 = np.abs((notes - shift + self.ppq / 6) % (self.ppq / 3) - self.ppq / 6)
            return float(np.maximum(0.0, 1.0 - np.minimum(d16, d12) / tol).sum())

        shifts = range(-self.ppq // 8, self.ppq // 8 + 1)
        best = max(shifts, key=lambda sh: (fit(sh), -abs(sh)))
        if fit(best) >= 1.5 * fit(0) and fit(best) >= 0.3 * len(notes):
            return int(best)
        return 0

    @staticmethod
    def _last_per_tick(events):
        out = {}
        for e in events:
            out[e[0]] = e
        return [out[t] for t in sorted(out)]

    def seconds(self, tick):
        i = max(j for j, (t, _) in enumerate(self.tempos) if t <= tick)
        t0, us = self.tempos[i]
        return self.starts[i] + (tick - t0) * us / 1e6 / self.ppq

    def tick_at(self, seconds):
        i = max(j for j, s in enumerate(self.starts) if s <= seconds)
        t0, us = self.tempos[i]
        return int(t0 + (seconds - self.starts[i]) * 1e6 * self.ppq / us)

    def beat_ticks(self, end_tick):
        """Beat ticks from 0 to end_tick: each bar starts on a meter event or after the last bar,
        and is cut into beats by its meter (the dotted quarter in 6/8, 9/8, 12/8)."""
        beats = []
        for i, (t0, num, den) in enumerate(self.meters):
            t_end = self.meters[i + 1][0] if i + 1 < len(self.meters) else end_tick + 1
            step = self.ppq if i in self.quarter_feel else beat_step(self.ppq, num, den)
            t = t0
            while t < min(t_end, end_tick + 1):
                beats.append(t)
                t += step
        return beats

    def meter_at(self, tick):
        return next(m for m in reversed(self.meters) if m[0] <= tick)


def beat_step(ppq, num, den):
    whole = 4 * ppq
    if den == 8 and num in (6, 9, 12):
        return 3 * whole // 8
    return whole // den


def meter_class(num, den):
    if den == 8 and num in (6, 9, 12):
        return "compound"
    if num in (2, 4) or (num == 1 and den == 4):
        return "duple"
    if num == 3:
        return "triple"
    return "oddmeter"


def tempo_class(bpm):
    return "slow" if bpm < 90 else ("mid" if bpm < 130 else "fast")


def cut_midi(midi, end_tick, drop_drums):
    """The file up to end_tick (every note still held is released there), without the drum
    channel when asked."""
    out = mido.MidiFile(type=midi.type, ticks_per_beat=midi.ticks_per_beat)
    for track in midi.tracks:
        new = mido.MidiTrack()
        tick, last = 0, 0
        for msg in track:
            tick += msg.time
            if msg.is_meta and msg.type == "end_of_track":
                continue
            if tick > end_tick:
                break
            if drop_drums and not msg.is_meta and hasattr(msg, "channel") and msg.channel == DRUM_CHANNEL:
                continue
            new.append(msg.copy(time=tick - last))
            last = tick
        for ch in range(16):
            new.append(mido.Message("control_change", channel=ch, control=123, value=0, time=end_tick - last if ch == 0 else 0))
        new.append(mido.MetaMessage("end_of_track", time=0))
        out.tracks.append(new)
    return out


def read_wav(path):
    with wave.open(path) as w:
        ch, n = w.getnchannels(), w.getnframes()
        x = np.frombuffer(w.readframes(n), "<i2").astype(np.float32) / 32768.0
    return x.reshape(-1, ch)


def write_wav(path, x):
    peak = float(np.max(np.abs(x))) if x.size else 0.0
    if peak > 0:
        x = x * (0.89 / peak)  # -1 dBFS, the same loudness for every piece
    pcm = np.clip(np.round(x * 32767), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(x.shape[1])
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def onset_strength(x):
    """Spectral flux of the mono mix, 100 frames a second."""
    mono = x.mean(axis=1)
    hop, n = RATE // 100, 2048
    frames = 1 + max(0, (len(mono) - n) // hop)
    win = np.hanning(n).astype(np.float32)
    idx = np.arange(n)[None, :] + hop * np.arange(frames)[:, None]
    spectra = np.log1p(100 * np.abs(np.fft.rfft(mono[idx] * win, axis=1)))
    flux = np.maximum(np.diff(spectra, axis=0), 0).sum(axis=1)
    # Times at the centre of the later frame of each pair.
    return np.concatenate([[0.0], flux]), (np.arange(frames) * hop + n / 2) / RATE


def check_shift(x, beats):
    """The shift (ms) of the beats where the onset strength is strongest, within ±150 ms."""
    flux, times = onset_strength(x)
    beats = np.asarray(beats)
    beats = beats[(beats > 0.2) & (beats < times[-1] - 0.2)]
    if len(beats) < 8:
        return float("nan")
    shifts = np.arange(-150, 151, 5)
    strength = [np.interp(beats + s / 1000.0, times, flux).mean() for s in shifts]
    return int(shifts[int(np.argmax(strength))])


def render_midi(job, soundfont, seconds):
    name, path, drop_drums = job
    midi = mido.MidiFile(path)
    tmap = TempoMap(midi)
    end_s = min(seconds, tmap.seconds(tmap.last_tick))
    end_tick = tmap.tick_at(end_s)
    with tempfile.TemporaryDirectory() as tmp:
        mid = os.path.join(tmp, "cut.mid")
        cut_midi(midi, end_tick, drop_drums).save(mid)
        raw = os.path.join(tmp, "out.wav")
        r = subprocess.run(["fluidsynth", "-ni", "-q", "-g", "0.4", "-r", str(RATE), "-O", "s16", "-T", "wav",
                            "-F", raw, soundfont, mid], capture_output=True, text=True)
        if r.returncode != 0 or not os.path.exists(raw):
            raise RuntimeError(f"fluidsynth failed on {path}: {r.stderr.strip()}")
        x = read_wav(raw)[: int(end_s * RATE)]
    first = max(t for t in tmap.beat_ticks(tmap.first_note) if t <= tmap.first_note)
    beats = [tmap.seconds(t + tmap.lead) for t in tmap.beat_ticks(end_tick) if t >= first]
    beats = [b for b in beats if b < end_s - 0.05]
    return name, x, beats, tmap, end_tick


def render_band(job, seconds):
    name, chart = job
    folder = os.path.dirname(chart)
    parts = [p for p in ("song.ogg", "guitar.ogg", "rhythm.ogg") if os.path.exists(os.path.join(folder, p))]
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "mix.wav")
        cmd = ["ffmpeg", "-v", "error", "-y"]
        for p in parts:
            cmd += ["-i", os.path.join(folder, p)]
        cmd += ["-filter_complex", f"amix=inputs={len(parts)}:normalize=0:duration=longest", "-ac", "2",
                "-ar", str(RATE), "-t", str(seconds), "-c:a", "pcm_s16le", raw]
        r = subprocess.run(cmd, capture_output=True, text=True)
        if r.returncode != 0:
            raise RuntimeError(f"ffmpeg failed on {folder}: {r.stderr.strip()}")
        x = read_wav(raw)
    midi = mido.MidiFile(chart)
    tmap = TempoMap(midi)
    tmap.meters = [(0, 4, 4)]  # the charts' meters are not the music's: their beats are quarters
    end_s = len(x) / RATE
    last_s = min(end_s, tmap.seconds(tmap.last_tick) + 2.0)
    end_tick = tmap.tick_at(last_s)
    # Charts often start their notes late while the band plays from the top: the beats
    # start at the one before the recording is first audible (-40 dB of its peak).
    loud = np.flatnonzero(np.abs(x).max(axis=1) > 0.01 * np.abs(x).max())
    start = loud[0] / RATE if len(loud) else 0.0
    beats = [tmap.seconds(t) for t in tmap.beat_ticks(end_tick)]
    beats = [b for i, b in enumerate(beats) if (i + 1 < len(beats) and beats[i + 1] > start) and b < end_s - 0.05]
    return name, x, beats, tmap, end_tick


def describe(kind, tmap, end_tick, beats):
    periods = np.diff(beats)
    bpm = 60.0 / float(np.median(periods)) if len(periods) else 0.0
    # Tempi and meters in play from the first note on (some files open with a silent bar
    # at a default tempo).
    start = tmap.first_note
    active = [us for i, (t, us) in enumerate(tmap.tempos)
              if t <= end_tick and (i + 1 == len(tmap.tempos) or tmap.tempos[i + 1][0] > start)]
    ratio = max(active) / min(active) if active else 1.0
    # The meter that covers most of the excerpt.
    spans = {}
    for i, (t0, num, den) in enumerate(tmap.meters):
        t1 = min(tmap.meters[i + 1][0] if i + 1 < len(tmap.meters) else end_tick, end_tick)
        if t1 > max(t0, start):
            spans[(num, den)] = spans.get((num, den), 0) + t1 - max(t0, start)
    num, den = max(spans, key=spans.get) if spans else (4, 4)
    if tmap.quarter_feel and meter_class(num, den) == "compound":
        num, den = num // 2, 4  # written as 6/8, heard in three
    classes = [kind]
    if ratio > 1.05:
        classes.append("tempochange")
    classes += [meter_class(num, den), tempo_class(bpm)]
    return bpm, f"{num}/{den}", classes


def jobs_from_packages():
    midi_jobs, band_jobs, found = [], [], []
    names, seen = set(), set()
    for label, pattern in MIDI_SOURCES:
        files = sorted(glob.glob(pattern, recursive=True))
        used = 0
        for f in files:
            base = f"{label}-{os.path.splitext(os.path.basename(f))[0]}"
            if base in names:  # the same name in another folder
                base = f"{label}-{os.path.basename(os.path.dirname(f))}-{os.path.splitext(os.path.basename(f))[0]}"
            try:
                midi = mido.MidiFile(f)
                notes = [m for t in midi.tracks for m in t if m.type == "note_on" and m.velocity > 0]
                if len(notes) < MIN_NOTES or midi.length < MIN_SECONDS:
                    continue
                # The same music again (a copy, or the same song with other lyrics) counts once.
                pitches = np.bincount([m.note for m in notes if m.channel != DRUM_CHANNEL], minlength=128)
                sig = tuple(np.round(pitches / max(1, pitches.sum()), 2)), round(midi.length)
                if sig in seen:
                    continue
                seen.add(sig)
                names.add(base)
                has_drums = any(m.channel == DRUM_CHANNEL for m in notes)
            except Exception as e:  # a damaged file is left out, said aloud
                print(f"make-heldout-set: {f} is not a readable MIDI file ({e}); left out", file=sys.stderr)
                continue
            used += 1
            if has_drums:
                midi_jobs.append(("drums", (base, f, False)))
                midi_jobs.append(("drumsremoved", (base + "-nodrums", f, True)))
            else:
                midi_jobs.append(("nodrums", (base, f, False)))
        found.append((label, used))
    charts = sorted(glob.glob(BAND_SOURCES))
    found.append(("fretsonfire", len(charts)))
    for c in charts:
        name = "band-" + "".join(ch if ch.isalnum() else "_" for ch in os.path.basename(os.path.dirname(c))).lower()
        band_jobs.append(("band", (name, c)))
    return midi_jobs, band_jobs, found


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("outdir", nargs="?")
    ap.add_argument("--seconds", type=float, default=150.0)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--list", action="store_true", help="say which sources are installed and stop")
    args = ap.parse_args()
    midi_jobs, band_jobs, found = jobs_from_packages()
    if args.list:
        for label, n in found:
            print(f"{label}: {n} files")
        return 0
    if not args.outdir:
        ap.error("the folder to write the set to is missing")
    if not midi_jobs and not band_jobs:
        print("make-heldout-set: none of the music packages is installed (scripts/install-deps --bench)",
              file=sys.stderr)
        return 1
    soundfont = find_soundfont()
    if midi_jobs and (not soundfont or not subprocess.run(["which", "fluidsynth"], capture_output=True).stdout):
        print("make-heldout-set: fluidsynth or a General MIDI soundfont is missing", file=sys.stderr)
        return 1
    os.makedirs(args.outdir, exist_ok=True)
    rows = []
    with cf.ThreadPoolExecutor(args.jobs) as pool:
        futures = [(kind, pool.submit(render_midi, job, soundfont, args.seconds)) for kind, job in midi_jobs]
        futures += [(kind, pool.submit(render_band, job, args.seconds)) for kind, job in band_jobs]
        for kind, fut in futures:
            try:
                name, x, beats, tmap, end_tick = fut.result()
            except Exception as e:
                print(f"make-heldout-set: {e}; left out", file=sys.stderr)
                continue
            if len(beats) < 8 or len(x) < 10 * RATE:
                print(f"make-heldout-set: {name} is too short to score; left out", file=sys.stderr)
                continue
            write_wav(os.path.join(args.outdir, name + ".wav"), x)
            with open(os.path.join(args.outdir, name + ".beats"), "w") as f:
                f.writelines(f"{b:.4f}\n" for b in beats)
            bpm, meter, classes = describe(kind, tmap, end_tick, beats)
            shift = check_shift(x, beats)
            rows.append(f"{name}.wav\t{kind}\t{bpm:.1f}\t{meter}\t2\t{RATE}\t{','.join(classes)}\t{shift}\n")
    with open(os.path.join(args.outdir, "set.tsv"), "w") as f:
        f.write("file\tkind\tbpm\tmeter\tchannels\trate\tclasses\tcheck_ms\n")
        f.writelines(rows)
    print(f"make-heldout-set: {len(rows)} pieces in {args.outdir}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
