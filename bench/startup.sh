#!/usr/bin/env bash
# Cold start to the menu and first play of an uncached song, as wall times of the real
# game binary (headless, release build), against the content server on loopback. Every
# round is a new process with a new profile; the first paints the art and writes the art
# cache, the others read it. Printed beside them, measured in the same run: the process
# floor (the binary starting and printing its version) and the 16.7 ms of a frame.
# Then a start in a window (under $DISPLAY, else xvfb-run): the time from main() to the
# first menu frame shown, beside tovo-min-window, a minimal SDL program that opens the same
# window and presents one texture, the two taking turns.
#   bench/startup.sh [build-dir] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build/release}
ROUNDS=${2:-9}
CONTENT=${TOVO_CONTENT_DIR:-content}
PORT=18790
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy SDL_FRAMEBUFFER_ACCELERATION=0
[ -f "$CONTENT/dravel.json" ] || "$BIN/tools/tovo-songgen" "$CONTENT"
"$BIN/tools/tovo-content-server" "$CONTENT" --port "$PORT" >/dev/null 2>&1 &
server=$!
cache=$(mktemp -d)
export TOVO_CACHE_DIR=$cache
trap 'kill $server 2>/dev/null || true; rm -rf "$cache"' EXIT
sleep 0.5
sed "s#http://127.0.0.1:[0-9]*#http://127.0.0.1:$PORT#g" "$CONTENT/dravel.json" > "$CONTENT/bench-catalog.json"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

start() {  # prints "start_to_idle play_to_preplay"
  local data
  data=$(mktemp -d)
  "$BIN/tovo" --headless --timing --song neon-drive --data-dir "$data" \
    --catalog-url "http://127.0.0.1:$PORT/bench-catalog.json" 2>/dev/null |
    awk -F= '/^timing: start_to_idle_ms/ { s = $2 } /^timing: play_to_preplay_ms/ { p = $2 } END { print s, p }'
  rm -rf "$data"
}

first=$(start)
idle=() play=() floor=()
for _ in $(seq 1 "$ROUNDS"); do
  read -r s p <<< "$(start)"
  idle+=("$s")
  play+=("$p")
  t0=$(date +%s%N)
  "$BIN/tovo" --version >/dev/null
  t1=$(date +%s%N)
  floor+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { print (b - a) / 1e6 }')")
done
mi=$(printf '%s\n' "${idle[@]}" | median)
mp=$(printf '%s\n' "${play[@]}" | median)
mf=$(printf '%s\n' "${floor[@]}" | median)
echo "start_to_idle_ms median $mi ms over $ROUNDS rounds (all: ${idle[*]})"
echo "play_to_preplay_ms median $mp ms over $ROUNDS rounds (all: ${play[*]})"
echo "first start, painting the art: start_to_idle_ms ${first% *}"
awk -v i="$mi" -v f="$mf" -v p="${first% *}" 'BEGIN {
  printf "process floor (tovo --version) median %.1f ms; cold start = %.1f x the floor, %.1f frames of 16.7 ms, %.2f x the start that paints\n",
    f, i / f, i / (1000 / 60), i / p }'

# A start in a window, beside the least an SDL program does to show a frame.
cmake --build "$BIN" --target tovo tovo-min-window >/dev/null 2>&1 || true
rounds="$cache/window-rounds.sh"
cat > "$rounds" <<EOF
unset SDL_VIDEODRIVER SDL_FRAMEBUFFER_ACCELERATION
for _ in \$(seq 1 $ROUNDS); do
  data=\$(mktemp -d)
  "$BIN/tovo" --timing --windowed 540x960 --data-dir "\$data" \\
    --catalog-url "http://127.0.0.1:$PORT/bench-catalog.json" 2>/dev/null |
    awk -F= '/^timing: start_to_menu_frame_ms/ { print "game", \$2 }'
  rm -rf "\$data"
  "$BIN/bench/tovo-min-window" 2>/dev/null | awk -F= '/^timing: start_to_first_frame_ms/ { print "min", \$2 }'
done
EOF
if [ -n "${DISPLAY:-}" ]; then
  window=$(bash "$rounds")
elif command -v xvfb-run >/dev/null; then
  window=$(xvfb-run -a -s "-screen 0 1280x1400x24" bash "$rounds")
else
  window=""
  echo "window start: no display and no xvfb-run; skipped"
fi
if [ -n "$window" ]; then
  mg=$(echo "$window" | awk '$1 == "game" { print $2 }' | median)
  mm=$(echo "$window" | awk '$1 == "min" { print $2 }' | median)
  awk -v g="$mg" -v m="$mm" -v n="$ROUNDS" 'BEGIN {
    printf "window start to the first menu frame median %.1f ms; minimal SDL program to its first frame %.1f ms (%d rounds each, taking turns): %.2f x\n", g, m, n, g / m }'
fi
