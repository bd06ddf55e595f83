#!/usr/bin/python3
"""Scores tovo-beats (the learned beats, as the game plays them, and the onsets alone) against
aubio, essentia.js and madmom on a set of songs with known beats.

run-bench.py --set DIR --out DIR --tovo-beats EXE --peers DIR [--jobs N] [--only TOOLS]
             [--title TEXT] [--real DIR [--catalog FILE]] [--timing-runs N]

Every tool runs on every song of the set in this one run; beat times are scored with
mir_eval (F-measure with a 70 ms window, CMLt and AMLt; the first 5 s are ignored as
mir_eval does). Prints one table per kind of song and the mean, headed by --title. With
--real, the songs of that folder (no true beats) are tracked by every tool and each pair of
tools is scored against each other; with --catalog, the songs of that catalog found there
are also scored against their own beat ticks. With --timing-runs, the whole-process time of
tovo-beats (both paths), `aubio beat` and madmom (when built) on DIR/long.wav is measured,
alternating, and the medians compared with aubio's.
"""

import argparse
import concurrent.futures as cf
import csv
import glob
import os
import resource
import statistics
import subprocess
import sys
import time
import wave

import numpy as np
import mir_eval

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = ["tovo", "learned", "aubio", "essentia", "madmom"]


def read_beats(path):
    with open(path) as f:
        return np.array([float(x) for x in f.read().split()])


def as_essentia_input(wav_path, raw_path):
    """essentia.js is fed 44.1 kHz mono floats, as its documentation asks."""
    from scipy.signal import resample_poly
    with wave.open(wav_path) as w:
        ch, rate, n = w.getnchannels(), w.getframerate(), w.getnframes()
        x = np.frombuffer(w.readframes(n), "<i2").astype(np.float64) / 32768.0
    x = x.reshape(-1, ch).mean(axis=1)
    if rate != 44100:
        g = np.gcd(44100, rate)
        x = resample_poly(x, 44100 // g, rate // g)
    x.astype("<f4").tofile(raw_path)


def run_tool(tool, wav, out_txt, args):
    if (args.reuse_peers and tool not in ("tovo", "learned") and os.path.exists(out_txt)
            and os.path.getmtime(out_txt) >= os.path.getmtime(wav)):
        return  # a peer's beats depend only on the song: kept from an earlier run
    if tool in ("tovo", "learned"):
        path = ["--learned"] if tool == "learned" else ["--onsets"]
        r = subprocess.run([args.tovo_beats] + path + [wav], capture_output=True, text=True)
        text = r.stdout
    elif tool == "madmom":
        home = os.path.join(args.peers, "madmom")
        r = subprocess.run([sys.executable, os.path.join(home, "bin", "DBNBeatTracker"), "single", wav],
                           capture_output=True, text=True, env=dict(os.environ, PYTHONPATH=home, OMP_NUM_THREADS="1"))
        text = r.stdout
    elif tool == "aubio":
        r = subprocess.run(["aubio", "beat", wav], capture_output=True, text=True)
        text = r.stdout
    else:
        raw = out_txt + ".f32"
        as_essentia_input(wav, raw)
        r = subprocess.run(["node", os.path.join(HERE, "essentia-beats.js"), args.peers, raw],
                           capture_output=True, text=True)
        os.remove(raw)
        text = r.stdout.split("\t", 1)[1] if "\t" in r.stdout else ""
    if r.returncode != 0:
        print(f"{tool} failed on {wav}: {r.stderr.strip()}", file=sys.stderr)
    with open(out_txt, "w") as f:
        f.write("\n".join(text.split()) + "\n")


def track_all(wavs, out_dir, args, tools):
    jobs = []
    with cf.ThreadPoolExecutor(args.jobs) as pool:
        for tool in tools:
            os.makedirs(os.path.join(out_dir, tool), exist_ok=True)
            for wav in wavs:
                name = os.path.splitext(os.path.basename(wav))[0]
                out = os.path.join(out_dir, tool, name + ".txt")
                jobs.append(pool.submit(run_tool, tool, wav, out, args))
        for j in jobs:
            j.result()


def scores(ref, est):
    ref = mir_eval.beat.trim_beats(ref)
    est = mir_eval.beat.trim_beats(est)
    f = mir_eval.beat.f_measure(ref, est)
    cmlc, cmlt, amlc, amlt = mir_eval.beat.continuity(ref, est)
    return f, cmlt, amlt


def bench_set(args, tools):
    rows = list(csv.DictReader(open(os.path.join(args.set, "set.tsv")), delimiter="\t"))
    wavs = [os.path.join(args.set, r["file"]) for r in rows]
    track_all(wavs, os.path.join(args.out, "set"), args, tools)
    kinds = []
    table = {}
    for r in rows:
        name = os.path.splitext(r["file"])[0]
        ref = read_beats(os.path.join(args.set, name + ".beats"))
        if r["kind"] not in kinds:
            kinds.append(r["kind"])
        for tool in tools:
            est = read_beats(os.path.join(args.out, "set", tool, name + ".txt"))
            table.setdefault((r["kind"], tool), []).append(scores(ref, est))
    detail = os.path.join(args.out, "per-song.tsv")
    with open(detail, "w") as f:
        f.write("song\t" + "\t".join(f"{t}_F" for t in tools) + "\n")
        for r in rows:
            name = os.path.splitext(r["file"])[0]
            ref = read_beats(os.path.join(args.set, name + ".beats"))
            fs = [scores(ref, read_beats(os.path.join(args.out, "set", t, name + ".txt")))[0]
                  for t in tools]
            f.write(name + "\t" + "\t".join(f"{x:.3f}" for x in fs) + "\n")

    print(f"\n{args.title}: {len(rows)} songs, {args.set}")
    print(f"{'kind':<12}" + "".join(f"{t + ' F':>11}{'CMLt':>7}{'AMLt':>7}" for t in tools))
    means = {t: [] for t in tools}
    for kind in kinds:
        line = f"{kind:<12}"
        for tool in tools:
            s = np.array(table[(kind, tool)])
            means[tool].append(s.mean(axis=0))
            line += f"{s[:, 0].mean():>11.3f}{s[:, 1].mean():>7.3f}{s[:, 2].mean():>7.3f}"
        print(line)
    line = f"{'mean':<12}"
    for tool in tools:
        m = np.mean(np.array(means[tool]), axis=0)
        line += f"{m[0]:>11.3f}{m[1]:>7.3f}{m[2]:>7.3f}"
    print(line)
    ours = [t for t in ("learned", "tovo") if t in tools]
    if ours:
        game = ours[0]  # the game's own path: the learned beats, else the onsets
        peers = [t for t in tools if t not in ("learned", "tovo")]
        behind = [f"{k} ({max(peers, key=lambda t: means[t][i][0])} +"
                  f"{max(means[t][i][0] for t in peers) - means[game][i][0]:.3f})"
                  for i, k in enumerate(kinds) if peers and any(means[t][i][0] > means[game][i][0] + 1e-9 for t in peers)]
        print(f"kinds where a peer is ahead of {game} on F:", ", ".join(behind) if behind else "none")
    print(f"(per-song F in {detail})")
    if rows and "classes" in rows[0]:
        bench_classes(args, tools, rows)


def beat_positions(ref, positions):
    """Times at fractional beat positions of the true beat grid (tempo changes included)."""
    positions = positions[(positions >= 0) & (positions <= len(ref) - 1)]
    return np.interp(positions, np.arange(len(ref)), ref)


def failure_kind(ref, est):
    """What a piece scored under 0.8 went wrong with: the variation of the true beats that its
    beats match best (F >= 0.8 at +-70 ms), else drifting (locked for a part of the piece
    only) or other."""
    if len(ref) < 4 or len(est) < 2:
        return "no beats"
    n = len(ref)
    k = np.arange(0, 2 * n, dtype=float)
    variants = {
        "double": [k / 2],
        "half": [2 * k, 2 * k + 1],
        "off-beat": [k + 0.5],
        "half, off-beat": [2 * k + 0.5, 2 * k + 1.5],
        "2:3": [k * 2 / 3 + p for p in (0, 1 / 3)] + [k * 3 / 2 + p for p in (0, 0.5, 1)],
        "3:1": [k / 3] + [3 * k + p for p in (0, 1, 2)],
    }
    best, best_f = None, 0.0
    for name, grids in variants.items():
        for g in grids:
            f = scores(beat_positions(ref, g), est)[0]
            if f > best_f:
                best, best_f = name, f
    for ms in list(range(-150, -99, 10)) + list(range(100, 151, 10)):
        f = scores(ref + ms / 1000.0, est)[0]
        if f > best_f:
            best, best_f = "shifted 100-150 ms", f
    if best_f >= 0.8:
        return best
    # Locked in some 10 s windows and lost in others: drifting.
    fs = []
    for t0 in np.arange(5.0, ref[-1] - 10.0, 10.0):
        r = ref[(ref >= t0) & (ref < t0 + 10)]
        e = est[(est >= t0) & (est < t0 + 10)]
        if len(r) >= 4:
            fs.append(mir_eval.beat.f_measure(r, e))
    if fs and max(fs) >= 0.8 and min(fs) < 0.5:
        return "drifting"
    return "other"


FAILURES = ["half", "double", "off-beat", "half, off-beat", "shifted 100-150 ms", "2:3", "3:1",
            "drifting", "other", "no beats"]


# Classes that cut across the kinds of song, listed after them in this order.
SHARED_CLASSES = ["drums", "nodrums", "tempochange", "duple", "triple", "compound", "oddmeter", "slow", "mid", "fast"]


def bench_classes(args, tools, rows):
    """F per class of song (a song is in several: its kind, meter, tempo range ...), the median,
    and what went wrong with the pieces under 0.8."""
    classes, f_of = [], {}
    for r in rows:
        name = os.path.splitext(r["file"])[0]
        ref = read_beats(os.path.join(args.set, name + ".beats"))
        for c in r["classes"].split(","):
            if c not in classes:
                classes.append(c)
        for tool in tools:
            est = read_beats(os.path.join(args.out, "set", tool, name + ".txt"))
            f_of[(name, tool)] = (scores(ref, est)[0], ref, est)
    classes = [c for c in classes if c not in SHARED_CLASSES] + [c for c in SHARED_CLASSES if c in classes]
    names = [os.path.splitext(r["file"])[0] for r in rows]
    members = {c: [n for n, r in zip(names, rows) if c in r["classes"].split(",")] for c in classes}
    heads = [f"all ({len(names)})"] + [f"{c} ({len(members[c])})" for c in classes] + ["median"]
    lines = ["| tool | " + " | ".join(heads) + " |", "|---" * (len(heads) + 1) + "|"]
    for tool in tools:
        cells = [np.mean([f_of[(n, tool)][0] for n in names])]
        cells += [np.mean([f_of[(n, tool)][0] for n in members[c]]) for c in classes]
        cells.append(np.median([f_of[(n, tool)][0] for n in names]))
        lines.append(f"| {TOOL_NAMES.get(tool, tool)} | " + " | ".join(f"{x:.3f}" for x in cells) + " |")
    lines += ["", "Pieces under F 0.8, by what went wrong:", "",
              "| tool | under 0.8 | " + " | ".join(FAILURES) + " |", "|---" * (len(FAILURES) + 2) + "|"]
    for tool in tools:
        count = {k: 0 for k in FAILURES}
        bad = [n for n in names if f_of[(n, tool)][0] < 0.8]
        for n in bad:
            count[failure_kind(f_of[(n, tool)][1], f_of[(n, tool)][2])] += 1
        lines.append(f"| {TOOL_NAMES.get(tool, tool)} | {len(bad)} | " + " | ".join(str(count[k]) for k in FAILURES) + " |")
    text = "\n".join(lines)
    print(f"\n{args.title}, F-measure (70 ms) per class of piece (count):\n" + text)
    if args.markdown:
        with open(args.markdown, "a") as f:
            f.write(f"\n### {args.title}\n\nF-measure at +-70 ms (mir_eval), mean per class (pieces):\n\n{text}\n")


TOOL_NAMES = {"tovo": "tovo (onsets)", "learned": "tovo --learned", "madmom": "madmom (RNN + DBN)",
              "essentia": "essentia.js multifeature", "aubio": "aubio"}


def bench_real(args, tools):
    files = sorted(f for f in glob.glob(os.path.join(args.real, "*"))
                   if f.lower().endswith((".wav", ".ogg", ".flac", ".mp3")))
    wav_dir = os.path.join(args.out, "real-wav")
    os.makedirs(wav_dir, exist_ok=True)
    wavs = []
    for f in files:
        name = os.path.splitext(os.path.basename(f))[0]
        wav = os.path.join(wav_dir, name + ".wav")
        if not os.path.exists(wav):
            subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", f, "-c:a", "pcm_s16le", wav],
                           check=True)
        wavs.append(wav)
    track_all(wavs, os.path.join(args.out, "real"), args, tools)
    print(f"\nAgreement on {len(wavs)} songs without true beats ({args.real}):"
          " mean F of one tool's beats scored against another's")
    for i, a in enumerate(tools):
        for b in tools[i + 1:]:
            fs = []
            for wav in wavs:
                name = os.path.splitext(os.path.basename(wav))[0]
                ea = read_beats(os.path.join(args.out, "real", a, name + ".txt"))
                eb = read_beats(os.path.join(args.out, "real", b, name + ".txt"))
                fs.append(scores(ea, eb)[0])
            print(f"  {a} vs {b}: F {np.mean(fs):.3f}  (median {np.median(fs):.3f})")


def bench_catalog(args, tools):
    """The demo songs carry beat ticks made with them: score every tool against those."""
    import json
    doc = json.load(open(args.catalog))
    rows = []
    for track in doc.get("tracks", []):
        beat = track.get("beat") or {}
        if not beat.get("start"):
            continue
        ref = (np.array(beat["list"], dtype=float) - beat["start"]) / 1000.0
        ref = ref[ref >= 0.2]
        fs = []
        for tool in tools:
            path = os.path.join(args.out, "real", tool, track["code"] + ".txt")
            fs.append(scores(ref, read_beats(path))[0] if os.path.exists(path) else float("nan"))
        rows.append((track["code"], track.get("detail", ""), fs))
    if not rows:
        return
    print(f"\nDemo songs against their own beat ticks ({args.catalog}): F-measure")
    print(f"{'song':<16}{'':<30}" + "".join(f"{t:>10}" for t in tools))
    for code, detail, fs in rows:
        print(f"{code:<16}{detail:<30}" + "".join(f"{f:>10.3f}" for f in fs))
    means = np.nanmean(np.array([fs for _, _, fs in rows]), axis=0)
    print(f"{'mean':<46}" + "".join(f"{m:>10.3f}" for m in means))


def bench_time(args):
    song = os.path.join(args.set, "long.wav")
    with wave.open(song) as w:
        length = w.getnframes() / w.getframerate()
        shape = f"{w.getnchannels()} channels, {w.getframerate()} Hz"
    cmds = {"tovo-beats --onsets": [args.tovo_beats, "--onsets", song],
            "tovo-beats --learned": [args.tovo_beats, "--learned", song],
            "aubio beat": ["aubio", "beat", song]}
    madmom = os.path.join(args.peers, "madmom")
    if os.path.isdir(madmom):
        cmds["madmom DBNBeatTracker"] = ["env", f"PYTHONPATH={madmom}", sys.executable,
                                         os.path.join(madmom, "bin", "DBNBeatTracker"), "single", song]
    runs = {tool: [] for tool in cmds}
    cpu = {tool: [] for tool in cmds}
    for _ in range(args.timing_runs):
        for tool, cmd in cmds.items():
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            t0 = time.perf_counter()
            subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
            runs[tool].append(time.perf_counter() - t0)
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            cpu[tool].append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
    ref = "aubio beat"
    print(f"\nWhole-process time on a {length:.0f} s song ({shape}), median of "
          f"{args.timing_runs} alternating runs, against {ref}:")
    for what, table in (("wall", runs), ("cpu", cpu)):
        base = statistics.median(table[ref])
        print(f"  {what:<5}" + "   ".join(f"{tool} {statistics.median(v):.3f} s ({statistics.median(v) / base:.2f}x)"
                                      for tool, v in table.items()))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--set", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--tovo-beats", required=True)
    ap.add_argument("--peers", required=True)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--only", default=",".join(TOOLS))
    ap.add_argument("--real", default="")
    ap.add_argument("--timing-runs", type=int, default=0)
    ap.add_argument("--no-set", action="store_true")
    ap.add_argument("--title", default="Synthesised set", help="the heading of the set's table")
    ap.add_argument("--catalog", default="", help="a catalog whose songs are among --real")
    ap.add_argument("--markdown", default="", help="append the per-class tables to this file")
    ap.add_argument("--reuse-peers", action="store_true",
                    help="keep the peers' beats of an earlier run of the same set")
    args = ap.parse_args()
    tools = [t for t in TOOLS if t in args.only.split(",")]
    if not args.no_set:
        bench_set(args, tools)
    if args.real:
        bench_real(args, tools)
    if args.real and args.catalog:
        bench_catalog(args, tools)
    if args.timing_runs > 0:
        bench_time(args)


if __name__ == "__main__":
    main()
