#!/usr/bin/python3
"""Composes songs as MIDI and renders them with fluidsynth and a General MIDI soundfont, so
the beat tracker can be trained and checked on real instruments with exact beats.

make-midi-set.py OUTDIR [--songs N] [--seconds S] [--seed K] [--augment] [--codec] [--kinds A,B] [--ambient N]

Writes OUTDIR/<kind>-<n>.wav, OUTDIR/<kind>-<n>.beats (the true beat times, one per line,
from the song's own tempo map) and OUTDIR/set.tsv (file, kind, bpm, meter, channels, rate),
like the other set makers. Every song draws its tempo (log-uniform 60-200 BPM), meter (2/4,
3/4, 4/4 or 6/8, whose beat is the dotted quarter), feel (straight, swing or shuffle), a
drum kit or none (kicks on the "and", anticipations and fills among the patterns), a bass,
chords and a melody on instruments of the General MIDI set, and a tempo path (steady, a
ramp, a sudden change, or rubato); players are a few milliseconds off and vary their touch.
The later kinds add a fast swing (140-205 BPM, on a ride), grooves whose drums are left out,
solo piano, strings, guitar or pads (mostly rubato), breaks where the band stops while the
beat goes on, chords anticipating the bar over kicks on the "and", and 7/8 grouped 2+2+3
(three beats a bar, the last one and a half times as long), grooves written with drums and
rendered without them, and slow songs (55-92 BPM). --kinds picks some of them.
With --codec most songs also go through MP3, Vorbis or Opus and back. With --augment the rendered audio is also shifted in gain, tilted in EQ, given noise and a
short room, at random. --ambient N adds N songs without a pulse (long pad and bell notes
at random times, no drums), whose beat files are empty. Needs Debian's fluidsynth and a General MIDI soundfont
(fluid-soundfont-gm, or the file $TOVO_SOUNDFONT names). Deterministic from
--seed.
"""

import argparse
import math
import os
import struct
import subprocess
import tempfile
import wave

import numpy as np
from scipy.signal import butter, fftconvolve, sosfilt

# The General MIDI soundfont: $TOVO_SOUNDFONT, else the first (by name) of the system's
# soundfont folder, so the same machine always renders with the same one.
SOUNDFONT_DIR = "/usr/share/sounds/sf2"
SOUNDFONT = None  # found by main()


def find_soundfont():
    chosen = os.environ.get("TOVO_SOUNDFONT")
    if chosen:
        return chosen if os.path.isfile(chosen) else None
    try:
        names = sorted(n for n in os.listdir(SOUNDFONT_DIR) if n.lower().endswith(".sf2"))
    except OSError:
        return None
    for name in names:
        path = os.path.join(SOUNDFONT_DIR, name)
        if os.path.isfile(path):
            return path
    return None


PPQ = 480  # ticks per beat (the tempo map counts beats, whatever the meter writes)
KINDS = ["steady", "swing", "nodrums", "change", "ramp", "rubato", "waltz", "compound", "syncopated",
         "fastswing", "undrummed", "solo", "breaks", "anticipated", "septuple"]
# Made only when --kinds names them, so the sets of all kinds stay as they were.
LATER_KINDS = ["stripped", "slow"]
# Beats a bar, steps a beat. A bar of 7/8 is grouped 2+2+3: three beats, the last one and
# a half times as long as the others.
METERS = {"2/4": (2, 2), "3/4": (3, 2), "4/4": (4, 2), "6/8": (2, 3), "7/8": (3, 2)}
SOLO_PROGRAMS = [0, 1, 2, 4, 6, 24, 25, 26, 40, 42, 46, 48, 49, 52, 88, 89, 90, 91]

CHORD_PROGRAMS = [0, 1, 4, 5, 16, 17, 19, 24, 25, 26, 27, 46, 48, 49, 50, 52, 61, 88, 89, 90]
MELODY_PROGRAMS = [0, 6, 11, 12, 13, 22, 40, 41, 56, 57, 60, 64, 65, 66, 68, 71, 73, 74, 80, 81]
BASS_PROGRAMS = [32, 33, 34, 35, 36, 38, 39, 42, 43, 58]


def var_len(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def write_midi(path, tracks):
    """tracks: lists of (tick, bytes); one type-1 file."""
    chunks = [b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), PPQ)]
    for events in tracks:
        events = sorted(events, key=lambda e: (e[0], e[1][0] & 0xF0 != 0x80))
        data, last = bytearray(), 0
        for tick, msg in events:
            data += var_len(max(0, tick - last)) + msg
            last = max(last, tick)
        data += var_len(0) + b"\xff\x2f\x00"
        chunks.append(b"MTrk" + struct.pack(">I", len(data)) + bytes(data))
    with open(path, "wb") as f:
        f.write(b"".join(chunks))


class Song:
    def __init__(self, kind, rng, seconds):
        self.kind, self.rng = kind, rng
        if kind in KINDS[KINDS.index("fastswing"):] + LATER_KINDS:
            self.init_more(kind, rng, seconds)
            return
        meter = {"waltz": "3/4", "compound": "6/8"}.get(kind) or str(rng.choice(["2/4", "3/4", "4/4", "4/4", "4/4", "6/8"]))
        if kind in ("steady", "swing", "syncopated", "change", "ramp") and meter == "6/8":
            meter = "4/4"
        self.meter = meter
        self.per_bar, self.steps = METERS[meter]
        lo, hi = (50, 120) if meter == "6/8" else (60, 200)
        if kind == "swing":
            lo, hi = 70, 190
        self.bpm = float(math.exp(rng.uniform(math.log(lo), math.log(hi))))
        self.swing = 0.5
        if kind == "swing" or (self.steps == 2 and rng.random() < 0.15):
            self.swing = float(rng.uniform(0.6, 0.7))
        self.drums = kind != "nodrums" and rng.random() < 0.85
        self.seconds = seconds
        self.beats = self.tempo_path(seconds)

    def init_more(self, kind, rng, seconds):
        """The kinds added later, drawing from `rng` in an order of their own, so the
        songs of the first kinds stay as they were."""
        self.meter = {"septuple": "7/8"}.get(kind) or str(rng.choice(["2/4", "3/4", "4/4", "4/4", "4/4", "6/8"]))
        if kind in ("fastswing", "anticipated", "breaks") and self.meter in ("6/8", "3/4"):
            self.meter = "4/4"
        self.per_bar, self.steps = METERS[self.meter]
        lo, hi = {"fastswing": (140, 205), "septuple": (70, 140), "solo": (60, 150), "slow": (55, 92)}.get(kind, (60, 200))
        if self.meter == "6/8":
            lo, hi = 45, 110
        self.bpm = float(math.exp(rng.uniform(math.log(lo), math.log(hi))))
        self.swing = 0.5
        if kind == "fastswing" or (self.steps == 2 and kind != "septuple" and rng.random() < 0.3):
            self.swing = float(rng.uniform(0.6, 0.7))
        self.drums = kind in ("fastswing", "breaks", "anticipated", "stripped") or (kind == "septuple" and rng.random() < 0.7)
        if kind == "slow":
            self.drums = rng.random() < 0.5
        self.seconds = seconds
        # The solo pieces wander as a player alone does; some of the others change tempo.
        self.path = "steady"
        # Bars where the band stops (all but a held chord, or everyone) while the beat goes on.
        self.breaks = set()
        if kind == "breaks":
            bar, bars = int(rng.integers(3, 7)), int(seconds * self.bpm / 60.0 / self.per_bar) + 2
            while bar < bars:
                length = int(rng.choice([1, 1, 2, 2, 4]))
                self.breaks.update(range(bar, bar + length))
                bar += length + int(rng.integers(3, 9))
        if kind == "solo":
            self.path = str(rng.choice(["rubato", "rubato", "steady", "ramp"]))
        elif rng.random() < 0.3:
            self.path = str(rng.choice(["change", "ramp", "rubato"]))
        self.beats = self.tempo_path(seconds)

    def steps_at(self, beat):
        """Steps in this beat: the last beat of a bar of 7/8 has three."""
        if self.meter == "7/8" and beat % 3 == 2:
            return 3
        return self.steps

    def tempo_path(self, seconds):
        rng, bpm, beats, t = self.rng, self.bpm, [], 0.0
        n = int(seconds * bpm / 60.0) + 8
        path = getattr(self, "path", self.kind)
        if path == "change":
            ratio = float(rng.choice([0.67, 0.75, 0.8, 1.25, 1.33, 1.5]))
            at = int(n * rng.uniform(0.35, 0.6)) // self.per_bar * self.per_bar
            bpms = [bpm if i < at else min(210, max(55, bpm * ratio)) for i in range(n)]
        elif path == "ramp":
            end = bpm * float(rng.uniform(0.8, 1.25))
            bpms = [bpm + (end - bpm) * i / n for i in range(n)]
        elif path == "rubato":
            wander = np.cumsum(rng.normal(0, 0.012, n))
            wander -= np.convolve(wander, np.ones(16) / 16, "same") * 0.5
            bpms = list(bpm * np.exp(np.clip(wander, -0.12, 0.12)))
        else:
            bpms = [bpm * (1 + rng.normal(0, 0.002)) for _ in range(n)]
        if self.meter == "7/8":  # the eighths stay even: the long beat is a slower one
            bpms = [b * (2.0 / 3.0 if i % 3 == 2 else 1.0) for i, b in enumerate(bpms)]
        self.bpms = bpms
        for b in bpms:
            beats.append(t)
            t += 60.0 / b
            if t > seconds:
                break
        return beats

    def compose_ambient(self, seconds):
        """Long notes at random times on pads, strings and bells: no pulse at all."""
        rng, tracks = self.rng, []
        self.bpms = [60.0]
        self.beats = []
        conductor = [(0, b"\xff\x51\x03" + int(1e6).to_bytes(3, "big"))]  # a tick is 1/480 s
        tracks.append(conductor)
        for ch, program in enumerate(rng.choice([48, 49, 50, 52, 88, 89, 91, 92, 94, 95, 8, 9, 14, 11], 3)):
            events, tick = [(0, bytes([0xC0 | ch, int(program)]))], int(rng.integers(0, 2000))
            while tick < seconds * PPQ:
                key, length = int(rng.integers(45, 80)), int(rng.uniform(0.8, 6.0) * PPQ)
                events.append((tick, bytes([0x90 | ch, key, int(rng.integers(30, 90))])))
                events.append((tick + length, bytes([0x80 | ch, key, 0])))
                tick += int(rng.exponential(1.5) * PPQ) + 40
            tracks.append(events)
        return tracks

    def compose(self):
        if self.kind == "ambient":
            return self.compose_ambient(self.seconds)
        rng, steps, per_bar = self.rng, self.steps, self.per_bar
        beat_count = len(self.beats)
        step_ticks = PPQ // steps
        jitter = lambda: int(rng.normal(0, 6))  # ticks off the grid (a few ms)

        def step_tick(beat, step):
            if self.steps_at(beat) == 2 and step == 1:
                return beat * PPQ + int(PPQ * self.swing)
            return beat * PPQ + step * (PPQ // self.steps_at(beat))

        conductor = [(0, b"\xff\x58\x04" + bytes([per_bar * (3 if steps == 3 else 1), 3 if steps == 3 else 2, 24, 8]))]
        if self.meter == "7/8":
            conductor = [(0, b"\xff\x58\x04" + bytes([7, 3, 24, 8]))]
        for i, b in enumerate(self.bpms[:beat_count + 1]):
            conductor.append((i * PPQ, b"\xff\x51\x03" + int(60e6 / b).to_bytes(3, "big")))
        tracks = [conductor]

        def note(events, ch, tick, key, vel, length):
            tick = max(0, tick + jitter())
            vel = int(np.clip(vel + rng.normal(0, 8), 1, 127))
            events.append((tick, bytes([0x90 | ch, key, vel])))
            events.append((tick + max(10, length), bytes([0x80 | ch, key, 0])))

        root = int(rng.integers(40, 52))
        scale = [0, 2, 4, 5, 7, 9, 11] if rng.random() < 0.6 else [0, 2, 3, 5, 7, 8, 10]
        prog = [0, 5, 3, 4] if rng.random() < 0.5 else [0, 3, 4, 4]
        if rng.random() < 0.4:
            prog = [0, 5, 1, 4]
        bars = beat_count // per_bar + 1
        chord_of_bar = lambda bar: prog[bar % len(prog)]

        def degree(d, octave=0):
            return root + 12 * octave + scale[d % 7] + 12 * (d // 7)

        # Chords: one of several comping figures.
        more = self.kind in KINDS[KINDS.index("fastswing"):] + LATER_KINDS
        breaks = getattr(self, "breaks", set())
        ch_events = [(0, bytes([0xC0 | 0, int(rng.choice(CHORD_PROGRAMS))]))]
        figure = rng.choice(["block", "offbeat", "arpeggio", "pulse"])
        cvel = int(rng.integers(45, 85))
        if more:
            figure = {"undrummed": rng.choice(["offbeat", "pulse", "arpeggio", "anticipate"]),
                      "solo": rng.choice(["arpeggio", "block", "pulse", "arpeggio"]),
                      "anticipated": "anticipate"}.get(self.kind, figure)
            if self.kind == "solo":
                ch_events = [(0, bytes([0xC0 | 0, int(rng.choice(SOLO_PROGRAMS))]))]
        for beat in range(beat_count):
            bar, pos = divmod(beat, per_bar)
            d = chord_of_bar(bar)
            keys = [degree(d, 1), degree(d + 2, 1), degree(d + 4, 1)]
            if more:
                steps = self.steps_at(beat)
                step_ticks = PPQ // steps
                if bar in breaks and (pos > 0 or bar % 2):
                    continue
            if figure == "anticipate":
                # The next bar's chord comes in on the last "and" of this one, held over the
                # bar line; a stab on the "and" of two pushes the middle of the bar.
                if pos == per_bar - 1:
                    for k in [degree(chord_of_bar(bar + 1), 1), degree(chord_of_bar(bar + 1) + 2, 1)]:
                        note(ch_events, 0, step_tick(beat, steps - 1), k, cvel + 10, PPQ + step_ticks)
                elif pos == 1 and rng.random() < 0.6:
                    for k in keys:
                        note(ch_events, 0, step_tick(beat, steps - 1), k, cvel, step_ticks)
            elif figure == "block" and pos == 0:
                for k in keys:
                    note(ch_events, 0, beat * PPQ, k, cvel, per_bar * PPQ - 40)
            elif figure == "offbeat":
                for k in keys:
                    note(ch_events, 0, step_tick(beat, steps - 1), k, cvel, step_ticks - 30)
            elif figure == "arpeggio":
                for s in range(steps):
                    note(ch_events, 0, step_tick(beat, s), keys[(beat * steps + s) % 3], cvel, step_ticks)
            elif figure == "pulse":
                for k in keys:
                    note(ch_events, 0, beat * PPQ, k, cvel - (0 if pos == 0 else 12), PPQ - 60)
        tracks.append(ch_events)

        # Bass: roots on the bar, on every beat, or walking; some push ahead of the bar.
        b_events = [(0, bytes([0xC0 | 1, int(rng.choice(BASS_PROGRAMS))]))]
        style = rng.choice(["roots", "beats", "walking", "push"])
        bvel = int(rng.integers(70, 105))
        if more and self.kind == "solo":
            style = "none"  # one player: the chords' own low notes are the bass
        if more and self.kind == "anticipated":
            style = "push"
        for beat in range(beat_count):
            bar, pos = divmod(beat, per_bar)
            d = chord_of_bar(bar)
            key = degree(d, -1)
            if more:
                steps = self.steps_at(beat)
                step_ticks = PPQ // steps
                if bar in breaks:
                    continue
            if style == "roots" and pos == 0:
                note(b_events, 1, beat * PPQ, key, bvel, PPQ * per_bar // 2)
            elif style == "beats":
                note(b_events, 1, beat * PPQ, key if pos % 2 == 0 else key + 7, bvel, PPQ - 60)
            elif style == "walking":
                note(b_events, 1, beat * PPQ, degree(d + [0, 2, 4, 5][pos % 4], -1), bvel, PPQ - 40)
            elif style == "push":
                if pos == 0:
                    note(b_events, 1, beat * PPQ, key, bvel, PPQ)
                if pos == per_bar - 1:
                    note(b_events, 1, step_tick(beat, steps - 1), degree(chord_of_bar(bar + 1), -1), bvel, step_ticks)
        tracks.append(b_events)

        # Melody: phrases of steps and rests, often held across the beat.
        m_events = [(0, bytes([0xC0 | 2, int(rng.choice(MELODY_PROGRAMS))]))]
        if more and self.kind == "solo":
            m_events = [(0, bytes([0xC0 | 2, ch_events[0][1][1]]))]
        mvel, d = int(rng.integers(60, 100)), 7
        tick, end = 0, beat_count * PPQ
        while tick < end:
            length = int(rng.choice([1, 1, 2, 2, 3, 4])) * step_ticks
            if rng.random() < 0.75 and not (more and tick // (PPQ * per_bar) in breaks and rng.random() < 0.7):
                d = int(np.clip(d + rng.integers(-2, 3), 2, 13))
                note(m_events, 2, tick, degree(d, 1), mvel, length - 20)
            tick += length
        tracks.append(m_events)

        if self.drums:
            drums = self.drum_track(beat_count, step_tick, note)
            # A groove written with its drums, rendered without them.
            if self.kind != "stripped":
                tracks.append(drums)
        return tracks

    def drum_track(self, beat_count, step_tick, note):
        rng, per_bar, steps = self.rng, self.per_bar, self.steps
        events = []
        kick_and = self.kind == "syncopated" or rng.random() < 0.25
        ride = rng.random() < 0.3
        snare = int(rng.choice([38, 40, 37, 39]))
        hat = 51 if ride else int(rng.choice([42, 42, 44, 46, 70]))
        half_time = rng.random() < 0.15
        more = self.kind in KINDS[KINDS.index("fastswing"):] + LATER_KINDS
        if more:
            kick_and = kick_and or self.kind == "anticipated"
            if self.kind == "fastswing":
                hat, half_time = 51, False
        for beat in range(beat_count):
            bar, pos = divmod(beat, per_bar)
            if more:
                steps = self.steps_at(beat)
                if bar in self.breaks:
                    continue
            fill = bar % 8 == 7 and pos >= per_bar - 1 and rng.random() < 0.7
            for s in range(steps):
                note(events, 9, step_tick(beat, s), hat, 70 if s == 0 else 50, 60)
            if fill:
                for s in range(steps):
                    note(events, 9, step_tick(beat, s), int(rng.choice([41, 43, 45, 47, 48, 50])), 95, 80)
                continue
            backbeat = pos % 2 == 1 if per_bar != 3 else pos > 0
            if half_time:
                backbeat = per_bar >= 4 and pos == 2
            if backbeat and per_bar != 3:
                note(events, 9, beat * PPQ, snare, 100, 80)
            elif per_bar == 3 and pos > 0:
                note(events, 9, beat * PPQ, snare, 70, 80)
            else:
                note(events, 9, beat * PPQ, 36, 110, 80)
            if kick_and and pos % 2 == 1:
                note(events, 9, step_tick(beat, steps - 1), 36, 100, 80)
            if bar % 8 == 0 and pos == 0 and bar > 0:
                note(events, 9, beat * PPQ, 49, 100, 400)
        return events


def augment(x, rate, rng):
    """Gain, EQ tilt, noise and a short room, each at random."""
    if rng.random() < 0.5:
        kind = rng.choice(["lowpass", "highpass"])
        cut = float(rng.uniform(2500, 8000) if kind == "lowpass" else rng.uniform(80, 400))
        x = sosfilt(butter(2, cut, kind, fs=rate, output="sos"), x, axis=0)
    if rng.random() < 0.4:
        n = int(rate * rng.uniform(0.2, 0.8))
        ir = rng.normal(0, 1, n) * np.exp(-np.arange(n) / (rate * rng.uniform(0.05, 0.25)))
        ir[0] = 8.0
        x = np.stack([fftconvolve(x[:, c], ir)[: len(x)] for c in range(x.shape[1])], axis=1)
    if rng.random() < 0.4:
        level = np.sqrt(np.mean(x * x)) * 10 ** (-float(rng.uniform(8, 30)) / 20)
        x = x + rng.normal(0, level, x.shape)
    peak = np.max(np.abs(x)) + 1e-9
    return x / peak * 10 ** (-float(rng.uniform(0.5, 18)) / 20)


def codec(x, rate, rng, tmp):
    """The audio through a lossy codec and back (MP3, Vorbis or Opus at a low to middling
    rate), as a song the player picks would have been; ffmpeg trims each codec's delay."""
    kind = str(rng.choice(["mp3", "ogg", "opus"]))
    args = {"mp3": ["-c:a", "libmp3lame", "-b:a", f"{int(rng.choice([64, 96, 128, 192]))}k"],
            "ogg": ["-c:a", "libvorbis", "-q:a", str(int(rng.integers(0, 5)))],
            "opus": ["-c:a", "libopus", "-b:a", f"{int(rng.choice([32, 48, 64, 96]))}k"]}[kind]
    src, lossy, back = (os.path.join(tmp, n) for n in ("in.wav", "lossy." + kind, "back.wav"))
    write_wav(src, x, rate)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", src] + args + [lossy], check=True)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", lossy, "-ar", str(rate), back], check=True)
    with wave.open(back) as w:
        ch = w.getnchannels()
        y = np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(np.float64).reshape(-1, ch) / 32768.0
    out = np.zeros_like(x)
    out[: min(len(x), len(y))] = y[: len(x)]
    return out


def write_wav(path, x, rate):
    pcm = (np.clip(x, -1, 1) * 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(x.shape[1])
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(pcm.tobytes())


def render(song, path_wav, rng, rate, seconds, do_augment, do_codec=False):
    with tempfile.TemporaryDirectory() as tmp:
        mid, raw = os.path.join(tmp, "song.mid"), os.path.join(tmp, "song.wav")
        write_midi(mid, song.compose())
        subprocess.run(["fluidsynth", "-ni", "-q", "-g", "0.5", "-r", str(rate), "-O", "s16", "-T", "wav",
                        "-F", raw, SOUNDFONT, mid], check=True, capture_output=True)
        with wave.open(raw) as w:
            ch = w.getnchannels()
            x = np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(np.float64).reshape(-1, ch) / 32768.0
    x = x[: int(seconds * rate)]
    if do_augment:
        x = augment(x, rate, rng)
    else:
        x = x / (np.max(np.abs(x)) + 1e-9) * 0.7
    channels = int(rng.choice([1, 2]))
    if channels == 1:
        x = x.mean(axis=1, keepdims=True)
    if do_codec and rng.random() < 0.6:
        with tempfile.TemporaryDirectory() as tmp:
            x = codec(x, rate, rng, tmp)
    pcm = (np.clip(x, -1, 1) * 32767).astype("<i2")
    with wave.open(path_wav, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(pcm.tobytes())
    return channels


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("outdir", nargs="?")
    ap.add_argument("--songs", type=int, default=4, help="songs of each kind")
    ap.add_argument("--seconds", type=float, default=30.0)
    ap.add_argument("--seed", type=int, default=77)
    ap.add_argument("--augment", action="store_true")
    ap.add_argument("--ambient", type=int, default=0)
    ap.add_argument("--codec", action="store_true", help="most songs also go through a lossy codec and back")
    ap.add_argument("--kinds", help="only these kinds, comma-separated")
    ap.add_argument("--find-soundfont", action="store_true", help="print the soundfont used, and stop")
    args = ap.parse_args()
    global SOUNDFONT
    SOUNDFONT = find_soundfont()
    if not SOUNDFONT:
        if os.environ.get("TOVO_SOUNDFONT"):
            raise SystemExit("make-midi-set: TOVO_SOUNDFONT names no file: " + os.environ["TOVO_SOUNDFONT"])
        raise SystemExit("make-midi-set: no General MIDI soundfont in " + SOUNDFONT_DIR +
                         " (scripts/install-deps --bench installs one; TOVO_SOUNDFONT names another)")
    if args.find_soundfont:
        print(SOUNDFONT)
        return
    if not args.outdir:
        ap.error("the folder to write the set to is missing")
    os.makedirs(args.outdir, exist_ok=True)
    rows = []
    chosen = set(args.kinds.split(",")) if args.kinds else None
    for ki, kind in enumerate(KINDS + ["ambient"] + LATER_KINDS):
        if (chosen is not None or kind in LATER_KINDS) and kind not in (chosen or ()) and kind != "ambient":
            continue
        for i in range(args.songs if kind != "ambient" else args.ambient):
            rng = np.random.default_rng([args.seed, 53, ki, i])
            rate = int(rng.choice([44100, 48000]))
            song = Song(kind, rng, args.seconds)
            name = f"{kind}-{i}"
            channels = render(song, os.path.join(args.outdir, name + ".wav"), rng, rate, args.seconds, args.augment,
                              args.codec)
            with open(os.path.join(args.outdir, name + ".beats"), "w") as f:
                f.writelines(f"{t:.4f}\n" for t in (song.beats if kind != "ambient" else []) if t < args.seconds)
            rows.append(f"{name}.wav\t{kind}\t{song.bpm:.1f}\t{song.meter}\t{channels}\t{rate}\n")
            print(f"{name}\t{song.meter}\t{song.bpm:.1f}\tswing {song.swing:.2f}\tdrums {song.drums}", flush=True)
    with open(os.path.join(args.outdir, "set.tsv"), "w") as f:
        f.write("file\tkind\tbpm\tmeter\tchannels\trate\n")
        f.writelines(rows)


if __name__ == "__main__":
    main()
