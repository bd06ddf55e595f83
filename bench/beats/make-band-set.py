#!/usr/bin/python3
"""Synthesises a second set of songs with known beats, built unlike make-beat-set.py, so the
beat tracker can be checked on songs it was never tuned on.

make-band-set.py OUTDIR [--per-kind N] [--seconds S] [--seed K] [--long SECONDS]

Writes the same files as make-beat-set.py: OUTDIR/<kind>-<n>.wav, OUTDIR/<kind>-<n>.beats
(the true quarter-note beat times, one per line) and OUTDIR/set.tsv (file, kind, bpm,
meter, channels, rate), for the same eleven kinds of songs. Every song is a small band in
one style (rock, pop, funk, laid-back hip-hop, house, drum and bass, reggae, bossa, dembow,
shuffle, jazz, 12/8 blues, three kinds of waltz, brush ballads, string, piano and guitar
pieces, ska, steppers, disco): a drummer on one of several kits (clicky kicks, rimshots,
claps, shakers, rides, toms, brushes, sixteenth hats and ghost notes, fills at phrase ends
and a crash after them), a bass line (roots, walking, syncopated, 808), plucked guitars
(Karplus-Strong), piano, organ, electric piano, strings, synths and often a singer, in
verses and louder choruses. Players are a few milliseconds off the beat, and a band without
a click wanders by about a percent. The mix has convolution reverb, bus compression and
stereo width; noisy songs are buried in a crowd, hum, street noise or rain, some also
distorted or band-limited, at -5 to 3 dB signal-to-noise. Tempi are log-uniform over
68-185 BPM (narrower for swing, waltzes, soft songs and off-beat songs, where a slow
off-beat skank would be heard at twice the tempo); mono and stereo, 44.1 and 48 kHz.
Deterministic from --seed. --long adds long.wav, a stereo song of that length.
"""

import argparse
import math
import os
import wave

import numpy as np
from scipy.signal import butter, fftconvolve, sosfilt

KINDS = ["steady", "drift", "change", "swing", "syncopated", "break", "waltz", "soft",
         "noisy", "offbeat", "intro"]

# Slower than about 84 BPM, a skank on every off-beat over a kick on every beat is heard as
# a song twice as fast (kick on 1 and 3, skank on 2 and 4), so the off-beat kind starts there.
KIND_TEMPO = {"swing": (68, 165), "waltz": (72, 175), "soft": (68, 140), "offbeat": (84, 185)}

STRAIGHT = ["ballad", "hiphop", "reggae", "pop", "funk", "rock", "house", "dnb"]
KIND_STYLES = {
    "steady": STRAIGHT,
    "drift": ["ballad", "reggae", "pop", "funk", "rock"],
    "change": STRAIGHT,
    "swing": ["blues128", "shuffle", "jazz"],
    "syncopated": ["hiphop", "funk", "bossa", "dembow", "pushrock", "dnb"],
    "break": STRAIGHT,
    "waltz": ["waltzballad", "folkwaltz", "jazzwaltz"],
    "soft": ["strings", "piano", "fingerpick"],
    "noisy": STRAIGHT + ["shuffle"],
    "offbeat": ["steppers", "ska", "offhouse", "disco"],
    "intro": STRAIGHT,
}

VEL = {"X": 1.0, "x": 0.72, "o": 0.5, "g": 0.2}

# ---------------------------------------------------------------------------------------
# Styles. Drum patterns are one bar long, one character a step ("X" accent, "x" normal,
# "o" soft, "g" ghost, "." rest); "v:" and "c:" parts play only in verses or choruses.
# Bass lines name the note of each onset: R root, O octave, F fifth, T third, S sixth,
# B seventh, A approach to the next root, N the next chord's root played early, W a
# walking step; lower case is softer, "-" holds, "." rests. Harmony rhythms use the drum
# letters (plus "N": the next chord early) and "-" to hold.
# ---------------------------------------------------------------------------------------

STYLES = {
    "rock": dict(tempo=(96, 185), meter=4, kit="acoustic", human=0.004, rt=(0.6, 1.4), drums=[
        {"kick": "X.......X.x.....", "snare": "....X.......X...",
         "v:hat": "X.x.X.x.X.x.X.x.", "c:ride": "X.x.X.x.X.x.X.x."},
        {"kick": "X.....x.X.......", "snare": "....X.......X...",
         "v:hat": "X.x.X.x.X.x.X.x.", "c:open": "X.x.X.x.X.x.X.x."},
        {"kick": "X.......X.......", "snare": "....X.......X...", "hat": "X...x...X...x..."},
    ], bass=["R.r.R.r.R.r.R.r.", "R.r.R.r.R.r.F.a.", "R-r-R-r-R-r-R-r-"],
        parts=[("dist", ["X.x.X.x.X.x.X.x.", "X-------X---x-x-"], 0.34, -0.45),
               ("dist", ["X-------X-------", "X.x.X.x.X.x.X.x."], 0.3, 0.45)],
        extra=[("pad", ["X---------------"], 0.12, 0.0)]),
    "pop": dict(tempo=(86, 132), meter=4, kit="acoustic", human=0.003, rt=(0.8, 1.6), drums=[
        {"kick": "X.....x.X.......", "snare": "....X.......X...", "shaker": "Xgog" * 4,
         "c:hat": "x.x.x.x.x.x.x.x.", "c:tamb": "....x.......x..."},
        {"kick": "X.......X..x....", "clap": "....X.......X...", "hat": "xgxgxgxgxgxgxgxg",
         "c:tamb": "....x.......x..."},
    ], bass=["R.....r.R.....r.", "R.r.R.r.R.r.R.r.", "R-----F-R-----A-"],
        parts=[("piano", ["X-..x-..x-..x-..", "X-x-X-x-X-x-X-x-"], 0.3, 0.2),
               ("guitar", ["X...x.x...x.x.x.", "X.x.X.x.X.x.X.x."], 0.3, -0.4)],
        extra=[("strings", ["X---------------"], 0.16, 0.0)]),
    "funk": dict(tempo=(86, 120), meter=4, kit="tight", human=0.003, rt=(0.3, 0.8), drums=[
        {"kick": "X.........X..x..", "snare": "....X..g.g..X..g", "hat": "XgxgXgxgXgxgXgxg"},
        {"kick": "X..x......X.x...", "snare": "....X.g.....X.gg", "hat": "XgxgXgxgXgxgXgxg",
         "c:open": "..............o."},
    ], bass=["R..O..r.R..rF.o.", "R.rO...rR..rA.O.", "R..r.rO.R...r.A."],
        parts=[("chop", ["xgxgXgxgxgxgXgxg", "g.x.X.x.g.x.X.xg"], 0.2, 0.35),
               ("epiano", ["X-------x-------", "....X.......X..."], 0.22, -0.3)],
        extra=[("organ", ["X---------------"], 0.08, 0.0)]),
    "hiphop": dict(tempo=(68, 100), meter=4, kit="vintage", human=0.002, swing16=(0.53, 0.6),
                   late={"snare": (0.012, 0.028), "clap": (0.012, 0.028)}, rt=(0.3, 0.9),
                   lofi=True, drums=[
        {"kick": "X.....x..X......", "snare": "....X.......X...", "hat": "x.x.x.x.x.x.x.x."},
        {"kick": "X......X.X......", "snare": "....X.......X...", "hat": "xoxoxoxoxoxoxoxo"},
        {"kick": "X.x.......x.....", "clap": "....X.......X...", "hat": "x.x.x.x.x.x.x.x."},
    ], bass=["R------.R-r-----", "R-----r--R------", "R-------r-------"], bass_voice="808",
        parts=[("epiano", ["X---------------", "X-------x-------"], 0.28, 0.0),
               ("piano", ["X..x..x.X.......", "X-----x-X-------"], 0.22, 0.3)],
        extra=[("strings", ["X---------------"], 0.1, -0.2)]),
    "house": dict(tempo=(112, 132), meter=4, kit="electronic", human=0.0005, sidechain=True,
                  rt=(0.8, 1.8), drums=[
        {"kick": "X...X...X...X...", "clap": "....X.......X...", "open": "..o...o...o...o.",
         "hat": "xg.gxg.gxg.gxg.g"},
        {"kick": "X...X...X...X...", "clap": "....X.......X...", "open": "..x...x...x...x.",
         "c:shaker": "gxgxgxgxgxgxgxgx"},
    ], bass=["..R...R...R...R.", "R.rrR.rrR.rrR.rr", "..R-..R-..r-..R-"], bass_voice="synth",
        parts=[("arp", ["xxxxxxxxxxxxxxxx", "x.xxx.xxx.xxx.xx"], 0.16, 0.3),
               ("stab", ["..X..X....X..X..", "X--.........X--."], 0.2, -0.3)],
        extra=[("pad", ["X---------------"], 0.16, 0.0)]),
    "dnb": dict(tempo=(158, 185), meter=4, kit="break", human=0.001, rt=(0.6, 1.5), drums=[
        {"kick": "X.........X.....", "snare": "....X..g....X...", "hat": "x.x.x.x.x.x.x.x."},
        {"kick": "X.........X..x..", "snare": "....X.......X..g", "hat": "xgxgxgxgxgxgxgxg",
         "c:ride": "x.x.x.x.x.x.x.x."},
    ], bass=["R---------------", "R-------R-----r-"], bass_voice="reese",
        parts=[("pad", ["X---------------"], 0.2, 0.0),
               ("stab", ["X.........x.....", "X-......x......."], 0.16, 0.3)],
        extra=[("arp", ["x.x.x.x.x.x.x.x."], 0.1, -0.3)]),
    "reggae": dict(tempo=(68, 96), meter=4, kit="acoustic", human=0.004, swing8=(0.55, 0.61),
                   rt=(0.5, 1.2), drums=[
        {"kick": "X.......X.......", "rim": "........X.......", "hat": "x.x.x.x.x.x.x.x."},
        {"kick": "X.......X.......", "rim": "....x...X.......", "hat": "x.x.x.x.x.x.x.x.",
         "c:open": "..............o."},
    ], bass=["R...r.F.R...T.r.", "R-..r.F.R-..A..."], bass_voice="finger",
        parts=[("skank", ["....X.......X..."], 0.28, 0.3),
               ("organ", ["....x.......x...", "..x.x...x.x.x..."], 0.14, -0.3)],
        extra=[("lead", ["X---"], 0.12, 0.1)]),
    "ballad": dict(tempo=(68, 92), meter=4, kit="jazz", human=0.005, rt=(1.2, 2.4), drums=[
        {"kick": "X.......x.......", "brush": "....X.......X...", "swish": "x...x...x...x..."},
        {"kick": "X.......X.......", "v:rim": "....X.......X...", "c:snare": "....X.......X...",
         "hat": "x.x.x.x.x.x.x.x."},
    ], bass=["R-------R-------", "R-------F---r---", "R-----r-R-------"], bass_voice="finger",
        parts=[("piano", ["X.x.x.x.X.x.x.x.", "X---x---x---x---"], 0.34, 0.15),
               ("guitar", ["X...x...x...x...", "X...x.x.X...x.x."], 0.26, -0.35)],
        extra=[("strings", ["X---------------"], 0.2, 0.0)], arpeggio=True),
    "bossa": dict(tempo=(104, 146), meter=4, kit="jazz", human=0.003, rt=(0.6, 1.3), drums=[
        {"kick": "X.....x.X.....x.", "rim": "x..x..x...x..x..", "shaker": "Xgog" * 4},
        {"kick": "X.....x.X.....x.", "rim": "x..x...x..x..x..", "hat": "X.x.X.x.X.x.X.x."},
    ], bass=["R.....F.R.....F.", "R-----F-R-----A-"], bass_voice="finger",
        parts=[("nylon", ["X.x..x.x.x.x..x.", "X..x..x.X.x..x.."], 0.28, -0.3),
               ("epiano", ["X-------x-------"], 0.18, 0.3)],
        extra=[("lead", ["X---"], 0.1, 0.2)]),
    "dembow": dict(tempo=(86, 104), meter=4, kit="electronic", human=0.0005, rt=(0.4, 1.0),
                   drums=[
        {"kick": "X...X...X...X...", "snare": "...x..x....x..x.", "hat": "x.x.x.x.x.x.x.x."},
        {"kick": "X...X...X...X...", "clap": "...x..x....x..x.", "hat": "xgxgxgxgxgxgxgxg"},
    ], bass=["R---R---R---R---", "R-----r-R---r---"], bass_voice="808",
        parts=[("stab", ["X.....x.X.....x.", "...x..x....x..x."], 0.18, 0.3),
               ("pad", ["X---------------"], 0.16, 0.0)],
        extra=[("arp", ["x.x.x.x.x.x.x.x."], 0.1, -0.3)]),
    "pushrock": dict(tempo=(118, 185), meter=4, kit="acoustic", human=0.004, rt=(0.6, 1.3),
                     drums=[
        {"kick": "X.....x...x.....", "snare": "....X.......X...", "hat": "X.x.X.x.X.x.X.x."},
        {"kick": "X..x..x...X.....", "snare": "....X.......X...", "hat": "X.x.X.x.X.x.X.x.",
         "c:ride": "X.x.X.x.X.x.X.x."},
    ], bass=["R.r.R.r.R.r.R.N-", "R..r..r.R.r.R.N-"],
        parts=[("dist", ["X.x.X.x.X.x.X.N-", "X..x..x.X.x.X.N-"], 0.26, -0.45),
               ("piano", ["X..x..x.X...X.N-"], 0.22, 0.4)],
        extra=[("pad", ["X---------------"], 0.12, 0.0)]),
    "shuffle": dict(tempo=(84, 150), meter=4, kit="acoustic", human=0.004, rt=(0.6, 1.4),
                    blues=True, drums=[
        {"kick": "X.....X.....", "snare": "...X..g..X.g", "hat": "X.xX.xX.xX.x"},
        {"kick": "X..x..X.....", "snare": "...X.....X.g", "v:hat": "X.xX.xX.xX.x",
         "c:ride": "X.xX.xX.xX.x"},
    ], bass=["R.rT.tF.fS.s", "R.rT.tF.fB.b", "R..R.rF..F.f"],
        parts=[("guitar", ["X.xX.xX.xX.x", "X..x.xX..x.x"], 0.28, -0.4),
               ("piano", ["..x..x..x..x", "X....x......"], 0.22, 0.35)],
        extra=[("organ", ["X-----------"], 0.1, 0.0)]),
    "jazz": dict(tempo=(100, 165), meter=4, kit="jazz", human=0.005, rt=(0.8, 1.6), half=True,
                 drums=[
        {"ride": "X..X.xX..X.x", "pedal": "...X.....X..", "kick": "g..g..g..g..",
         "comp": "snare"},
    ], bass=["R..W..W..A.."], bass_voice="upright",
        parts=[("piano", ["X....x......", "...X.....x..", ".....X...X.."], 0.26, 0.3)],
        extra=[("lead", ["X--"], 0.14, -0.2)]),
    "blues128": dict(tempo=(68, 92), meter=4, kit="acoustic", human=0.004, rt=(1.0, 2.0),
                     drums=[
        {"kick": "X.....X.....", "snare": "...X.....X..", "hat": "XooXooXooXoo"},
        {"kick": "X.....X..x..", "snare": "...X.....X..", "v:hat": "XooXooXooXoo",
         "c:ride": "XooXooXooXoo"},
    ], bass=["R..R.rF..F.f", "R..T..F..T.."], bass_voice="finger",
        parts=[("piano", ["xxxxxxxxxxxx", "XooXooXooXoo"], 0.24, 0.3),
               ("guitar", ["X-----x-----", "x.xx.xx.xx.x"], 0.24, -0.35)],
        extra=[("organ", ["X-----------"], 0.12, 0.0)]),
    "waltzballad": dict(tempo=(72, 110), meter=3, kit="acoustic", human=0.004, rt=(1.0, 2.2),
                        drums=[
        {"kick": "X...........", "c:snare": "........X...", "v:rim": "........X...",
         "hat": "X.x.X.x.X.x."},
        {"kick": "X.......x...", "brush": "....x...x...", "swish": "x...x...x..."},
    ], bass=["R-----------", "R-------F---"], bass_voice="finger",
        parts=[("piano", ["X.x.x.x.x.x.", "X---x---x---"], 0.32, 0.15),
               ("guitar", ["X...x...x..."], 0.24, -0.35)],
        extra=[("strings", ["X-----------"], 0.18, 0.0)], arpeggio=True),
    "folkwaltz": dict(tempo=(100, 175), meter=3, kit="jazz", human=0.005, rt=(0.6, 1.4), drums=[
        {"kick": "X...........", "brush": "....x...x..."},
        {"kick": "X...........", "hat": "....x...x...", "c:tamb": "....x...x..."},
    ], bass=["R...........", "R.......F..."], bass_voice="upright",
        parts=[("accordion", ["....X...x...", "....X-..x-.."], 0.24, 0.25),
               ("guitar", ["....x...x..."], 0.2, -0.35)],
        extra=[("lead", ["X---"], 0.14, 0.0)]),
    "jazzwaltz": dict(tempo=(110, 175), meter=3, kit="jazz", human=0.005, rt=(0.8, 1.6),
                      drums=[
        {"ride": "X..X.xX..", "pedal": "...x..x..", "kick": "o........", "comp": "snare"},
    ], bass=["R..W..W..", "R--------"], bass_voice="upright",
        parts=[("piano", ["...X..x..", "X.....x.."], 0.24, 0.3)],
        extra=[("lead", ["X--"], 0.12, -0.2)]),
    "strings": dict(tempo=(68, 120), meter=4, kit=None, human=0.006, rt=(1.6, 2.8), drums=[],
                    bass=["R---r---R---r---", "R---R---F---R---"], bass_voice="cello",
                    parts=[("ostinato", ["X---x---x---x---", "X---x---X---x---"], 0.26, 0.3)],
                    extra=[("strings", ["X---------------"], 0.22, -0.2)]),
    "piano": dict(tempo=(68, 140), meter=4, kit=None, human=0.006, rt=(1.4, 2.6), drums=[],
                  bass=["R-------R-------", "R-------F-------"], bass_voice="softpiano",
                  parts=[("softpiano", ["X.o.x.o.X.o.x.o.", "X-o-x-o-X-o-x-o-"], 0.3, 0.1)],
                  extra=[("strings", ["X---------------"], 0.16, -0.2)], arpeggio=True),
    "fingerpick": dict(tempo=(90, 140), meter=4, kit=None, human=0.006, rt=(1.2, 2.2),
                       drums=[], bass=["R---F---R---F---", "R---T---F---T---"],
                       bass_voice="softnylon",
                       parts=[("softnylon", ["..o...o...o...o.", "..o.g.o...o.g.o."], 0.24, 0.2)],
                       extra=[("strings", ["X---------------"], 0.14, -0.2)], arpeggio=True),
    "ska": dict(tempo=(100, 185), meter=4, kit="acoustic", human=0.004, rt=(0.5, 1.1), drums=[
        {"kick": "o.......o.......", "snare": "....x.......x...", "hat": "g.g.g.g.g.g.g.g."},
        {"kick": "o...o...o...o...", "snare": "....o.......x...", "open": "..x...x...x...x."},
    ], bass=["R...W...W...A...", "R...r...F...r..."], bass_voice="finger", bass_gain=0.7,
        parts=[("skank", ["..X...X...X...X."], 0.34, 0.3),
               ("organ", ["..x...x...x...x."], 0.18, -0.3)],
        extra=[("lead", ["X---"], 0.12, 0.0)]),
    "steppers": dict(tempo=(84, 100), meter=4, kit="acoustic", human=0.004, rt=(0.6, 1.4),
                     drums=[
        {"kick": "o...o...o...o...", "rim": "....x.......x...", "hat": "g.g.g.g.g.g.g.g."},
    ], bass=["R...r...F...r...", "R---r---F---A---"], bass_voice="finger", bass_gain=0.7,
        parts=[("skank", ["..X...X...X...X."], 0.34, 0.3),
               ("organ", ["..x...x...x...x."], 0.16, -0.3)],
        extra=[("pad", ["X---------------"], 0.08, 0.0)]),
    "offhouse": dict(tempo=(114, 132), meter=4, kit="electronic", human=0.0005, rt=(0.8, 1.6),
                     drums=[
        {"kick": "x...x...x...x...", "open": "..X...X...X...X.", "clap": "....o.......o..."},
    ], bass=["..R...R...R...R.", "..R-..R-..R-..R-"], bass_voice="synth", bass_gain=1.1,
        parts=[("stab", ["..x...x...x...x."], 0.2, 0.3)],
        extra=[("pad", ["X---------------"], 0.1, 0.0)]),
    "disco": dict(tempo=(106, 130), meter=4, kit="tight", human=0.002, rt=(0.6, 1.3), drums=[
        {"kick": "o...o...o...o...", "open": "..X...X...X...X.", "snare": "....o.......o..."},
    ], bass=["r.O.r.O.r.O.r.O."], bass_voice="finger",
        parts=[("strings", ["..X-..X-..X-..X-"], 0.22, 0.3),
               ("chop", ["..x...x...x...x."], 0.2, -0.3)],
        extra=[("pad", ["X---------------"], 0.08, 0.0)]),
}

MAJOR = [0, 2, 4, 5, 7, 9, 11]
MINOR = [0, 2, 3, 5, 7, 8, 10]
PROGRESSIONS = {
    "major": [[0, 4, 5, 3], [0, 5, 3, 4], [5, 3, 0, 4], [0, 3, 0, 4], [0, 0, 3, 4]],
    "minor": [[0, 5, 2, 6], [0, 3, 4, 0], [0, 6, 5, 6], [0, 3, 6, 2]],
    "jazz": [[1, 4, 0, 0], [0, 5, 1, 4], [2, 5, 1, 4]],
    "blues": [[0, 0, 0, 0, 3, 3, 0, 0, 4, 3, 0, 4]],
}


def mtof(m):
    return 440.0 * 2.0 ** ((m - 69) / 12.0)


# ---------------------------------------------------------------------------------------
# Sound making
# ---------------------------------------------------------------------------------------

def axis(sr, dur):
    return np.arange(max(1, int(dur * sr))) / sr


def filt(x, sr, kind, freq, order=2):
    nyq = 0.5 * sr
    if kind == "band":
        lo, hi = freq
        hi = min(hi, 0.95 * nyq)
        sos = butter(order, [lo, hi], btype="band", fs=sr, output="sos")
    else:
        sos = butter(order, min(freq, 0.95 * nyq), btype=kind, fs=sr, output="sos")
    return sosfilt(sos, x)


def norm(x):
    return x / max(1e-9, np.max(np.abs(x)))


def ring_table(amps, size=4096):
    ph = np.arange(size) / size
    out = np.zeros(size)
    for k, a in enumerate(amps, 1):
        if a:
            out += a * np.sin(2 * np.pi * k * ph)
    return out


def oscillate(tab, freq, n, sr, vib=0.0, rate=5.0, phase=0.0):
    if vib:
        t = np.arange(n) / sr
        f = freq * (1.0 + vib * np.sin(2 * np.pi * rate * t + phase * 7.0))
        ph = phase + np.cumsum(f) / sr
    else:
        ph = phase + np.arange(n) * (freq / sr)
    return tab[((ph % 1.0) * len(tab)).astype(np.int64)]


def harmonics(freq, sr, count, slope=1.0, cutoff=None):
    top = max(1, min(count, int(0.45 * sr / freq)))
    amps = []
    for k in range(1, top + 1):
        a = 1.0 / k ** slope
        if cutoff:
            a /= 1.0 + (k * freq / cutoff) ** 2
        amps.append(a)
    return amps


def adsr(n, sr, attack, release, hold):
    """Rises over `attack`, holds for `hold` seconds, then falls over `release`."""
    t = np.arange(n) / sr
    e = np.minimum(1.0, t / max(attack, 1e-4))
    fall = np.clip(1.0 - (t - hold) / max(release, 1e-4), 0.0, 1.0)
    return e * np.where(t > hold, fall, 1.0)


def string_pluck(sr, freq, count, rng, bright=0.5, ring=2.0):
    """A plucked string, `count` samples long: a burst of noise circulating in a damped delay
    line."""
    period = max(2, int(round(sr / freq - 0.5)))
    n = max(period + 2, count)
    burst = rng.uniform(-1.0, 1.0, period)
    cut = min(0.45 * sr, freq * (1.5 + 40.0 * bright ** 2))  # where the pick or finger dulls it
    burst = filt(np.tile(burst, 3), sr, "low", cut)[period:2 * period]
    burst -= burst.mean()
    loss = 10.0 ** (-3.0 / (ring * freq))
    blocks = n // period + 2
    y = np.zeros(blocks * period + 1)
    y[1:period + 1] = burst
    for k in range(1, blocks):
        s = 1 + k * period
        y[s:s + period] = loss * 0.5 * (y[s - period:s] + y[s - period - 1:s - 1])
    return y[1:count + 1]


class Voice:
    """A pitched instrument: make(midi, seconds) gives one note, cached by pitch and length.
    A player of a slowly speaking instrument starts early so that the note is heard on time:
    lead_in is how early."""

    release = 0.05
    lead_in = 0.0

    def __init__(self, sr, rng):
        self.sr, self.rng, self.cache = sr, rng, {}
        self.setup()
        attack = getattr(self, "attack", 0.0)
        self.lead_in = 0.35 * attack if attack > 0.02 else 0.0

    def setup(self):
        pass

    def note(self, midi, length):
        length = max(0.04, round(math.exp(round(math.log(max(length, 0.04)) * 40) / 40), 3))
        key = (int(midi), length)
        if key not in self.cache:
            self.cache[key] = self.make(int(midi), length)
        return self.cache[key]


class Piano(Voice):
    release = 0.4

    def setup(self):
        self.soft = 0.0
        self.inharm = self.rng.uniform(2e-4, 6e-4)
        self.sustain = self.rng.uniform(0.8, 1.6)

    def make(self, midi, length):
        sr, f = self.sr, mtof(midi)
        dur = length + self.release
        t = axis(sr, dur)
        s = np.zeros_like(t)
        base = self.sustain * (261.6 / f) ** 0.5 * 2.5
        for k in range(1, 13):
            fk = k * f * math.sqrt(1.0 + self.inharm * k * k)
            if fk > 0.45 * sr or fk > 9000:
                break
            amp = 1.0 / k ** (1.1 + 1.2 * self.soft)
            dec = base / k ** 0.7
            env = 0.55 * np.exp(-t / (0.18 * dec)) + 0.45 * np.exp(-t / dec)
            s += amp * env * np.sin(2 * np.pi * fk * t + self.rng.uniform(0, 6.28))
            if k <= 2:  # the second string of the pair, a little out of tune
                s += 0.5 * amp * env * np.sin(2 * np.pi * fk * 1.0009 * t)
        hammer = filt(self.rng.standard_normal(len(t)), sr, "low", 3000 - 2000 * self.soft)
        s += (0.15 - 0.12 * self.soft) * hammer * np.exp(-t / 0.004)
        attack = 0.002 + 0.02 * self.soft
        s *= adsr(len(t), sr, attack, self.release, length)
        return norm(s) * (1.0 - 0.3 * self.soft)


class SoftPiano(Piano):
    def setup(self):
        Piano.setup(self)
        self.soft = self.rng.uniform(0.6, 1.0)


class EPiano(Voice):
    release = 0.25

    def make(self, midi, length):
        sr, f = self.sr, mtof(midi)
        t = axis(sr, length + self.release)
        index = 1.6 * np.exp(-t / 0.25) + 0.25
        tine = np.sin(2 * np.pi * f * t + index * np.sin(2 * np.pi * f * t))
        bell = 0.12 * np.sin(2 * np.pi * f * 7.1 * t) * np.exp(-t / 0.05)
        s = (tine + bell) * np.exp(-t / 1.6) * adsr(len(t), sr, 0.002, self.release, length)
        return norm(s)


class Organ(Voice):
    release = 0.03

    def setup(self):
        bars = [1.0, self.rng.uniform(0.3, 0.9), self.rng.uniform(0.2, 0.7), 0.5, 0, 0.3, 0, 0.25]
        self.bars = bars

    def make(self, midi, length):
        sr, f = self.sr, mtof(midi)
        n = int((length + self.release) * sr)
        amps = [a if (k + 1) * f < 0.45 * sr else 0 for k, a in enumerate(self.bars)]
        s = oscillate(ring_table(amps), f, n, sr, vib=0.002, rate=6.5)
        return norm(s) * adsr(n, sr, 0.006, self.release, length)


class Accordion(Organ):
    def setup(self):
        self.bars = [1.0, 0.7, 0.5, 0.4, 0.3, 0.2, 0.15, 0.1]

    def make(self, midi, length):
        a = Organ.make(self, midi, length)
        sr, f = self.sr, mtof(midi)
        b = oscillate(ring_table(harmonics(f * 1.004, sr, 8, 1.2)), f * 1.004, len(a), sr)
        return norm(a + 0.6 * b * adsr(len(a), sr, 0.01, self.release, length))


class Ensemble(Voice):
    """Strings or a synth pad: detuned bright voices with vibrato and a slow attack."""

    release = 0.4

    def setup(self):
        self.attack = self.rng.uniform(0.25, 0.7)
        self.voices = 3
        self.detune = self.rng.uniform(0.002, 0.006)
        self.cut = self.rng.uniform(1500, 3500)

    def make(self, midi, length):
        sr, f = self.sr, mtof(midi)
        n = int((length + self.release) * sr)
        s = np.zeros(n)
        for v in range(self.voices):
            fv = f * (1.0 + self.detune * (v - 1))
            tab = ring_table(harmonics(fv, sr, 16, 1.0, self.cut))
            s += oscillate(tab, fv, n, sr, vib=0.003, rate=5.0 + 0.4 * v, phase=0.3 * v)
        return norm(s) * adsr(n, sr, self.attack, self.release, length)


class Ostinato(Ensemble):
    """Re-bowed string notes: each beat swells in gently."""

    release = 0.12

    def setup(self):
        Ensemble.setup(self)
        self.attack = self.rng.uniform(0.05, 0.1)
        self.voices = 2


class Cello(Ensemble):
    release = 0.15

    def setup(self):
        Ensemble.setup(self)
        self.attack = self.rng.uniform(0.06, 0.12)
        self.voices = 2
        self.cut = 1200


class Pad(Ensemble):
    def setup(self):
        Ensemble.setup(self)
        self.attack = self.rng.uniform(0.4, 1.0)
        self.detune = self.rng.uniform(0.005, 0.01)
        self.cut = self.rng.uniform(800, 2000)


class Lead(Voice):
    release = 0.08

    def setup(self):
        shape = int(self.rng.integers(3))
        self.amps = [[1, 0.5, 0.8, 0.6, 0.3, 0.15, 0.1, 0.05],  # reedy
                     [1, 0.15, 0.05, 0.02],  # flute-like
                     [1, 0.5, 0.33, 0.25, 0.2, 0.16, 0.14, 0.12]][shape]
        self.breath = 0.08 if shape == 1 else 0.02

    def make(self, midi, length):
        sr, f = self.sr, mtof(midi)
        n = int((length + self.release) * sr)
        amps = [a if (k + 1) * f < 0.45 * sr else 0 for k, a in enumerate(self.amps)]
        s = oscillate(ring_table(amps), f, n, sr, vib=0.004, rate=5.5)
        s += self.breath * filt(self.rng.standard_normal(n), sr, "band", (f, 4 * f))
        return norm(s) * adsr(n, sr, 0.035, self.release, length)


VOWELS = {"a": (800, 1150, 2900), "e": (400, 1700, 2600), "i": (300, 2300, 3000),
          "o": (450, 800, 2800), "u": (325, 700, 2500)}


class Singer(Voice):
    """A voice: a buzzing source through the formants of a vowel, with late vibrato and,
    now and then, a consonant before the vowel."""

    release = 0.09

    def setup(self):
        self.attack = self.rng.uniform(0.03, 0.06)
        self.shift = self.rng.uniform(0.95, 1.15)  # a smaller or larger voice
        self.vowels = list(VOWELS)

    def sing(self, midi, length, vowel, consonant):
        key = (int(midi), round(length, 2), vowel, consonant)
        if key not in self.cache:
            self.cache[key] = self.make_sung(int(midi), max(0.06, round(length, 2)), vowel,
                                             consonant)
        return self.cache[key]

    def make_sung(self, midi, length, vowel, consonant):
        sr, f, rng = self.sr, mtof(midi), self.rng
        n = int((length + self.release) * sr)
        t = np.arange(n) / sr
        vib = 0.006 * np.clip((t - 0.25) / 0.3, 0.0, 1.0)
        freq = f * (1.0 + vib * np.sin(2 * np.pi * 5.5 * t))
        ph = np.cumsum(freq) / sr
        tab = ring_table(harmonics(f, sr, 40, 1.0))
        src = tab[((ph % 1.0) * len(tab)).astype(np.int64)] + 0.05 * rng.standard_normal(n)
        out = np.zeros(n)
        for formant, weight, width in zip(VOWELS[vowel], (1.0, 0.6, 0.3), (90, 120, 160)):
            fc = formant * self.shift
            out += weight * filt(src, sr, "band", (fc - width, fc + width))
        out = norm(out) * adsr(n, sr, self.attack, self.release, length)
        if consonant:
            m = int(0.03 * sr)
            burst = filt(rng.standard_normal(m), sr, "high", 4000)
            burst *= np.exp(-np.arange(m) / (0.008 * sr))
            out = np.concatenate([0.5 * burst, out])
        return out


class Pluck(Voice):
    """Guitar-like string, muted after the note's length."""

    release = 0.04

    def setup(self):
        self.bright = self.rng.uniform(0.45, 0.8)
        self.ring = self.rng.uniform(1.5, 3.0)
        self.attack = 0.0

    def make(self, midi, length):
        sr = self.sr
        s = string_pluck(sr, mtof(midi), int((length + self.release) * sr), self.rng,
                         self.bright, self.ring)
        env = adsr(len(s), sr, max(self.attack, 0.0005), self.release, length)
        return s * env


class SoftNylon(Pluck):
    def setup(self):
        Pluck.setup(self)
        self.bright = self.rng.uniform(0.15, 0.3)
        self.attack = self.rng.uniform(0.012, 0.025)
        self.release = 0.15


class Bass(Voice):
    release = 0.04

    def setup(self):
        self.style = "finger"

    def make(self, midi, length):
        sr, f, rng = self.sr, mtof(midi), self.rng
        style = self.style
        n = int((length + self.release) * sr)
        t = np.arange(n) / sr
        if style in ("finger", "upright"):
            ring = 1.2 if style == "upright" else 2.5
            s = string_pluck(sr, f, n, rng, 0.35 if style == "finger" else 0.2, ring)
            s = norm(s) + 0.6 * np.sin(2 * np.pi * f * t) * np.exp(-t / ring)
            return norm(s) * adsr(n, sr, 0.003, self.release, length)
        if style == "808":
            glide = f * (1.0 + 0.35 * np.exp(-t / 0.03))
            s = np.sin(2 * np.pi * np.cumsum(glide) / sr) * np.exp(-t / max(0.4, length))
            return norm(np.tanh(2.0 * s)) * adsr(n, sr, 0.002, 0.06, length)
        if style == "reese":
            s = sum(oscillate(ring_table(harmonics(f * d, sr, 20, 1.0, 500)), f * d, n, sr)
                    for d in (0.994, 1.0, 1.007))
            return norm(s) * adsr(n, sr, 0.01, 0.08, length)
        # synth: a bright saw closing down to a dark one
        bright = oscillate(ring_table(harmonics(f, sr, 24, 1.0)), f, n, sr)
        dark = oscillate(ring_table(harmonics(f, sr, 24, 1.0, 3 * f)), f, n, sr)
        e = np.exp(-t / 0.08)
        return norm(e * bright + (1 - e) * dark) * adsr(n, sr, 0.002, self.release, length)


def voice(name, sr, rng):
    if name in ("finger", "upright", "808", "reese", "synth"):
        b = Bass(sr, rng)
        b.style = name
        return b
    table = {"piano": Piano, "softpiano": SoftPiano, "epiano": EPiano, "organ": Organ,
             "accordion": Accordion, "strings": Ensemble, "ostinato": Ostinato, "cello": Cello,
             "pad": Pad, "lead": Lead, "guitar": Pluck, "nylon": Pluck, "dist": Pluck,
             "chop": Pluck, "skank": Pluck, "softnylon": SoftNylon, "arp": Pluck,
             "stab": EPiano}
    return table[name](sr, rng)


# ---------------------------------------------------------------------------------------
# Drum kits
# ---------------------------------------------------------------------------------------

def metallic(sr, rng, dur, base):
    ratios = [1.0, 1.483, 1.932, 2.546, 2.630, 3.897]
    t = axis(sr, dur)
    s = np.zeros_like(t)
    for r in ratios:
        s += np.sign(np.sin(2 * np.pi * base * r * t + rng.uniform(0, 6.28)))
    return s


def make_kit(sr, rng, flavour):
    """Three takes of every piece of one kit, so repeated hits are not identical."""
    kit = {}
    tune = rng.uniform(0.9, 1.12)
    for name in ("kick", "snare", "rim", "clap", "hat", "open", "pedal", "ride", "crash",
                 "shaker", "tamb", "brush", "swish", "tom1", "tom2", "tom3"):
        kit[name] = [piece(sr, rng, name, flavour, tune) for _ in range(3)]
    return kit


def piece(sr, rng, name, flavour, tune):
    u = rng.uniform
    if name == "kick":
        if flavour == "electronic":
            hi, lo, sweep, dec, click = u(150, 220), u(42, 52), u(0.015, 0.03), u(0.3, 0.5), 0.25
        elif flavour == "jazz":
            hi, lo, sweep, dec, click = u(110, 140), u(60, 75), u(0.01, 0.02), u(0.12, 0.2), 0.5
        elif flavour == "tight":
            hi, lo, sweep, dec, click = u(120, 160), u(50, 62), u(0.015, 0.025), u(0.1, 0.16), 0.9
        else:
            hi, lo, sweep, dec, click = u(95, 140), u(46, 60), u(0.02, 0.04), u(0.16, 0.3), 0.7
        t = axis(sr, dec * 5)
        f = lo + (hi - lo) * np.exp(-t / sweep)
        body = np.sin(2 * np.pi * np.cumsum(f) / sr) * np.exp(-t / dec)
        if flavour == "electronic":
            body = np.tanh(u(1.5, 3.0) * body)
        beater = filt(rng.standard_normal(len(t)), sr, "band", (1500, 7000))
        s = body + click * 0.6 * beater * np.exp(-t / u(0.0015, 0.004))
        s *= np.minimum(1.0, t / 0.0005)
        return norm(s)
    if name == "snare":
        f0 = u(175, 240) * tune
        t = axis(sr, 0.7)
        tone = (np.sin(2 * np.pi * f0 * t) * np.exp(-t / u(0.04, 0.09))
                + 0.5 * np.sin(2 * np.pi * f0 * 1.59 * t) * np.exp(-t / u(0.03, 0.06)))
        wires = {"tight": u(0.05, 0.09), "electronic": u(0.09, 0.16)}.get(flavour, u(0.11, 0.2))
        noise = filt(rng.standard_normal(len(t)), sr, "band", (u(1500, 2500), u(7000, 11000)))
        s = u(0.4, 0.8) * tone + u(0.7, 1.0) * norm(noise) * np.exp(-t / wires)
        return norm(s)
    if name == "rim":
        t = axis(sr, 0.12)
        s = (np.sin(2 * np.pi * u(380, 520) * t) * np.exp(-t / u(0.012, 0.025))
             + 0.7 * np.sin(2 * np.pi * u(1500, 2100) * t) * np.exp(-t / 0.008)
             + 0.4 * rng.standard_normal(len(t)) * np.exp(-t / 0.002))
        return norm(s)
    if name == "clap":
        t = axis(sr, 0.45)
        noise = norm(filt(rng.standard_normal(len(t)), sr, "band", (900, 2600)))
        env = np.zeros_like(t)
        for k, d in enumerate((0.0, u(0.008, 0.012), u(0.018, 0.024), u(0.028, 0.034))):
            tt = t - d
            env += np.where(tt >= 0, np.exp(-np.maximum(tt, 0) / 0.004), 0.0) * (0.8 + 0.1 * k)
        env += 0.6 * np.where(t > 0.03, np.exp(-(t - 0.03) / u(0.08, 0.14)), 0.0)
        return norm(noise * env)
    if name in ("hat", "open", "pedal"):
        dur = {"hat": u(0.02, 0.05), "open": u(0.16, 0.32), "pedal": 0.025}[name]
        t = axis(sr, dur * 6)
        m = metallic(sr, rng, dur * 6, u(300, 460))
        s = filt(m + 0.8 * rng.standard_normal(len(t)), sr, "high",
                 7000 if name != "pedal" else 4000)
        s *= np.exp(-t / dur)
        if flavour == "vintage":
            s = filt(s, sr, "low", 9000)
        return norm(s)
    if name == "ride":
        t = axis(sr, 2.2)
        s = np.zeros_like(t)
        for _ in range(9):
            s += np.sin(2 * np.pi * u(400, 7000) * t + u(0, 6.28)) * np.exp(-t / u(0.6, 1.8))
        ping = np.sin(2 * np.pi * u(2800, 4200) * t) * np.exp(-t / 0.08)
        wash = filt(rng.standard_normal(len(t)), sr, "high", 5000) * np.exp(-t / 0.5)
        wash = norm(wash)
        return norm(0.4 * norm(s) + 0.5 * ping + 0.3 * wash * np.exp(-t / 0.02) + 0.15 * wash)
    if name == "crash":
        t = axis(sr, 2.5)
        s = filt(rng.standard_normal(len(t)), sr, "high", 3000) + 0.3 * filt(
            metallic(sr, rng, 2.5, u(350, 500)), sr, "high", 4000)
        return norm(s * np.exp(-t / u(0.9, 1.6)) * np.minimum(1.0, t / 0.001))
    if name in ("shaker", "tamb"):
        t = axis(sr, 0.15)
        s = filt(rng.standard_normal(len(t)), sr, "band", (3000, 10000))
        s *= np.minimum(1.0, t / u(0.006, 0.014)) * np.exp(-t / u(0.03, 0.05))
        if name == "tamb":
            jingle = filt(metallic(sr, rng, 0.15, u(900, 1200)), sr, "high", 6000)
            s += 0.5 * jingle * np.exp(-t / 0.06)
        return norm(s)
    if name == "brush":
        t = axis(sr, 0.3)
        s = filt(rng.standard_normal(len(t)), sr, "low", u(3000, 6000))
        s *= np.minimum(1.0, t / 0.004) * np.exp(-t / u(0.06, 0.12))
        return norm(s)
    if name == "swish":
        t = axis(sr, 0.45)
        s = filt(rng.standard_normal(len(t)), sr, "band", (1500, 6000))
        return norm(s * np.sin(np.pi * np.minimum(1.0, t / 0.4)) ** 2)
    # toms
    f0 = {"tom1": 190, "tom2": 140, "tom3": 100}[name] * tune * u(0.95, 1.05)
    t = axis(sr, 0.6)
    f = f0 * (1.0 + 0.3 * np.exp(-t / 0.03))
    s = np.sin(2 * np.pi * np.cumsum(f) / sr) * np.exp(-t / u(0.2, 0.35))
    s += 0.2 * filt(rng.standard_normal(len(t)), sr, "band", (800, 5000)) * np.exp(-t / 0.01)
    return norm(s)


KIT_GAIN = {"kick": 1.0, "snare": 0.75, "rim": 0.45, "clap": 0.6, "hat": 0.22, "open": 0.24,
            "pedal": 0.14, "ride": 0.22, "crash": 0.35, "shaker": 0.16, "tamb": 0.2,
            "brush": 0.3, "swish": 0.1, "tom1": 0.6, "tom2": 0.65, "tom3": 0.7}
KIT_PAN = {"kick": 0.0, "snare": 0.05, "rim": 0.05, "clap": 0.0, "hat": -0.35, "open": -0.35,
           "pedal": -0.3, "ride": 0.4, "crash": 0.5, "shaker": 0.3, "tamb": 0.35,
           "brush": 0.05, "swish": -0.05, "tom1": -0.2, "tom2": 0.15, "tom3": 0.35}


# ---------------------------------------------------------------------------------------
# Time
# ---------------------------------------------------------------------------------------

class Clock:
    """Maps positions counted in beats (quarter notes from the first beat) to seconds."""

    def __init__(self, beats, swing8=0.5, swing16=0.5):
        self.beats = beats
        self.swing8, self.swing16 = swing8, swing16

    def feel(self, frac):
        if self.swing8 != 0.5:
            s = self.swing8
            frac = frac / 0.5 * s if frac < 0.5 else s + (frac - 0.5) / 0.5 * (1 - s)
        if self.swing16 != 0.5:
            half, rest = divmod(frac, 0.5)
            s = self.swing16 * 0.5
            rest = rest / 0.25 * s if rest < 0.25 else s + (rest - 0.25) / 0.25 * (0.5 - s)
            frac = half * 0.5 + rest
        return frac

    def time(self, pos):
        b = self.beats
        k = int(math.floor(pos + 1e-9))
        frac = self.feel(pos - k)
        if k < 0:
            return b[0] + (pos) * (b[1] - b[0])
        if k >= len(b) - 1:
            step = b[-1] - b[-2]
            return b[-1] + (k - len(b) + 1 + frac) * step
        return b[k] + frac * (b[k + 1] - b[k])


def tempo_curve(kind, rng, bpm0, seconds, start, meter, bar_beats, wander):
    """Beat times of the song, and the bar at which the tempo changes (or None). A band
    without a click wanders by `wander` (a fraction of the tempo) around every tempo."""
    count = int((seconds - start) * 190 / 60) + 8
    k = np.arange(count, dtype=float)
    bpm = np.full(count, bpm0)
    change_bar = None
    if kind == "drift":
        span = (seconds - start) * bpm0 / 60.0
        mode = int(rng.integers(3))
        depth = rng.uniform(0.04, 0.08)
        if mode == 0:  # a slow wobble
            w = np.zeros(count)
            for _ in range(2):
                period = rng.uniform(10, 28) * bpm0 / 60.0
                w += rng.uniform(0.5, 1.0) * np.sin(2 * np.pi * k / period + rng.uniform(0, 6.28))
            w /= max(1e-9, np.max(np.abs(w[:int(span) + 1])))
            bpm = bpm0 * (1.0 + depth * w)
        elif mode == 1:  # the band speeds up or drags the whole song
            bpm = bpm0 * (1.0 + rng.choice([-1, 1]) * depth * np.clip(k / span, 0, 1))
        else:  # rushes each chorus, then settles back
            phrase = 8 * meter
            x = (k % (2 * phrase)) / phrase
            bump = np.where(x < 1, 0.0, np.sin(np.pi * (x - 1)) ** 2)
            bpm = bpm0 * (1.0 + depth * bump)
    elif kind == "change":
        ratio = rng.uniform(1.15, 1.38)
        up = bpm0 * ratio <= 185 and (bpm0 / ratio < 68 or rng.random() < 0.5)
        bpm1 = bpm0 * ratio if up else bpm0 / ratio
        target = rng.uniform(0.4, 0.6) * (seconds - start) * bpm0 / 60.0 / meter
        change_bar = max(2, int(round(target / bar_beats)) * bar_beats) if target > 6 else max(
            2, int(round(target)))
        bpm = np.where(k >= change_bar * meter, bpm1, bpm0)
    if wander > 0:
        w = np.zeros(count)
        for _ in range(2):
            period = rng.uniform(6, 20) * bpm0 / 60.0
            w += np.sin(2 * np.pi * k / period + rng.uniform(0, 6.28))
        bpm = bpm * (1.0 + wander * w / 2.0)
    times = start + np.concatenate([[0.0], np.cumsum(60.0 / bpm)])
    return times[times < seconds - 0.35], change_bar


# ---------------------------------------------------------------------------------------
# The band
# ---------------------------------------------------------------------------------------

class Stems:
    def __init__(self, sr, seconds):
        self.sr = sr
        self.n = int((seconds + 3.0) * sr)
        self.stems = {}

    def put(self, stem, t, sound, gain, pan):
        buf = self.stems.get(stem)
        if buf is None:
            buf = self.stems[stem] = np.zeros((2, self.n))
        i = int(round(t * self.sr))
        if sound is None or i >= self.n or i + len(sound) <= 0:
            return
        lo, hi = max(0, -i), min(len(sound), self.n - i)
        angle = (pan + 1.0) * math.pi / 4.0
        seg = sound[lo:hi] * gain
        buf[0, i + lo:i + hi] += seg * math.cos(angle)
        buf[1, i + lo:i + hi] += seg * math.sin(angle)


class Song:
    def __init__(self, kind, rng, sr, seconds, style=None):
        self.kind, self.rng, self.sr, self.seconds = kind, rng, sr, seconds
        lo, hi = KIND_TEMPO.get(kind, (68, 185))
        self.bpm = float(np.exp(rng.uniform(math.log(lo), math.log(hi))))
        if style is None:
            fits = [s for s in KIND_STYLES[kind]
                    if STYLES[s]["tempo"][0] <= self.bpm <= STYLES[s]["tempo"][1]]
            if not fits:  # the nearest style, at the edge of its range
                fits = [min(KIND_STYLES[kind], key=lambda s: min(
                    abs(math.log(self.bpm / STYLES[s]["tempo"][0])),
                    abs(math.log(self.bpm / STYLES[s]["tempo"][1]))))]
                lo_s, hi_s = STYLES[fits[0]]["tempo"]
                self.bpm = min(hi_s, max(lo_s, self.bpm))
            style = fits[int(rng.integers(len(fits)))]
        self.style_name = style
        self.style = STYLES[style]
        self.meter = self.style["meter"]
        self.start = rng.uniform(4.0, 12.0) if kind == "intro" else rng.uniform(0.0, 0.3)
        bar_len = 60.0 / self.bpm * self.meter
        self.phrase = 4 if bar_len > 2.0 else 8
        wander = rng.uniform(0.003, 0.012) if self.style["human"] >= 0.003 else 0.0
        self.beats, self.change_bar = tempo_curve(kind, rng, self.bpm, seconds, self.start,
                                                  self.meter, self.phrase, wander)
        st = self.style
        self.clock = Clock(self.beats,
                           rng.uniform(*st["swing8"]) if "swing8" in st else 0.5,
                           rng.uniform(*st["swing16"]) if "swing16" in st else 0.5)
        self.last = len(self.beats) - 1  # no onset after the last true beat's bar position
        self.nbars = int(math.ceil(len(self.beats) / self.meter))
        self.stems = Stems(sr, seconds)
        self.late = {}
        self.plan_sections()
        self.plan_harmony()

    # -- form --------------------------------------------------------------------------
    def plan_sections(self):
        rng = self.rng
        labels = []
        verse_level = rng.uniform(0.5, 0.8)
        swell = rng.random() < 0.35
        bar = 0
        self.break_bars = set()
        brk_at = None
        if self.kind == "break":
            bar_len = 60.0 / self.bpm * self.meter
            length = int(np.clip(round(rng.uniform(6.0, 11.0) / bar_len), 2, 8))
            first = max(2, int(math.ceil(rng.uniform(7.0, 10.0) / bar_len)))
            first = min(first, max(2, self.nbars - length - 2))
            brk_at = (first, first + length)
            self.break_bars = set(range(*brk_at))
        i = 0
        while bar < self.nbars:
            if brk_at and bar == brk_at[0]:
                n, label = brk_at[1] - brk_at[0], "break"
            else:
                n = self.phrase
                if brk_at and bar < brk_at[0] < bar + n:
                    n = brk_at[0] - bar
                if self.change_bar and bar < self.change_bar < bar + n:
                    n = self.change_bar - bar
                label = "verse" if i % 2 == 0 else "chorus"
                i += 1
            labels.append((bar, n, label))
            bar += n
        self.sections = labels
        self.levels = np.ones(self.nbars)
        for s0, n, label in labels:
            for b in range(s0, min(self.nbars, s0 + n)):
                if label == "verse":
                    self.levels[b] = verse_level
                elif label == "break":
                    self.levels[b] = 0.5 * (1 + verse_level)
        if swell:  # the last section grows from quiet to full
            s0, n, _ = labels[-1]
            for b in range(s0, min(self.nbars, s0 + n)):
                self.levels[b] = verse_level + (1 - verse_level) * (b - s0 + 1) / n

    def section(self, bar):
        for s0, n, label in self.sections:
            if s0 <= bar < s0 + n:
                return s0, n, label
        return self.sections[-1]

    def plan_harmony(self):
        rng, st = self.rng, self.style
        self.key = int(rng.integers(40, 52))
        if st.get("blues"):
            self.scale, prog, self.sevenths = MAJOR, PROGRESSIONS["blues"][0], True
        elif st.get("half"):
            self.scale = MAJOR
            prog = PROGRESSIONS["jazz"][int(rng.integers(3))]
            self.sevenths = True
        else:
            minor = rng.random() < 0.45
            self.scale = MINOR if minor else MAJOR
            table = PROGRESSIONS["minor" if minor else "major"]
            prog = table[int(rng.integers(len(table)))]
            self.sevenths = self.style_name in ("funk", "bossa", "jazzwaltz", "hiphop")
        self.prog = prog
        bar_len = 60.0 / self.bpm * self.meter
        self.chord_beats = self.meter * (0.5 if st.get("half") else (2 if bar_len < 1.5 else 1))

    def degree(self, d, octave=0):
        return self.key + self.scale[d % 7] + 12 * (d // 7) + 12 * octave

    def chord(self, pos):
        idx = int(pos // self.chord_beats)
        return self.prog[idx % len(self.prog)]

    def voicing(self, d, low=55, high=74, spread=False):
        tones = [self.degree(d + 2 * j) for j in range(4 if self.sevenths else 3)]
        out = []
        for m in tones:
            while m < low:
                m += 12
            while m > high:
                m -= 12
            out.append(m)
        if spread:  # a guitar-shaped chord: root below, then up to six strings
            root = self.degree(d)
            while root < 40:
                root += 12
            while root > 52:
                root -= 12
            out = [root, root + 7] + sorted(out)
        return sorted(set(out))

    # -- playing -----------------------------------------------------------------------
    def hit_time(self, pos, who):
        st = self.style
        t = self.clock.time(pos) + self.rng.normal(0.0, st["human"])
        late = st.get("late", {}).get(who)
        if late:
            t += self.late.setdefault(who, self.rng.uniform(*late))
        return t

    def grid(self, pattern, bar):
        steps = len(pattern)
        for j, ch in enumerate(pattern):
            if ch in "-.":
                continue
            pos = bar * self.meter + j * self.meter / steps
            if pos > self.last + 1e-6:
                continue
            held = 1
            while j + held < steps and pattern[j + held] == "-":
                held += 1
            yield pos, ch, held * self.meter / steps

    def drums(self):
        st, rng = self.style, self.rng
        if not st["drums"] or self.kind == "soft":
            return
        kit = make_kit(self.sr, rng, st["kit"])
        pattern = st["drums"][int(rng.integers(len(st["drums"])))]
        gain = rng.uniform(0.7, 1.0)
        triplets = len(next(v for k, v in pattern.items() if k != "comp")) == 3 * self.meter
        take = [0]

        def hit(name, pos, vel):
            take[0] += 1
            level = self.levels[min(self.nbars - 1, int(pos // self.meter))]
            v = vel * (1.0 + rng.normal(0, 0.07)) * level
            self.stems.put("drums", self.hit_time(pos, name), kit[name][take[0] % 3],
                           gain * KIT_GAIN[name] * v, KIT_PAN[name])

        fill_to = {}
        for s0, n, label in self.sections[1:]:
            if label != "break" and rng.random() < 0.75 and s0 - 1 not in self.break_bars:
                fill_to[s0 - 1] = rng.choice([1, 2]) if self.meter == 4 else 1
        crash_at = {s0 for s0, n, label in self.sections if label != "break" and
                    (s0 == 0 or rng.random() < 0.85)}
        if self.break_bars and rng.random() < 0.6:
            fill_to[max(self.break_bars)] = 1  # the drummer counts the band back in
        for bar in range(self.nbars):
            s0, n, label = self.section(bar)
            drumming = bar not in self.break_bars
            fill = fill_to.get(bar)
            fill_from = bar * self.meter + self.meter - fill if fill else None
            if drumming:
                for name, pat in pattern.items():
                    if name == "comp":
                        continue
                    if name[:2] in ("v:", "c:"):
                        if (name[0] == "v") != (label == "verse"):
                            continue
                        name = name[2:]
                    for pos, ch, _ in self.grid(pat, bar):
                        if fill_from is not None and pos >= fill_from - 1e-6 and name != "kick":
                            continue
                        hit(name, pos, VEL[ch])
                if "comp" in pattern:  # the jazz drummer's snare comping
                    steps = len(pattern["ride"])
                    for j in range(steps):
                        if rng.random() < 0.12:
                            hit("snare", bar * self.meter + j * self.meter / steps,
                                rng.uniform(0.12, 0.3))
                if bar in crash_at:
                    hit("crash", bar * self.meter, 0.9)
                    hit("kick", bar * self.meter, 0.6)
            if fill_from is not None:
                div = 3 if triplets else 4
                order = [["snare"] * 8,
                         ["snare", "snare", "tom1", "tom1", "tom2", "tom2", "tom3", "tom3"],
                         ["tom1", "tom1", "tom2", "tom2", "tom3", "tom3", "tom3", "tom3"]][
                    int(rng.integers(3))]
                count = int(fill * div)
                for j in range(count):
                    if rng.random() < 0.15 and j not in (0, count - 1):
                        continue
                    who = order[int(j * len(order) / count)]
                    hit(who, fill_from + j / div, 0.45 + 0.5 * j / count)

    def note_events(self, pattern_set, bar, label):
        pat = pattern_set[0] if label == "verse" or len(pattern_set) == 1 else pattern_set[1]
        return self.grid(pat, bar)

    def bass(self):
        st, rng = self.style, self.rng
        name = st.get("bass_voice", "finger")
        v = Cello(self.sr, rng) if name == "cello" else voice(name, self.sr, rng)
        lines = st["bass"]
        line = lines[int(rng.integers(len(lines)))]
        other = lines[int(rng.integers(len(lines)))]
        gain = 0.55 * st.get("bass_gain", 1.0)
        if name == "softpiano":
            gain *= 0.8
        prev = self.degree(0, -1)
        for bar in range(self.nbars):
            s0, n, label = self.section(bar)
            pat = line if label != "chorus" else other
            for pos, ch, held in self.grid(pat, bar):
                d = self.chord(pos)
                nxt = self.chord(pos + self.chord_beats)
                root = self.degree(d, -1)
                while root > 45:
                    root -= 12
                while root < 28:
                    root += 12
                up = ch.upper()
                if up == "R":
                    m = root
                elif up == "O":
                    m = root + 12
                elif up == "F":
                    m = root + 7
                elif up == "T":
                    m = root + (self.scale[(d + 2) % 7] - self.scale[d % 7]) % 12
                elif up == "S":
                    m = root + 9
                elif up == "B":
                    m = root + 10
                elif up == "N":
                    m = self.degree(nxt, -1)
                    while m > 45:
                        m -= 12
                    while m < 28:
                        m += 12
                elif up == "A":
                    target = self.degree(nxt, -1)
                    while target > 45:
                        target -= 12
                    while target < 28:
                        target += 12
                    m = target + (1 if rng.random() < 0.5 else -1)
                else:  # a walking step: a chord tone or a step from the last note
                    third = root + (self.scale[(d + 2) % 7] - self.scale[d % 7]) % 12
                    choices = [root, root + 7, third, prev + 2, prev - 1, prev + 1]
                    m = int(choices[int(rng.integers(len(choices)))])
                    while m > 50:
                        m -= 12
                    while m < 28:
                        m += 12
                prev = m
                t0 = self.hit_time(pos, "bass")
                length = max(0.05, 0.92 * (self.clock.time(pos + held) - self.clock.time(pos)))
                vel = (1.0 if ch.isupper() else 0.7) * self.levels[bar] * (1 + rng.normal(0, 0.06))
                self.stems.put("bass", t0 - v.lead_in, v.note(m, length), gain * vel, 0.0)

    def harmony(self):
        st, rng = self.style, self.rng
        parts = list(st["parts"])
        # one or two of the harmony parts, sometimes with the extra colour part too
        pick = parts
        if len(parts) > 1 and rng.random() >= 0.5:
            pick = [parts[int(rng.integers(len(parts)))]]
        if rng.random() < 0.6 or self.kind == "soft":
            pick = pick + list(st.get("extra", []))
        for inst, patterns, gain, pan in pick:
            if inst == "lead":
                self.melody(gain, pan)
                continue
            v = voice(inst, self.sr, rng)
            if inst == "dist":
                v.bright, v.ring = 0.9, 3.0
            if inst in ("chop", "skank"):
                v.ring = 0.6
            patset = [patterns[int(rng.integers(len(patterns)))],
                      patterns[int(rng.integers(len(patterns)))]]
            stem = "pad" if inst in ("pad", "strings", "organ") else "keys"
            rest_in_verse = (inst in ("pad", "strings") and self.kind != "soft"
                             and rng.random() < 0.3)
            arp_index = 0
            for bar in range(self.nbars):
                s0, n, label = self.section(bar)
                if rest_in_verse and label == "verse":
                    continue
                for pos, ch, held in self.note_events(patset, bar, label):
                    chord_pos = pos + self.chord_beats if ch == "N" else pos
                    d = self.chord(chord_pos)
                    vel = VEL.get(ch, 1.0) * self.levels[bar] * (1 + rng.normal(0, 0.06))
                    length = self.clock.time(pos + held) - self.clock.time(pos)
                    t0 = self.hit_time(pos, inst) - v.lead_in
                    broken = st.get("arpeggio") and inst in ("piano", "softpiano", "softnylon")
                    if inst == "arp" or (broken and held < 1.0):
                        tones = self.voicing(d, 57, 79)
                        on_beat = abs(pos - round(pos)) < 1e-6
                        if inst == "softnylon" or not on_beat or inst == "arp":
                            m = tones[arp_index % len(tones)] + (12 if inst == "arp" else 0)
                        else:
                            m = self.voicing(d, 45, 57)[0]
                        arp_index += 1
                        ring = length * (3.0 if inst != "arp" else 0.8)
                        self.stems.put(stem, t0, v.note(m, ring), gain * vel,
                                       pan + rng.normal(0, 0.1))
                        continue
                    if inst in ("guitar", "nylon", "dist", "chop", "skank"):
                        self.strum(v, inst, d, pos, t0, length, gain * vel, pan)
                        continue
                    if inst == "ostinato":
                        tones = self.voicing(d, 62, 80)
                        tones = [tones[0], tones[-1]]
                    elif inst in ("pad", "strings"):
                        tones = self.voicing(d, 52, 72)
                    else:
                        tones = self.voicing(d, 55, 74)
                    length = max(0.06, length * (0.95 if inst not in ("stab",) else 0.5))
                    for m in tones:
                        self.stems.put(stem, t0 + rng.normal(0, 0.002), v.note(m, length),
                                       gain * vel / math.sqrt(len(tones)),
                                       pan + rng.normal(0, 0.15))

    def strum(self, v, inst, d, pos, t0, length, gain, pan):
        rng = self.rng
        if inst == "dist":
            root = self.voicing(d, 40, 52, spread=True)[0]
            tones = [root, root + 7, root + 12]
        else:
            tones = self.voicing(d, 52, 72, spread=True)
        frac = (pos % 1.0) * 4
        down = abs(frac - round(frac / 2) * 2) < 1e-6
        order = tones if down else tones[::-1]
        step = rng.uniform(0.006, 0.016) if inst not in ("chop", "skank") else 0.003
        keep = {"chop": 0.05, "skank": rng.uniform(0.09, 0.14)}.get(inst, length * 0.95)
        buf = None
        for j, m in enumerate(order):
            s = v.note(m, keep)
            if buf is None:
                buf = np.zeros(len(s) + int(step * self.sr * len(order)) + 2)
            off = int(j * step * self.sr)
            buf[off:off + len(s)] += s * (1.0 if down else 0.7)
        if inst == "dist":
            buf = filt(np.tanh(6.0 * buf / max(1e-9, np.max(np.abs(buf)))), self.sr, "low", 4500)
        elif inst == "chop":
            buf = filt(buf, self.sr, "high", 600)
        gain *= (1.4 if inst == "dist" else 1.0) / math.sqrt(len(order))
        self.stems.put("keys", t0, buf, gain, pan)

    def melody(self, gain, pan):
        rng = self.rng
        v = Lead(self.sr, rng)
        steps = 2 * self.meter * 2  # a two-bar motif on eighths
        motif = []
        pent = [0, 2, 4, 7, 9] if self.scale is MAJOR else [0, 3, 5, 7, 10]
        for j in range(steps):
            if rng.random() < 0.45:
                motif.append((j, pent[int(rng.integers(5))] + 12 * int(rng.integers(2))))
        if not motif:
            return
        for bar in range(0, self.nbars, 2):
            s0, n, label = self.section(bar)
            if label != "chorus" and self.kind != "soft":
                continue
            for idx, (j, deg) in enumerate(motif):
                pos = bar * self.meter + j * 0.5
                if pos > self.last:
                    continue
                nxt = motif[idx + 1][0] if idx + 1 < len(motif) else steps
                length = self.clock.time(bar * self.meter + nxt * 0.5) - self.clock.time(pos)
                m = self.key + 24 + deg + (2 if rng.random() < 0.15 else 0)
                vel = self.levels[min(bar, self.nbars - 1)] * (0.8 + 0.2 * (j % 2 == 0))
                self.stems.put("lead", self.hit_time(pos, "lead") + 0.01,
                               v.note(m, min(length, 1.5)), gain * vel, pan)

    # -- mixing ------------------------------------------------------------------------
    def mixdown(self):
        rng, sr, st = self.rng, self.sr, self.style
        stems = self.stems.stems
        n = self.stems.n
        for k in ("drums", "bass", "keys", "pad", "lead"):
            stems.setdefault(k, np.zeros((2, n)))
        if st.get("lofi"):
            stems["drums"] = filt(stems["drums"], sr, "low", rng.uniform(5000, 8000))
            stems["keys"] = filt(stems["keys"], sr, "low", rng.uniform(3000, 5000))
        if st.get("sidechain"):
            duck = np.ones(n)
            for b in range(len(self.beats)):
                i = int(self.beats[b] * sr)
                seg = np.arange(min(n - i, int(0.3 * sr))) / sr
                duck[i:i + len(seg)] = np.minimum(duck[i:i + len(seg)],
                                                  1.0 - 0.6 * np.exp(-seg / 0.1))
            for k in ("bass", "pad", "keys"):
                stems[k] = stems[k] * duck
        stems["drums"] = compress(stems["drums"], sr, rng.uniform(3, 5), 0.005, 0.12, -10)
        dry = sum(stems[k] for k in stems)
        sends = {"drums": rng.uniform(0.08, 0.22), "bass": 0.02, "keys": rng.uniform(0.2, 0.4),
                 "pad": 0.45, "lead": 0.35}
        wet_in = sum(stems[k] * sends.get(k, 0.2) for k in stems)
        mix = dry + reverb(wet_in, sr, rng, rng.uniform(*st["rt"]))
        mix = compress(mix, sr, rng.uniform(2, 4), 0.01, 0.2, -14)
        width = rng.uniform(0.6, 1.4)
        mid, side = 0.5 * (mix[0] + mix[1]), 0.5 * (mix[0] - mix[1]) * width
        mix = np.stack([mid + side, mid - side])
        if self.kind == "noisy":
            mix = self.spoil(mix)
        mix /= max(1e-9, np.max(np.abs(mix)))
        if self.kind != "noisy" and rng.random() < 0.4:  # a loud master
            drive = rng.uniform(1.5, 3.0)
            mix = np.tanh(drive * mix) / math.tanh(drive)
        mix *= rng.uniform(0.35, 0.95) if self.kind != "noisy" else 0.9
        if self.start > 0.5:
            mix[:, :int(self.start * sr) - int(0.02 * sr)] = 0.0
        mix += rng.uniform(3e-5, 2e-4) * rng.standard_normal(mix.shape)  # tape hiss
        return mix[:, :int(self.seconds * sr)]

    def spoil(self, mix):
        """A bad recording: a crowd, hum, street noise or distortion over the band."""
        rng, sr = self.rng, self.sr
        n = mix.shape[1]
        level = np.sqrt(np.mean(mix ** 2))
        first = str(rng.choice(["crowd", "hum", "street", "rain"]))
        kinds = [first, str(rng.choice([k for k in ("crowd", "hum", "street", "rain", "distort",
                                                    "radio") if k != first]))]
        noise = np.zeros_like(mix)
        for k in kinds:
            if k == "crowd":
                babble = np.zeros(n)
                t = np.arange(n) / sr
                for _ in range(24):
                    rate, phase = rng.uniform(2.5, 6.0), rng.uniform(0, 6.28)
                    syl = np.maximum(0, np.sin(2 * np.pi * rate * t + phase))
                    babble += syl ** 2 * filt(rng.standard_normal(n), sr, "band",
                                              (rng.uniform(200, 500), rng.uniform(1500, 3500)))
                claps = np.zeros(n)
                for c in rng.uniform(0, n / sr, int(rng.uniform(5, 25) * n / sr)):
                    i = int(c * sr)
                    m = int(0.02 * sr)
                    burst = rng.standard_normal(m) * np.exp(-np.arange(m) / (0.004 * sr))
                    claps[i:i + len(burst)] += burst[:n - i]
                crowd = norm(babble) + 0.8 * norm(filt(claps, sr, "band", (800, 4000)))
                noise += np.stack([crowd, np.roll(crowd, int(0.011 * sr))])
            elif k == "hum":
                t = np.arange(n) / sr
                mains = rng.choice([50.0, 60.0])
                hum = sum(np.sin(2 * np.pi * mains * h * t) / h for h in (1, 2, 3, 5))
                hiss = filt(rng.standard_normal(n), sr, "high", 2000)
                noise += np.stack([hum + 0.6 * norm(hiss)] * 2)
            elif k == "street":
                brown = np.cumsum(rng.standard_normal(n))
                brown -= np.convolve(brown, np.ones(4096) / 4096, "same")
                brown = filt(brown, sr, "low", 600)
                wind = filt(rng.standard_normal(n), sr, "band", (300, 3000)) * (
                    1 + 0.8 * np.sin(2 * np.pi * 0.15 * np.arange(n) / sr))
                noise += np.stack([norm(brown) + 0.3 * norm(wind), norm(brown) - 0.3 * norm(wind)])
            elif k == "rain":  # drops on a roof: dense small clicks over a hiss
                drops = np.zeros(n)
                at = rng.integers(0, n, int(rng.uniform(200, 600) * n / sr))
                np.add.at(drops, at, rng.exponential(1.0, len(at)) * rng.choice([-1, 1], len(at)))
                drops = filt(drops, sr, "band", (500, 9000))
                hiss = np.cumsum(rng.standard_normal(n)) * 0.02
                hiss = filt(hiss - np.convolve(hiss, np.ones(2048) / 2048, "same"), sr, "high", 80)
                rain = norm(drops) + 0.5 * norm(hiss)
                noise += np.stack([rain, np.roll(rain, int(0.013 * sr))])
        nlev = np.sqrt(np.mean(noise ** 2))
        if nlev > 0:
            snr_db = rng.uniform(-5.0, 3.0)
            mix = mix + noise * (level / nlev) * 10 ** (-snr_db / 20)
        if "distort" in kinds:
            drive = rng.uniform(4.0, 12.0)
            mix = np.clip(drive * mix / np.max(np.abs(mix)), -1, 1)
            mix = filt(mix, sr, "band", (150, 6000))
        if "radio" in kinds:
            mix = filt(mix, sr, "band", (300, 3400), order=4)
        return mix

    def singer(self):
        """A sung line through verses and choruses: two-bar phrases, often pushed ahead of
        the beat, breathing at the end of each phrase."""
        rng = self.rng
        v = Singer(self.sr, rng)
        gain = rng.uniform(0.28, 0.45)
        low = self.key + 12 + int(rng.integers(0, 6))

        def phrase():
            steps = 4 * self.meter  # two bars of eighths
            notes = []
            j = int(rng.integers(0, 3))
            while j < steps - 3:
                notes.append(j)
                j += int(rng.choice([1, 1, 2, 2, 3, 4]))
            tones = []
            deg = int(rng.integers(0, 5))
            for _ in notes:
                deg = int(np.clip(deg + rng.choice([-2, -1, 0, 1, 1, 2]), -1, 9))
                tones.append(deg)
            return list(zip(notes, tones)), steps

        verse, chorus = phrase(), phrase()
        for bar in range(0, self.nbars, 2):
            s0, n, label = self.section(bar)
            if label == "break" or (label == "verse" and bar == 0 and rng.random() < 0.5):
                continue
            (notes, steps) = chorus if label == "chorus" else verse
            lift = 2 if label == "chorus" else 0
            for idx, (j, deg) in enumerate(notes):
                pos = bar * self.meter + j * 0.5
                if pos > self.last:
                    continue
                if rng.random() < 0.25 and j % 2 == 0:
                    pos -= 0.25  # pushed a sixteenth ahead
                end = notes[idx + 1][0] if idx + 1 < len(notes) else j + 2
                length = self.clock.time(bar * self.meter + end * 0.5) - self.clock.time(pos)
                m = self.degree(deg + lift) + 12
                while m < low:
                    m += 12
                while m > low + 19:
                    m -= 12
                vowel = self.rng.choice(v.vowels)
                vel = self.levels[min(bar, self.nbars - 1)] * rng.uniform(0.75, 1.0)
                sound = v.sing(m, min(length * 0.95, 2.0), vowel, rng.random() < 0.4)
                t0 = self.hit_time(pos, "voice") - v.lead_in + rng.normal(0.0, 0.012)
                self.stems.put("lead", t0, sound, gain * vel, rng.normal(0.0, 0.05))

    def render(self):
        self.drums()
        self.bass()
        self.harmony()
        if self.kind != "soft" and self.rng.random() < 0.65:
            self.singer()
        return self.mixdown()


def compress(x, sr, ratio, attack, release, threshold_db):
    """A bus compressor: threshold relative to the loudest 50 ms of the input."""
    block = 64
    n = x.shape[1] // block * block
    if n == 0:
        return x
    level = np.sqrt(np.mean(np.max(np.abs(x[:, :n]), axis=0).reshape(-1, block) ** 2, axis=1))
    peak = max(1e-9, np.max(level))
    db = 20 * np.log10(np.maximum(level / peak, 1e-6))
    over = np.maximum(0.0, db - threshold_db)
    want = -over * (1 - 1 / ratio)
    a = math.exp(-block / (attack * sr))
    r = math.exp(-block / (release * sr))
    g = np.zeros_like(want)
    cur = 0.0
    for i, w in enumerate(want):
        coef = a if w < cur else r
        cur = coef * cur + (1 - coef) * w
        g[i] = cur
    gain = np.repeat(10 ** (g / 20), block)
    gain = np.concatenate([gain, np.full(x.shape[1] - n, gain[-1])])
    return x * gain * (1 + 0.5 * (1 - 1 / ratio))


def reverb(x, sr, rng, rt60):
    """A room: a few early echoes, then a decaying, darkening tail of noise, per side."""
    length = int(min(3.0, rt60 * 1.2) * sr)
    t = np.arange(length) / sr
    out = np.zeros_like(x)
    pre = int(rng.uniform(0.008, 0.03) * sr)
    for ch in range(2):
        tail = rng.standard_normal(length) * np.exp(-t * 6.9 / rt60)
        tail = 0.6 * filt(tail, sr, "low", 6000) + 0.4 * filt(tail, sr, "low", 1500)
        ir = np.zeros(length + pre)
        ir[pre:] = tail * np.minimum(1.0, t / 0.01)
        for _ in range(6):
            ir[int(rng.uniform(0.005, 0.045) * sr)] += rng.uniform(0.3, 0.8) * rng.choice([-1, 1])
        ir /= np.sqrt(np.sum(ir ** 2))
        out[ch] = fftconvolve(x[ch], ir)[:x.shape[1]]
    return out * 0.5


def write_wav(path, rate, channels, mix):
    data = mix.mean(axis=0) if channels == 1 else mix.T.reshape(-1)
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
    ap.add_argument("--seed", type=int, default=1975)
    ap.add_argument("--long", type=float, default=0.0)
    args = ap.parse_args()
    os.makedirs(args.outdir, exist_ok=True)
    rows = []
    for ki, kind in enumerate(KINDS):
        for i in range(args.per_kind):
            rng = np.random.default_rng([args.seed, 31, ki, i])
            rate = int(rng.choice([44100, 48000]))
            channels = int(rng.choice([1, 2]))
            seconds = args.seconds + (10.0 if kind == "intro" else 0.0)
            song = Song(kind, rng, rate, seconds)
            mix = song.render()
            name = f"{kind}-{i}"
            write_wav(os.path.join(args.outdir, name + ".wav"), rate, channels, mix)
            with open(os.path.join(args.outdir, name + ".beats"), "w") as f:
                f.writelines(f"{t:.4f}\n" for t in song.beats)
            rows.append(f"{name}.wav\t{kind}\t{song.bpm:.1f}\t{song.meter}\t{channels}\t{rate}\n")
            print(f"{name}\t{song.style_name}\t{song.bpm:.1f}", flush=True)
    if args.long > 0:
        rng = np.random.default_rng([args.seed, 99])
        song = Song("steady", rng, 44100, args.long)
        write_wav(os.path.join(args.outdir, "long.wav"), 44100, 2, song.render())
    with open(os.path.join(args.outdir, "set.tsv"), "w") as f:
        f.write("file\tkind\tbpm\tmeter\tchannels\trate\n")
        f.writelines(rows)


if __name__ == "__main__":
    main()
