#!/usr/bin/python3
"""Checks the held-out set's beat truth and the bench's failure rule on made-up cases.
   /usr/bin/python3 bench/beats/test_heldout.py"""

import importlib.util
import os
import unittest

import mido
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))


def load(name, file):
    module_origin = importlib.util.spec_from_file_location(name, os.path.join(HERE, file))
    mod = importlib.util.module_from_spec(module_origin)
    module_origin.loader.exec_module(mod)
    return mod


heldout = load("make_heldout_set", "make-heldout-set.py")
bench = load("run_bench", "run-bench.py")


def midi_of(ppq, events, notes_until, late=0, step=None):
    """A one-track file: meta events (tick, message) and notes on every eighth (or every
    `step` ticks) until a tick, each `late` ticks after its place."""
    mid = mido.MidiFile(type=0, ticks_per_beat=ppq)
    track = mido.MidiTrack()
    msgs = list(events) + [(t + late, mido.Message("note_on", note=60, velocity=90))
                           for t in range(0, notes_until + 1, step or ppq // 2)]
    msgs.sort(key=lambda m: m[0])
    now = 0
    for tick, msg in msgs:
        track.append(msg.copy(time=tick - now))
        now = tick
    mid.tracks.append(track)
    return mid


class BeatTruth(unittest.TestCase):
    def test_tempo_maps_and_meters(self):
        ppq = 480
        cases = [
            # (events, expected first beats in seconds)
            ([], [0.0, 0.5, 1.0, 1.5]),  # no tempo, no meter: 120 BPM quarters
            ([(0, mido.MetaMessage("set_tempo", tempo=1000000)),
              (2 * ppq, mido.MetaMessage("set_tempo", tempo=500000))], [0.0, 1.0, 2.0, 2.5, 3.0]),
            ([(0, mido.MetaMessage("time_signature", numerator=6, denominator=8))],
             [0.0, 0.75, 1.5, 2.25]),  # 6/8: the dotted quarter
            ([(0, mido.MetaMessage("time_signature", numerator=2, denominator=2))], [0.0, 1.0, 2.0]),
            ([(0, mido.MetaMessage("time_signature", numerator=3, denominator=4))], [0.0, 0.5, 1.0, 1.5]),
        ]
        for events, expected in cases:
            with self.subTest(events=[str(m) for _, m in events]):
                tmap = heldout.TempoMap(midi_of(ppq, events, 8 * ppq))
                beats = [tmap.seconds(t) for t in tmap.beat_ticks(8 * ppq)]
                np.testing.assert_allclose(beats[: len(expected)], expected, atol=1e-9)

    def test_a_six_eight_that_moves_in_quarters_has_quarter_beats(self):
        ppq, six_eight = 480, [(0, mido.MetaMessage("time_signature", numerator=6, denominator=8))]
        for step, period in [(ppq // 2, 0.75), (ppq, 0.5)]:
            with self.subTest(step=step):
                tmap = heldout.TempoMap(midi_of(ppq, six_eight, 24 * ppq, step=step))
                beats = [tmap.seconds(t) for t in tmap.beat_ticks(24 * ppq)]
                self.assertAlmostEqual(float(np.median(np.diff(beats))), period)
                _, meter, classes = heldout.describe("nodrums", tmap, 24 * ppq, beats)
                self.assertIn("compound" if period == 0.75 else "triple", classes)

    def test_notes_late_throughout_move_the_beats(self):
        for ppq, late in [(192, 20), (192, 0), (480, -30), (96, 2)]:
            with self.subTest(ppq=ppq, late=late):
                tmap = heldout.TempoMap(midi_of(ppq, [], 16 * ppq, late=late % ppq))
                self.assertEqual(tmap.lead, late)

    def test_tempo_change_is_a_class(self):
        ppq = 480
        tmap = heldout.TempoMap(midi_of(ppq, [(0, mido.MetaMessage("set_tempo", tempo=600000)),
                                              (16 * ppq, mido.MetaMessage("set_tempo", tempo=450000))], 32 * ppq))
        beats = [tmap.seconds(t) for t in tmap.beat_ticks(32 * ppq)]
        _, meter, classes = heldout.describe("drums", tmap, 32 * ppq, beats)
        self.assertEqual(meter, "4/4")
        self.assertIn("tempochange", classes)
        # A change past the excerpt's end does not count.
        _, _, classes = heldout.describe("drums", tmap, 8 * ppq, beats[:9])
        self.assertNotIn("tempochange", classes)
        # Nor does a silent first beat at a default tempo before the song's own.
        tmap = heldout.TempoMap(midi_of(ppq, [(0, mido.MetaMessage("set_tempo", tempo=500000)),
                                              (ppq, mido.MetaMessage("set_tempo", tempo=330000))], 32 * ppq, late=ppq))
        beats = [tmap.seconds(t) for t in tmap.beat_ticks(32 * ppq) if t >= ppq]
        bpm, _, classes = heldout.describe("drums", tmap, 32 * ppq, beats)
        self.assertNotIn("tempochange", classes)
        self.assertAlmostEqual(bpm, 60 / 0.33, places=3)


class FailureRule(unittest.TestCase):
    def test_each_kind_of_miss_is_named(self):
        ref = 0.3 + 0.5 * np.arange(120)  # 120 BPM for a minute
        cases = [
            ("half", ref[1::2]),
            ("double", np.sort(np.concatenate([ref, ref[:-1] + 0.25]))),
            ("off-beat", ref[:-1] + 0.25),
            ("half, off-beat", ref[:-1:2] + 0.25),
            ("shifted 100-150 ms", ref - 0.125),
            ("2:3", 0.3 + (1.0 / 3.0) * np.arange(180)),
            ("drifting", np.concatenate([ref[:60], ref[60:] + np.linspace(0.05, 0.2, 60)])),
            ("no beats", np.array([])),
        ]
        for expected, est in cases:
            with self.subTest(expected=expected):
                self.assertLess(bench.scores(ref, est)[0], 0.8)
                self.assertEqual(bench.failure_kind(ref, est), expected)


if __name__ == "__main__":
    unittest.main()
