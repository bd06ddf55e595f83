#!/usr/bin/env bash
# Song decoding, whole process against whole process, all pinned to one core, on the same
# three-minute song as MP3, Ogg Vorbis, WAV and FLAC: `tovo-decode` (the game's own decode:
# the stream a song plays from, first frame to last) and `tovo-decode --clip` (the whole song
# into a clip in memory, as the tools have it) beside
# `ffmpeg -f null -` and `sox FILE -n`, in one hyperfine run; on one core the times are the
# CPU each takes. Then the peak memory of a clip load against the decoded clip's size.
#   bench/decode-bench.sh [BUILD_DIR]      (default build/release)
# RUNS=N sets the runs per command (default 15). BENCH_CPUS=0,1 pins everything to those
# cores instead (default 0).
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
ffmpeg -nostdin -v quiet -y -i "$work/song.wav" "$work/song.flac"
rm -f "$work/noise.wav" "$work/tones.wav"

pin=(taskset -c "${BENCH_CPUS:-0}")

cd "$work"
commands=()
for fmt in mp3 ogg wav flac; do
  commands+=(-n "tovo $fmt" "$decode song.$fmt"
             -n "tovo-clip $fmt" "$decode --clip song.$fmt"
             -n "ffmpeg $fmt" "ffmpeg -nostdin -v quiet -i song.$fmt -f null -"
             -n "sox $fmt" "sox song.$fmt -n")
done
"${pin[@]}" hyperfine -N -w 3 -r "$runs" --export-json times.json "${commands[@]}" >/dev/null

python3 - times.json "${BENCH_CPUS:-0}" <<'PY'
import json, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
print("decode, whole process pinned to cpu %s, median of %d runs (ms):" % (sys.argv[2], len(next(iter(runs.values()))["times"])))
for fmt in ("mp3", "ogg", "wav", "flac"):
    ours = runs["tovo " + fmt]["median"]
    clip = runs["tovo-clip " + fmt]["median"]
    ff = runs["ffmpeg " + fmt]["median"]
    sx = runs["sox " + fmt]["median"]
    print("  %-4s: tovo %.0f, tovo --clip %.0f, ffmpeg %.0f, sox %.0f  ->  tovo/ffmpeg %.2f, tovo/sox %.2f,"
          " clip/ffmpeg %.2f, clip/sox %.2f"
          % (fmt, ours * 1e3, clip * 1e3, ff * 1e3, sx * 1e3, ours / ff, ours / sx, clip / ff, clip / sx))
PY

echo "peak memory of a clip load (the decode's added resident memory over the clip), and of a streamed decode:"
for f in song.mp3 song.ogg song.wav song.flac; do
  "${pin[@]}" "$decode" --clip --memory "$f" | sed -n 2p | sed "s/^ */  $f clip: /"
  /usr/bin/time -f "  $f streamed: whole process peak %M KB" "${pin[@]}" "$decode" "$f" >/dev/null
done
