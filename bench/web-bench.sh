#!/usr/bin/env bash
# Figures of the browser build (build/web, from scripts/build-web) in headless chromium with
# software GL, each beside a reference measured in the same run:
#   - download: what a first visit fetches (page, code, data pack), gzip -9, against the
#     bytes of the song it then plays;
#   - page load to the idle menu (a fresh browser profile per round, median) against the
#     desktop release build's start to the idle menu on the real clock (--realtime: the
#     loading screens' waits take their real time, as in the page; skipped without
#     build/release/tovo);
#   - the game's time per frame in the page (update and drawing calls; median of 300-frame
#     means over a tour of every screen) and the rate the page kept, against the 16.7 ms frame;
#   - sync_max_ms of a whole run against one 512-frame audio buffer at 48 kHz (10.7 ms), the
#     step at which the page's audio reports its position.
#   bench/web-bench.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
ROUNDS=${1:-5}
WEB=build/web
[ -f "$WEB/index.html" ] || { echo "web-bench: no $WEB (run scripts/build-web)" >&2; exit 1; }
command -v chromium >/dev/null || { echo "web-bench: chromium is not installed" >&2; exit 1; }
SONGGEN=""
for b in build/release build/dev; do [ -x "$b/tools/tovo-songgen" ] && SONGGEN=$b/tools/tovo-songgen && break; done

work=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
content=()
if [ -n "$SONGGEN" ]; then
  "$SONGGEN" "$work/content" --only neon-drive --seconds-scale 0.2 --base-url "http://127.0.0.1:$port" >/dev/null
  content=(--content "$work/content")
fi
scripts/serve-web "$WEB" --port "$port" "${content[@]}" >/dev/null 2>&1 &
server=$!
sleep 0.5

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "n/a" }'; }

# Runs chromium on the page until a console line matches $2 or $3 seconds pass; prints the
# page's console lines.
page() {
  local url=$1 until=$2 limit=$3 profile log
  profile=$(mktemp -d -p "$work")
  log=$profile.log
  # In a session of its own, so chromium and its helpers end together.
  setsid chromium --headless=new --no-sandbox --no-first-run --user-data-dir="$profile" --window-size=500,800 \
    --enable-unsafe-swiftshader --autoplay-policy=no-user-gesture-required --enable-logging=stderr --v=0 \
    "http://127.0.0.1:$port/$url" 2>"$log" &
  local pid=$!
  for _ in $(seq 1 $((limit * 5))); do
    grep -q "$until" "$log" 2>/dev/null && break
    sleep 0.2
  done
  kill -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sed -n 's/.*CONSOLE[:(][0-9]*[)]*\] "\(.*\)", source.*/\1/p' "$log"
}

echo "== download (gzip -9) =="
code=$(cat "$WEB/index.html" "$WEB/tovo-page.js" "$WEB/tovo.js" "$WEB/tovo.worker.js" "$WEB/tovo.wasm" "$WEB/tovo.data" | gzip -9 | wc -c)
wasm=$(gzip -9c "$WEB/tovo.wasm" | wc -c)
data=$(gzip -9c "$WEB/tovo.data" | wc -c)
song=$(stat -c %s "$WEB/audio/neon-drive.ogg" 2>/dev/null || echo 0)
echo "page+code+data: $code bytes (wasm $wasm, data pack $data); reference: the neon-drive song itself, $song bytes"

echo "== page load to the idle menu, $ROUNDS rounds =="
: >"$work/menu"
for _ in $(seq 1 "$ROUNDS"); do
  page "?autoplay=neon-drive&timing&size=360x800&noads" "page_to_menu_ms" 60 |
    sed -n 's/^tovo: page_to_menu_ms=//p' >>"$work/menu"
done
echo "browser: median $(median <"$work/menu") ms (rounds: $(tr '\n' ' ' <"$work/menu"))"
if [ -x build/release/tovo ] && [ -n "$SONGGEN" ]; then
  : >"$work/native"
  export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy SDL_FRAMEBUFFER_ACCELERATION=0
  for _ in $(seq 1 "$ROUNDS"); do
    d=$(mktemp -d -p "$work")
    TOVO_CACHE_DIR=$d build/release/tovo --headless --realtime --timing --song neon-drive --data-dir "$d" --no-ads \
      --catalog-url "http://127.0.0.1:$port/dravel.json" 2>/dev/null | sed -n 's/^timing: start_to_idle_ms=//p' >>"$work/native"
  done
  echo "desktop release, headless on the real clock: median $(median <"$work/native") ms (rounds: $(tr '\n' ' ' <"$work/native"))"
else
  echo "desktop reference skipped (needs build/release/tovo and tools/tovo-songgen)"
fi

echo "== frames over a tour of every screen (software GL) =="
page "?tour&shots&size=360x800" "tovo: stopped" 180 >"$work/tour"
ms=$(sed -n 's/^tovo: frame_ms=\([0-9.]*\).*/\1/p' "$work/tour" | median)
fps=$(sed -n 's/^tovo: frame_ms=.* fps=\([0-9.]*\)/\1/p' "$work/tour" | median)
echo "game time per frame: median $ms ms at $fps frames a second; reference: the 16.7 ms frame"
sed -n 's/^\(run: .*\)/\1/p' "$work/tour" | sed 's/^/tour /'

echo "== sync of a whole run =="
page "?autoplay=neon-drive&quit&size=360x800&seed=7" "tovo: stopped" 240 >"$work/run"
line=$(grep '^run: ' "$work/run" | tail -n1 || true)
echo "${line:-no run line}"
echo "sync_max_ms=$(sed -n 's/.*sync_max_ms=\([0-9.]*\).*/\1/p' <<<"$line"); reference: one 512-frame buffer at 48 kHz, 10.67 ms"
