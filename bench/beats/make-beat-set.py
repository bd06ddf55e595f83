#!/usr/bin/python3
"""Synthesises a set of short songs with known beats for the beat tracker benchmark.

make-beat-set.py OUTDIR [--per-kind N] [--seconds S] [--seed K] [--long SECONDS]

Writes OUTDIR/<kind>-<n>.wav with OUTDIR/<kind>-<n>.beats (the true beat times, one per
line) and OUTDIR/set.tsv (file, kind, tempo, meter, channels, rate). Every kind of song
the game has to follow: a spread of steady tempi, slow drift, one tempo change, swing,
syncopation, a break without drums, 3/4, soft onsets only, a loud noisy mix, off-beat
accents and a silent intro; mono and stereo, 44.1 and 48 kHz. --long adds long.wav, a
stereo song of that length for timing whole runs.
"""

import argparse
import math
import os
import wave

import numpy as np

KINDS = ["steady", "drift", "change", "swing", "syncopated", "break", "waltz", "soft",
         "noisy", "offbeat", "intro"]


class Song:
    def __init__(self, rng, rate, seconds):
        self.rng = rng
        self.rate = rate
        self.n = int(seconds * rate)
        self.left = np.zeros(self.n)
        self.right = np.zeros(self.n)

    def add(self, t, sound, gain=1.0, pan=0.0):
        i = int(round(t * self.rate))
        if i >= self.n or i + len(sound) <= 0:
            return
        j = min(self.n, i + len(sound))
        s = sound[max(0, -i):j - i] * gain
        i = max(0, i)
        self.left[i:j] += s * math.sqrt(0.5 * (1 - pan))
        self.right[i:j] += s * math.sqrt(0.5 * (1 + pan))


def env(rate, attack, decay, length):
    t = np.arange(int(length * rate)) / rate
    a = np.minimum(1.0, t / max(attack, 1e-4))
    return a * np.exp(-t / decay)


def kick(rate, rng):
    t = np.arange(int(0.35 * rate)) / rate
    f = 45 + 90 * np.exp(-t / 0.03)
    ph = 2 * np.pi * np.cumsum(f) / rate
    return np.sin(ph) * np.exp(-t / 0.12) * 0.9


def snare(rate, rng):
    n = int(0.25 * rate)
    t = np.arange(n) / rate
    noise = rng.standard_normal(n)
    noise = np.diff(noise, prepend=0.0)  # brighter
    return (0.35 * noise * np.exp(-t / 0.06) + 0.4 * np.sin(2 * np.pi * 185 * t) * np.exp(-t / 0.04))


def hat(rate, rng, open_=False):
    n = int((0.25 if open_ else 0.06) * rate)
    t = np.arange(n) / rate
    noise = np.diff(rng.standard_normal(n + 1), 2, prepend=[0.0])[:n]
    return 0.12 * noise * np.exp(-t / (0.08 if open_ else 0.015))


def tone(rate, freq, length, attack, decay, harmonics=4, bright=0.5):
    t = np.arange(int(length * rate)) / rate
    s = np.zeros_like(t)
    for h in range(1, harmonics + 1):
        s += (bright ** (h - 1)) * np.sin(2 * np.pi * freq * h * t)
    e = np.minimum(1.0, t / max(attack, 1e-4)) * np.exp(-t / decay)
    tail = np.clip((length - t) / 0.02, 0, 1)
    return s * e * tail


def midi(note):
    return 440.0 * 2 ** ((note - 69) / 12)


def beat_times(kind, rng, seconds, start):
    """True beat times and the tempo the song starts at."""
    lo, hi = (80, 150) if kind in ("swing", "waltz") else (68, 185)
    bpm = float(np.exp(rng.uniform(np.log(lo), np.log(hi))))
    times = []
    t = start
    if kind == "change":
        ratio = rng.uniform(1.15, 1.4)
        other = bpm * ratio if bpm * ratio <= 185 or bpm / ratio < 68 else bpm / ratio
        other = min(185, max(68, other))
        when = start + rng.uniform(0.4, 0.6) * (seconds - start)
    depth = rng.uniform(0.04, 0.08)
    period = rng.uniform(12, 25)
    ramp = rng.choice([-1, 1]) * rng.uniform(0.06, 0.12)
    shape = rng.integers(2)
    while t < seconds - 0.3:
        times.append(t)
        b = bpm
        if kind == "drift":
            if shape == 0:
                b = bpm * (1 + depth * math.sin(2 * math.pi * (t - start) / period))
            else:
                b = bpm * (1 + ramp * (t - start) / (seconds - start))
        elif kind == "change" and t >= when:
            b = other
        t += 60.0 / b
    return np.array(times), bpm


def at(times, p):
    """Time of beat position p (fractional beats), extrapolated past the ends."""
    k = int(math.floor(p))
    if k < 0:
        return times[0] + p * (times[1] - times[0])
    if k >= len(times) - 1:
        return times[-1] + (p - len(times) + 1) * (times[-1] - times[-2])
    return times[k] + (p - k) * (times[k + 1] - times[k])


def render(kind, rng, rate, seconds):
    start = 0.0
    if kind == "intro":
        start = rng.uniform(4.0, 12.0)
    times, bpm = beat_times(kind, rng, seconds, start)
    song = Song(rng, rate, seconds + 1.0)
    meter = 3 if kind == "waltz" else 4
    nbeats = len(times)
    key = int(rng.integers(40, 52))
    scale = [0, 2, 4, 5, 7, 9, 11] if rng.random() < 0.6 else [0, 2, 3, 5, 7, 8, 10]
    prog = [[0, 4, 5, 3], [0, 5, 3, 4], [5, 3, 0, 4], [0, 3, 4, 4]][int(rng.integers(4))]
    swing = kind == "swing"
    drums = kind != "soft"
    loud = kind == "noisy"
    brk = (None, None)
    if kind == "break":
        b0 = int(rng.integers(3, 5)) * meter * 2
        brk = (b0, b0 + meter * int(rng.integers(4, 7)) * 2)

    def eighth(k):  # time of the k-th eighth note
        beat, half = divmod(k, 2)
        return at(times, beat + (2.0 / 3.0 if (half and swing) else 0.5 * half))

    def in_break(b):
        return brk[0] is not None and brk[0] <= b < brk[1]

    # human timing: a few milliseconds of jitter on every note
    def jit():
        return rng.normal(0.0, 0.004)

    kit_kick = kick(rate, rng)
    kit_snare = snare(rate, rng)
    drum_gain = rng.uniform(0.6, 1.0)
    sync_pattern = [[0, 3, 6], [0, 3, 5], [1, 3, 6], [0, 2.5, 3.5]][int(rng.integers(4))]
    for b in range(nbeats):
        bar, pos = divmod(b, meter)
        chord = prog[(bar // (1 if meter == 4 else 2)) % 4]
        root = key + scale[chord]
        # drums
        if drums and not in_break(b):
            if kind == "waltz":
                if pos == 0:
                    song.add(times[b] + jit(), kit_kick, drum_gain)
                else:
                    song.add(times[b] + jit(), kit_snare, 0.5 * drum_gain, 0.1)
                    song.add(times[b] + jit(), hat(rate, rng), 0.8, -0.3)
            elif kind == "syncopated":
                if pos == 0:
                    for e in sync_pattern:  # kick pattern over one bar of eighths
                        if b + e / 2.0 > nbeats - 1:
                            continue  # no notes past the last true beat
                        song.add(at(times, b + e / 2.0) + jit(), kit_kick, drum_gain)
                if pos in (1, 3):
                    song.add(times[b] + 0.02 * (pos == 3) + jit(), kit_snare, 0.8 * drum_gain)
            elif kind == "offbeat":
                if pos in (0, 2):
                    song.add(times[b] + jit(), kit_kick, 0.35 * drum_gain)
                if pos == 2:
                    song.add(times[b] + jit(), kit_snare, 0.3 * drum_gain)
                song.add(at(times, b + 0.5) + jit(), hat(rate, rng, open_=True), 2.0, 0.3)
            else:
                if pos == 0 or (pos == 2 and rng.random() < 0.7):
                    song.add(times[b] + jit(), kit_kick, drum_gain)
                if pos in (1, 3):
                    song.add(times[b] + jit(), kit_snare, 0.8 * drum_gain, 0.1)
            if kind not in ("waltz", "offbeat"):
                for h in range(2):
                    g = 1.0 if h == 0 else 0.6
                    song.add(eighth(2 * b + h) + jit(), hat(rate, rng), g, -0.4)
        # off-beat stabs (chords on the "and")
        if kind == "offbeat":
            for n in (0, 2, 4):
                note = key + 12 + scale[(chord + n) % 7] + 12 * ((chord + n) // 7)
                song.add(at(times, b + 0.5) + jit(),
                         tone(rate, midi(note), 0.12, 0.002, 0.05, 5, 0.6), 0.35, 0.2)
        # bass: roots, with anticipations when syncopated
        if kind == "soft":
            if pos == 0:
                length = at(times, b + meter) - times[b]
                song.add(times[b], tone(rate, midi(root - 12), length, 0.12, 2.0, 3, 0.4), 0.4)
        else:
            bpos = [0.0, 1.5, 2.5] if kind == "syncopated" else list(range(meter))
            if pos == 0:
                for e in bpos:
                    if b + e > nbeats - 1:
                        continue  # no notes past the last true beat
                    length = 0.9 * (at(times, b + e + 0.5) - at(times, b + e))
                    song.add(at(times, b + e) + jit(),
                             tone(rate, midi(root - 12), length, 0.004, 0.3, 4, 0.5), 0.45)
        # chords: pads (slow attack) every bar, plucked chords on beats
        if pos == 0:
            length = at(times, b + meter) - times[b]
            attack = 0.15 if kind in ("soft", "break") else 0.05
            for n in (0, 2, 4):
                note = key + 12 + scale[(chord + n) % 7] + 12 * ((chord + n) // 7)
                song.add(times[b], tone(rate, midi(note), length, attack, 3.0, 3, 0.3),
                         0.12, (n - 2) * 0.3)
        if kind == "soft":
            # soft piano-like notes on the beats, slow attack
            note = key + 24 + scale[(chord + 2 * int(rng.integers(3))) % 7]
            song.add(times[b] + jit(), tone(rate, midi(note), 0.6, 0.03, 0.35, 3, 0.3),
                     0.3 + 0.1 * (pos == 0), 0.2)
        # melody on eighths, sometimes resting, syncopated ties in some kinds
        for h in range(2):
            if rng.random() < (0.45 if kind != "syncopated" else 0.35):
                continue
            if kind == "syncopated" and h == 0 and rng.random() < 0.5:
                continue
            deg = int(rng.integers(0, 8))
            note = key + 24 + scale[deg % 7] + 12 * (deg // 7)
            t0 = eighth(2 * b + h)
            length = 0.9 * (eighth(2 * b + h + 1) - t0)
            attack = 0.04 if kind == "soft" else 0.005
            song.add(t0 + jit(), tone(rate, midi(note), length, attack, 0.25, 5, 0.45), 0.18,
                     0.35)

    left, right = song.left, song.right
    if loud:
        noise = rng.standard_normal(len(left))
        pink = np.cumsum(noise) * 0.02
        pink -= np.convolve(pink, np.ones(2048) / 2048, mode="same")
        level = rng.uniform(0.15, 0.3)
        left = left + level * (pink + 0.5 * noise) * 0.6
        right = right + level * (pink + 0.5 * rng.standard_normal(len(left))) * 0.6
        left, right = np.tanh(2.5 * left), np.tanh(2.5 * right)
    peak = max(np.max(np.abs(left)), np.max(np.abs(right)), 1e-9)
    gain = (0.9 if loud else rng.uniform(0.3, 0.8)) / peak
    left, right = left * gain, right * gain
    if kind == "intro":
        # a silent intro with only a little hiss
        hiss = 1e-4 * rng.standard_normal(len(left))
        left, right = left + hiss, right + hiss
    n = int(seconds * rate)
    return left[:n], right[:n], times, bpm, meter


def write_wav(path, rate, channels, left, right):
    if channels == 1:
        data = 0.5 * (left + right)
    else:
        data = np.stack([left, right], axis=1).reshape(-1)
    pcm = np.clip(np.round(data * 32767), -32768, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(pcm.tobytes())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("outdir")
    ap.add_argument("--per-kind", type=int, default=8)
    ap.add_argument("--seconds", type=float, default=30.0)
    ap.add_argument("--seed", type=int, default=2026)
    ap.add_argument("--long", type=float, default=0.0)
    args = ap.parse_args()
    os.makedirs(args.outdir, exist_ok=True)
    rows = []
    for ki, kind in enumerate(KINDS):
        for i in range(args.per_kind):
            rng = np.random.default_rng([args.seed, ki, i])
            rate = 44100 if i % 2 == 0 else 48000
            channels = 2 if (i // 2) % 2 == 0 else 1
            seconds = args.seconds + (10.0 if kind == "intro" else 0.0)
            left, right, times, bpm, meter = render(kind, rng, rate, seconds)
            name = f"{kind}-{i}"
            write_wav(os.path.join(args.outdir, name + ".wav"), rate, channels, left, right)
            with open(os.path.join(args.outdir, name + ".beats"), "w") as f:
                f.writelines(f"{t:.4f}\n" for t in times)
            rows.append(f"{name}.wav\t{kind}\t{bpm:.1f}\t{meter}\t{channels}\t{rate}\n")
    if args.long > 0:
        rng = np.random.default_rng([args.seed, 99])
        left, right, times, bpm, meter = render("steady", rng, 44100, args.long)
        write_wav(os.path.join(args.outdir, "long.wav"), 44100, 2, left, right)
    with open(os.path.join(args.outdir, "set.tsv"), "w") as f:
        f.write("file\tkind\tbpm\tmeter\tchannels\trate\n")
        f.writelines(rows)


if __name__ == "__main__":
    main()
