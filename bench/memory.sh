#!/usr/bin/env bash
# Peak resident memory of what a player's own long song costs, whole process against whole
# process, for 30 s, 3, 10 and 30 minutes of WAV, MP3, Ogg Vorbis and FLAC (44.1 kHz stereo):
#   - the game: `tovo --headless --play FILE` with a fresh data folder, so the song is opened,
#     its beats analysed and its tempo scanned, and a run played (autoplay, until the ball
#     falls after 100 landings);
#   - `tovo-beats FILE`, the beat analysis alone;
#   - beside them `aubio beat FILE` and the decoded clip's size (frames x channels x 4 bytes),
#     which is what the song would take held in memory;
#   - `tovo-decode --check FILE`, the check of a downloaded song (its body held in memory,
#     decoded through and counted), beside the file's size, which the body itself takes.
# Targets: the game under 350 MB, the analysis under 120 MB and within 2x aubio's at every
# length. Each figure is the median of RUNS (default 5) runs, the commands taking turns.
#   bench/memory.sh [BUILD_DIR]      (default build/release)
# The songs are made once and kept in BUILD_DIR/bench-songs. LENGTHS="30 180" picks lengths
# in seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
runs="${RUNS:-5}"
lengths="${LENGTHS:-30 180 600 1800}"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy SDL_FRAMEBUFFER_ACCELERATION=0

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVO_SANITIZE=OFF >/dev/null
cmake --build "$build" --target tovo tovo-beats tovo-decode -j 6 >/dev/null
game="$(realpath "$build/tovo")"
beats="$(realpath "$build/tools/tovo-beats")"
decode="$(realpath "$build/tools/tovo-decode")"

songs="$build/bench-songs"
mkdir -p "$songs"
# Thirty seconds of something like music with a pulse (pink noise beating at 2 Hz under a
# gliding tone), repeated to each length and encoded as the game's players would have it.
if [ ! -f "$songs/base.wav" ]; then
  sox -n -r 44100 -c 2 -b 16 "$songs/noise.wav" synth 30 pinknoise tremolo 2 90 vol 0.5
  sox -n -r 44100 -c 2 -b 16 "$songs/tone.wav" synth 30 sine 110-880 vol 0.3
  sox -m "$songs/noise.wav" "$songs/tone.wav" -b 16 "$songs/base.wav"
  rm -f "$songs/noise.wav" "$songs/tone.wav"
fi
for len in $lengths; do
  s="$songs/song-$len"
  [ -f "$s.wav" ] || sox "$songs/base.wav" "$s.wav" repeat $((len / 30 - 1))
  [ -f "$s.mp3" ] || lame --quiet -b 192 "$s.wav" "$s.mp3"
  [ -f "$s.ogg" ] || ffmpeg -nostdin -v quiet -y -i "$s.wav" -c:a libvorbis -q:a 5 "$s.ogg"
  [ -f "$s.flac" ] || ffmpeg -nostdin -v quiet -y -i "$s.wav" "$s.flac"
done

peak() {  # prints the peak resident KB of the command
  /usr/bin/time -f "%M" -o "$work/peak" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$work/peak"
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for run in $(seq 1 "$runs"); do
  for len in $lengths; do
    for fmt in wav mp3 ogg flac; do
      f="$songs/song-$len.$fmt"
      data="$(mktemp -d)"
      echo "$len $fmt game $(peak "$game" --headless --autoplay --autoplay-miss-after 100 --runs 1 --play "$f" --data-dir "$data")" >> "$work/all"
      rm -rf "$data"
      echo "$len $fmt beats $(peak "$beats" "$f")" >> "$work/all"
      echo "$len $fmt aubio $(peak aubio beat "$f")" >> "$work/all"
      echo "$len $fmt check $(peak "$decode" --check "$f")" >> "$work/all"
      echo "$len $fmt file $(( $(stat -c %s "$f") / 1024 ))" >> "$work/all"
    done
  done
done

python3 - "$work/all" "$runs" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    length, fmt, who, kb = line.split()
    rows.setdefault((int(length), fmt, who), []).append(int(kb) / 1024.0)
print("peak resident memory, whole process, median of %s runs (MB); clip = the song decoded in memory" % sys.argv[2])
print("%8s %5s %8s %8s %8s %8s %11s %8s %8s  %s" % ("length", "fmt", "clip", "game", "beats", "aubio", "beats/aubio",
                                                 "check", "file", "targets"))
failures = 0
for length in sorted({k[0] for k in rows}):
    for fmt in ("wav", "mp3", "ogg", "flac"):
        if (length, fmt, "game") not in rows:
            continue
        game = statistics.median(rows[(length, fmt, "game")])
        beats = statistics.median(rows[(length, fmt, "beats")])
        aubio = statistics.median(rows[(length, fmt, "aubio")])
        check = statistics.median(rows[(length, fmt, "check")])
        body = statistics.median(rows[(length, fmt, "file")])
        clip = length * 44100 * 2 * 4 / 1048576.0
        ok = game < 350 and beats < 120 and beats <= 2 * aubio
        failures += not ok
        label = "%d:%02d" % (length // 60, length % 60)
        print("%8s %5s %8.1f %8.1f %8.1f %8.1f %11.2f %8.1f %8.1f  %s" % (label, fmt, clip, game, beats, aubio,
                                                                        beats / aubio, check, body,
                                                                        "ok" if ok else "OVER"))
print("targets: game < 350 MB, beats < 120 MB and <= 2x aubio: %s" % ("all met" if failures == 0 else "%d over" % failures))
PY
