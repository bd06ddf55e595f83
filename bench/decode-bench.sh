#!/usr/bin/env bash
# Song decoding, whole process against whole process on the same three-minute MP3 and
# Ogg Vorbis files: tovo-decode (the game's own song opening: read and decoded off the
# main thread) beside `ffmpeg -f null -` and `sox FILE -n`, in one hyperfine run; then the
# peak memory of a song load against the decoded clip's size.
#   bench/decode-bench.sh [BUILD_DIR]      (default build/release)
# RUNS=N sets the runs per command (default 15). BENCH_CPUS=0,1 pins everything to those
# cores, to see what a two-core machine gets.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
runs="${RUNS:-15}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVO_SANITIZE=OFF >/dev/null
cmake --build "$build" --target tovo-decode -j 6 >/dev/null
decode="$(realpath "$build/tools/tovo-decode")"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Three minutes of something like music: pink noise under two gliding tones, 44.1 kHz stereo.
sox -n -r 44100 -c 2 "$work/noise.wav" synth 180 pinknoise vol 0.25
sox -n -r 44100 -c 2 "$work/tones.wav" synth 180 sine 110-880 sine 220-1760 vol 0.4
sox -m "$work/noise.wav" "$work/tones.wav" -b 16 -e signed "$work/song.wav"
lame --quiet -b 192 "$work/song.wav" "$work/song.mp3"
ffmpeg -nostdin -v quiet -y -i "$work/song.wav" -c:a libvorbis -q:a 5 "$work/song.ogg"
rm -f "$work/noise.wav" "$work/tones.wav" "$work/song.wav"

pin=()
if [ -n "${BENCH_CPUS:-}" ]; then pin=(taskset -c "$BENCH_CPUS"); fi

cd "$work"
"${pin[@]}" hyperfine -N -w 3 -r "$runs" --export-json times.json \
  -n "tovo mp3" "$decode song.mp3" \
  -n "ffmpeg mp3" "ffmpeg -nostdin -v quiet -i song.mp3 -f null -" \
  -n "sox mp3" "sox song.mp3 -n" \
  -n "tovo ogg" "$decode song.ogg" \
  -n "ffmpeg ogg" "ffmpeg -nostdin -v quiet -i song.ogg -f null -" \
  -n "sox ogg" "sox song.ogg -n" >/dev/null

python3 - times.json <<'PY'
import json, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
print("decode, whole process, median of %d runs (ms):" % len(next(iter(runs.values()))["times"]))
for fmt in ("mp3", "ogg"):
    ours = runs["tovo " + fmt]["median"]
    ff = runs["ffmpeg " + fmt]["median"]
    sx = runs["sox " + fmt]["median"]
    print("  %s: tovo %.0f, ffmpeg %.0f, sox %.0f  ->  tovo/ffmpeg %.2f, tovo/sox %.2f"
          % (fmt, ours * 1e3, ff * 1e3, sx * 1e3, ours / ff, ours / sx))
PY

echo "peak memory of a song load (the decode's added resident memory over the clip):"
for f in song.mp3 song.ogg; do
  "${pin[@]}" "$decode" --memory "$f" | sed -n 2p | sed "s/^ */  $f: /"
  /usr/bin/time -f "  $f: whole process peak %M KB" "${pin[@]}" "$decode" "$f" >/dev/null
done
