#!/usr/bin/python3
"""Trains the beat activation the game ships, on songs this script makes itself.

bench/beats/train.py [--work DIR] [--steps N] [--seed K] [--jobs J] [--out FILE]

1. Makes the training songs when DIR lacks them (default build/beats-train): three band sets
   (make-band-set.py) and two click-and-synth sets (make-beat-set.py), and sets composed as MIDI
   and rendered with fluidsynth (make-midi-set.py, most with --augment, many through a lossy
   codec: swing, fast swing, tempo changes, ramps and rubato, 2/4 to 7/8, grooves without
   their drums, solo instruments, breaks, anticipations), with songs and noise
   without a pulse among them (empty beat files), all on seeds of their own,
   never the ones bench/beats-bench.sh scores on. No music from elsewhere goes in.
2. Reads each song's log-mel frames with build/release/tools/tovo-features, the game's own
   code, so training hears exactly what the game hears.
3. Trains the network of src/analysis/BeatActivation.h (CPU, --jobs threads, four unless told,
   seeded): targets are the beat frames, their neighbours at half weight; the frames are
   stretched in time (tempo, 0.7-1.4) and shifted across bands (pitch) and level at random.
4. Writes the weights as src/analysis/BeatActivationWeights.inc (the flat list the game reads).
Re-running with the same seed gives the same weights on the same machine.
"""

import argparse
import glob
import os
import subprocess
import sys

import numpy as np

# Threads that wait sleep rather than spin: the machine is shared.
os.environ.setdefault("OMP_WAIT_POLICY", "PASSIVE")
import torch  # noqa: E402
import torch.nn as nn

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MAGIC, VERSION = 7391.0, 1.0
CHANNELS, DILATIONS = 20, [1, 2, 4, 8, 16, 32, 64, 128, 256, 512]
SETS = [  # (folder, command)
    ("band-3001", ["make-band-set.py", "--per-kind", "6", "--seconds", "30", "--seed", "3001"]),
    ("band-3002", ["make-band-set.py", "--per-kind", "6", "--seconds", "30", "--seed", "3002"]),
    ("beat-4001", ["make-beat-set.py", "--per-kind", "6", "--seconds", "30", "--seed", "4001"]),
    ("beat-4002", ["make-beat-set.py", "--per-kind", "8", "--seconds", "30", "--seed", "4002"]),
    ("midi-5001", ["make-midi-set.py", "--songs", "6", "--seconds", "30", "--seed", "5001", "--augment"]),
    ("midi-5002", ["make-midi-set.py", "--songs", "6", "--seconds", "30", "--seed", "5002", "--augment"]),
    ("midi-5003", ["make-midi-set.py", "--songs", "6", "--seconds", "30", "--seed", "5003", "--augment"]),
    ("midi-5004", ["make-midi-set.py", "--songs", "6", "--seconds", "30", "--seed", "5004"]),
    ("band-3003", ["make-band-set.py", "--per-kind", "6", "--seconds", "30", "--seed", "3003"]),
    ("ambient-5005", ["make-midi-set.py", "--songs", "0", "--ambient", "30", "--seconds", "30", "--seed", "5005",
                      "--augment"]),
    ("noise-7001", None),  # noise and babble: make_noise_set
    # Swing and fast swing, grooves without their drums, solo piano, strings and guitar,
    # breaks, anticipations and 7/8, most through a lossy codec too.
    ("more-5011", ["make-midi-set.py", "--songs", "6", "--seconds", "30", "--seed", "5011", "--augment", "--codec",
                   "--kinds", "fastswing,undrummed,solo,breaks,anticipated,septuple"]),
    ("more-5012", ["make-midi-set.py", "--songs", "6", "--seconds", "30", "--seed", "5012", "--augment", "--codec",
                   "--kinds", "fastswing,undrummed,solo,breaks,anticipated,septuple"]),
    ("more-5013", ["make-midi-set.py", "--songs", "6", "--seconds", "30", "--seed", "5013", "--codec",
                   "--kinds", "fastswing,undrummed,solo,breaks,anticipated,septuple"]),
    ("more-5014", ["make-midi-set.py", "--songs", "4", "--seconds", "30", "--seed", "5014", "--augment", "--codec",
                   "--kinds", "swing,nodrums,change,ramp,rubato,syncopated,solo,undrummed"]),
    ("more-5015", ["make-midi-set.py", "--songs", "6", "--seconds", "30", "--seed", "5015", "--augment", "--codec",
                   "--kinds", "solo,nodrums,undrummed,septuple,anticipated,compound,waltz"]),
    ("all-5021", ["make-midi-set.py", "--songs", "3", "--seconds", "30", "--seed", "5021", "--augment", "--codec"]),
    ("all-5022", ["make-midi-set.py", "--songs", "3", "--seconds", "30", "--seed", "5022", "--augment", "--codec",
                  "--ambient", "10"]),
]


class Net(nn.Module):
    def __init__(self, bands, mean, deviation):
        super().__init__()
        self.register_buffer("mean", torch.tensor(mean, dtype=torch.float32).view(1, -1, 1))
        self.register_buffer("inv", torch.tensor(1.0 / deviation, dtype=torch.float32).view(1, -1, 1))
        self.front = nn.Conv1d(bands, CHANNELS, 3, padding=1)
        self.wide = nn.ModuleList(nn.Conv1d(CHANNELS, CHANNELS, 3, padding=d, dilation=d) for d in DILATIONS)
        self.mix = nn.ModuleList(nn.Conv1d(CHANNELS, CHANNELS, 1) for _ in DILATIONS)
        self.out = nn.Conv1d(CHANNELS, 1, 1)
        self.drop = nn.Dropout(0.1)

    def forward(self, x):  # x: batch, bands, frames -> batch, frames (logits)
        h = nn.functional.elu(self.front((x - self.mean) * self.inv))
        for wide, mix in zip(self.wide, self.mix):
            h = h + mix(self.drop(nn.functional.elu(wide(h))))
        return self.out(h)[:, 0, :]


def make_noise_set(out, count=30, seconds=30.0, seed=7001):
    """Sound without a pulse, so the network learns to hear none there: white, pink and
    brown noise whose level wanders, and babble (band-limited bursts at random times, as
    syllables are), with empty beat files."""
    import wave
    from scipy.signal import butter, sosfilt
    os.makedirs(out, exist_ok=True)
    rate = 22050
    for i in range(count):
        rng = np.random.default_rng([seed, i])
        n = int(seconds * rate)
        x = rng.normal(0, 1, n)
        colour = i % 3
        if colour == 1:
            x = sosfilt(butter(1, 200, "lowpass", fs=rate, output="sos"), x) * 8 + x * 0.3
        elif colour == 2:
            x = np.cumsum(x)
            x -= np.convolve(x, np.ones(2205) / 2205, "same")
        level = np.interp(np.arange(n), np.linspace(0, n, 8), rng.uniform(0.2, 1.0, 8))
        x = x / (np.std(x) + 1e-9) * level * float(rng.uniform(0.02, 0.3))
        if i % 2 == 1:  # babble over it
            t = 0.0
            while t < seconds - 0.5:
                length = float(rng.uniform(0.08, 0.35))
                a, b = int(t * rate), int((t + length) * rate)
                lo = float(rng.uniform(200, 1500))
                burst = sosfilt(butter(2, [lo, lo * float(rng.uniform(1.5, 4))], "bandpass", fs=rate, output="sos"),
                                rng.normal(0, 1, b - a)) * np.hanning(b - a)
                x[a:b] += burst * float(rng.uniform(0.05, 0.5))
                t += length + float(rng.exponential(0.15))
        pcm = (np.clip(x, -1, 1) * 32767).astype("<i2")
        with wave.open(os.path.join(out, f"noise-{i}.wav"), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(rate)
            w.writeframes(pcm.tobytes())
        open(os.path.join(out, f"noise-{i}.beats"), "w").close()
    open(os.path.join(out, "set.tsv"), "w").close()


def make_sets(work, jobs):
    """The sets DIR lacks, `jobs` at a time (each set is made whole or not at all)."""
    from concurrent.futures import ThreadPoolExecutor

    def make(folder, cmd):
        out = os.path.join(work, folder)
        if os.path.exists(os.path.join(out, "set.tsv")):
            return
        print(f"making {out} ...", flush=True)
        if cmd is None:
            make_noise_set(out)
            return
        subprocess.run([sys.executable, os.path.join(HERE, cmd[0]), out] + cmd[1:], check=True,
                       stdout=subprocess.DEVNULL)

    with ThreadPoolExecutor(jobs) as pool:
        for done in [pool.submit(make, folder, cmd) for folder, cmd in SETS]:
            done.result()


def read_features(exe, wav):
    cache = wav[:-4] + ".mel"
    if not os.path.exists(cache) or os.path.getmtime(cache) < os.path.getmtime(exe):
        subprocess.run([exe, wav, cache], check=True)
    with open(cache, "rb") as f:
        frames, bands = np.frombuffer(f.read(8), "<i4")
        rate = float(np.frombuffer(f.read(8), "<f8")[0])
        x = np.frombuffer(f.read(), "<f4").reshape(frames, bands)
    return x, rate


def load(work, exe, jobs):
    from concurrent.futures import ThreadPoolExecutor
    wavs = [wav for folder, _ in SETS for wav in sorted(glob.glob(os.path.join(work, folder, "*.wav")))
            if os.path.basename(wav) != "long.wav"]

    def one(wav):
        x, rate = read_features(exe, wav)
        with open(wav[:-4] + ".beats") as f:
            beats = np.array([float(v) for v in f.read().split()], dtype=np.float64)
        return x, beats * rate  # beats in frames

    with ThreadPoolExecutor(jobs) as pool:
        return list(pool.map(one, wavs))


def shift_bands(x, shift):
    """The frames a band or two higher (shift > 0) or lower, the edge band repeated."""
    if shift == 0:
        return x
    out = np.roll(x, shift, axis=1)
    if shift > 0:
        out[:, :shift] = out[:, shift:shift + 1]
    else:
        out[:, shift:] = out[:, shift - 1:shift]
    return out


def target(n, beats):
    y = np.zeros(n, np.float32)
    for b in beats:
        k = int(round(b))
        for d, v in ((0, 1.0), (-1, 0.5), (1, 0.5)):
            if 0 <= k + d < n:
                y[k + d] = max(y[k + d], v)
    return y


def export(net, path, bands):
    w = [MAGIC, VERSION, bands, CHANNELS, len(DILATIONS)]
    w += net.mean.flatten().tolist() + net.inv.flatten().tolist()
    w += net.front.weight.flatten().tolist() + net.front.bias.tolist()
    for d, wide, mix in zip(DILATIONS, net.wide, net.mix):
        w += [d] + wide.weight.flatten().tolist() + wide.bias.tolist()
        w += mix.weight.flatten().tolist() + mix.bias.tolist()
    w += net.out.weight.flatten().tolist() + net.out.bias.tolist()
    with open(path, "w") as f:
        f.write(f"// Written by bench/beats/train.py: {len(w)} weights of the beat activation.\n")
        for k in range(0, len(w), 8):
            f.write(", ".join(f"{v:.8g}" for v in w[k:k + 8]) + ",\n")
    return len(w)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--work", default=os.path.join(ROOT, "build", "beats-train"))
    ap.add_argument("--features", default=os.path.join(ROOT, "build", "release", "tools", "tovo-features"))
    ap.add_argument("--steps", type=int, default=7000)
    ap.add_argument("--jobs", type=int, default=4, help="threads for making the sets and for torch (six at most)")
    ap.add_argument("--seed", type=int, default=31)
    ap.add_argument("--out", default=os.path.join(ROOT, "src", "analysis", "BeatActivationWeights.inc"))
    args = ap.parse_args()
    torch.set_num_threads(min(6, args.jobs))
    torch.manual_seed(args.seed)
    rng = np.random.default_rng(args.seed)
    make_sets(args.work, args.jobs)
    songs = load(args.work, args.features, args.jobs)
    rng.shuffle(songs)
    held = max(1, len(songs) // 10)
    train, check = songs[held:], songs[:held]
    print(f"{len(train)} songs to train on, {len(check)} to check the loss on", flush=True)

    pool = [(x, target(len(x), beats)) for x, beats in train]
    allx = np.concatenate([x for x, _ in train])
    bands = allx.shape[1]
    net = Net(bands, allx.mean(axis=0), allx.std(axis=0) + 1e-3)
    opt = torch.optim.Adam(net.parameters(), lr=2e-3)
    sched = torch.optim.lr_scheduler.OneCycleLR(opt, max_lr=3e-3, total_steps=args.steps)
    loss_fn = nn.BCEWithLogitsLoss(pos_weight=torch.tensor(4.0))
    frames, batch = 1200, 16

    def crop(x, y):
        """`frames` frames from a random place, played 0.7-1.4 times as fast (the frames
        between read linearly, a beat target kept where its frame lands)."""
        factor = float(np.exp(rng.uniform(np.log(0.7), np.log(1.4))))
        need = int(frames * factor) + 2
        if len(x) <= need:
            px = np.zeros((need, bands), np.float32)
            py = np.zeros(need, np.float32)
            px[: len(x)], py[: len(y)] = x, y
            x, y = px, py
        s = int(rng.integers(0, len(x) - need + 1))
        at = s + np.arange(frames) * factor
        i = at.astype(int)
        w = (at - i)[:, None].astype(np.float32)
        cx = x[i] * (1 - w) + x[i + 1] * w
        beats = np.flatnonzero(y[s:s + need] >= 1.0) / factor
        return cx.astype(np.float32), target(frames, beats)

    check_x = [torch.tensor(x.T[None].copy()) for x, _ in check]
    check_y = [torch.tensor(target(len(x), b)[None]) for x, b in check]
    for step in range(args.steps):
        net.train()
        xs, ys = [], []
        for _ in range(batch):
            x, y = crop(*pool[int(rng.integers(len(pool)))])
            x = shift_bands(x, int(rng.integers(-2, 3)))  # pitch: a band or two up or down
            x = np.maximum(0.0, x + float(rng.normal(0, 0.3)))  # level
            xs.append(x.T)
            ys.append(y)
        xb, yb = torch.tensor(np.stack(xs)), torch.tensor(np.stack(ys))
        loss = loss_fn(net(xb), yb)
        opt.zero_grad()
        loss.backward()
        opt.step()
        sched.step()
        if step % 250 == 0 or step == args.steps - 1:
            net.eval()
            with torch.no_grad():
                held_loss = np.mean([loss_fn(net(x), y).item() for x, y in zip(check_x, check_y)])
            print(f"step {step}: loss {loss.item():.4f}, held-back songs {held_loss:.4f}", flush=True)
    net.eval()
    count = export(net, args.out, bands)
    print(f"wrote {count} weights to {args.out}")


if __name__ == "__main__":
    main()
