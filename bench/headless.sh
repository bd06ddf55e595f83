#!/usr/bin/env bash
# What a headless run of a whole level costs: wall time per run and per loop of a song,
# beside the game time the level lasts (the reference: a run costs that much when played),
# from the real game binary against the content server on loopback. Start-up and the
# menu are taken out by timing one run and three runs. With a second binary, the same
# is measured for it in the same rounds, for a before-and-after.
#   bench/headless.sh [build-dir] [rounds] [song] [other-tovo-binary]
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build/release}
ROUNDS=${2:-3}
SONG=${3:-neon-drive}
OTHER=${4:-}
CONTENT=${TOVO_CONTENT_DIR:-content}
PORT=18791
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy SDL_FRAMEBUFFER_ACCELERATION=0
[ -f "$CONTENT/dravel.json" ] || "$BIN/tools/tovo-songgen" "$CONTENT"
"$BIN/tools/tovo-content-server" "$CONTENT" --port "$PORT" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
sleep 0.5
sed "s#http://127.0.0.1:[0-9]*#http://127.0.0.1:$PORT#g" "$CONTENT/dravel.json" > "$CONTENT/bench-catalog.json"
seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$CONTENT/audio/$SONG.ogg")
# Five loops, each 0.1 faster than the one before.
game=$(awk -v d="$seconds" 'BEGIN { s = 0; for (k = 0; k < 5; ++k) s += d / (1 + 0.1 * k); print s }')

wall() {  # binary runs → seconds
  local data
  data=$(mktemp -d)
  local t0 t1
  t0=$(date +%s.%N)
  "$1" --headless --autoplay --song "$SONG" --runs "$2" --seed 7 --data-dir "$data" \
    --catalog-url "http://127.0.0.1:$PORT/bench-catalog.json" >/dev/null 2>&1
  t1=$(date +%s.%N)
  rm -rf "$data"
  awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

measure() {  # binary → per-run seconds, one line per round
  for _ in $(seq 1 "$ROUNDS"); do
    one=$(wall "$1" 1)
    three=$(wall "$1" 3)
    awk -v a="$one" -v b="$three" 'BEGIN { print (b - a) / 2 }'
  done
}

report() {  # label, per-run seconds
  awk -v label="$1" -v run="$2" -v game="$game" -v song="$SONG" -v d="$seconds" 'BEGIN {
    printf "%s: %s (%.0f s song) headless run %.3f s = %.3f s per loop; the level plays %.0f s of game time (%.0f s a loop): %.2f %% of it\n",
      label, song, d, run, run / 5, game, game / 5, 100 * run / game }'
}

run=$(measure "$BIN/tovo" | median)
report "this build" "$run"
if [ -n "$OTHER" ]; then
  other=$(measure "$OTHER" | median)
  report "other build" "$other"
  awk -v a="$run" -v b="$other" 'BEGIN { printf "this build costs %.3f x the other per run\n", a / b }'
fi
