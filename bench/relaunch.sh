#!/usr/bin/env bash
# A relaunch with a large catalog beside one with a small catalog: the real game binary
# (headless, release build) starting to its first menu frame and quitting, against the
# content server on loopback, with a profile as play left it (the catalog merged, a run
# played, its stars and best score saved). Every round starts from a copy of that data
# folder, the two catalogs taking turns; the figures are the medians of the whole-process
# wall time and peak resident memory, and the catalog's and the store's sizes.
# Target: the large relaunch within 1.5 x the small one's time, under 300 MB.
#   bench/relaunch.sh [build-dir] [rounds]
# SONGS (default 20000) and TICKS (beat ticks a song, default 400: three minutes at 130 BPM)
# shape the large catalog; the small one has 4 songs of the same shape.
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build/release}
ROUNDS=${2:-7}
SONGS=${SONGS:-20000}
TICKS=${TICKS:-400}
PORT=18791
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy SDL_FRAMEBUFFER_ACCELERATION=0
PY=/usr/bin/python3

work=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
content="$work/content"
"$BIN/tools/tovo-songgen" "$content" >/dev/null
export TOVO_CACHE_DIR="$work/cache"

# The demo songs first (so a run can be played), then songs of made-up codes up to the
# count, each with TICKS beat ticks.
make_catalog() {  # count out
  "$PY" - "$content/dravel.json" "$1" "$TICKS" "http://127.0.0.1:$PORT" > "$2" <<'EOF'
import json, re, sys
demo, count, ticks, base = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
tracks = json.load(open(demo))["tracks"]
for t in tracks:
    t["urlAudio"] = re.sub(r"^http://127\.0\.0\.1:[0-9]+", base, t["urlAudio"])
tracks = tracks[:count]
next_id = max(t["id"] for t in tracks) + 1
while len(tracks) < count:
    n = len(tracks)
    tracks.append({"id": next_id, "code": f"song-{n}", "name": f"Song number {n}", "detail": "Some Artist",
                   "urlAudio": f"{base}/audio/song-{n}.ogg", "updateTime": "2026-01-01T00:00:00Z",
                   "beat": {"start": 1000, "list": [1000 + 461 * k for k in range(ticks)]}})
    next_id += 1
json.dump({"tracks": tracks}, sys.stdout, separators=(",", ":"))
EOF
}
make_catalog 4 "$content/small.json"
make_catalog "$SONGS" "$content/large.json"

"$BIN/tools/tovo-content-server" "$content" --port "$PORT" >/dev/null 2>&1 &
server=$!
sleep 0.5

# A launch that merges the catalog, then a run of a demo song: the profile as play leaves it.
for kind in small large; do
  "$BIN/tovo" --headless --timing --data-dir "$work/$kind-data" \
    --catalog-url "http://127.0.0.1:$PORT/$kind.json" >/dev/null 2>&1
  "$BIN/tovo" --headless --autoplay --song neon-drive --runs 1 --no-ads --data-dir "$work/$kind-data" \
    --catalog-url "http://127.0.0.1:$PORT/$kind.json" 2>/dev/null | grep '^run:' | sed "s/^/$kind: /"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

relaunch() {  # kind: prints "wall_ms peak_kb menu_frame_ms"
  local kind=$1 data="$work/run-data"
  rm -rf "$data"
  cp -a "$work/$kind-data" "$data"
  local t0 t1 menu
  t0=$(date +%s%N)
  menu=$(/usr/bin/time -f "%M" -o "$work/peak" "$BIN/tovo" --headless --timing --data-dir "$data" \
    --catalog-url "http://127.0.0.1:$PORT/$kind.json" 2>/dev/null |
    awk -F= '/^timing: start_to_menu_frame_ms/ { print $2 }')
  t1=$(date +%s%N)
  echo "$(( (t1 - t0) / 1000000 )) $(tail -n 1 "$work/peak") ${menu:-nan}"
}

: > "$work/all"
for _ in $(seq 1 "$ROUNDS"); do
  for kind in small large; do echo "$kind $(relaunch "$kind")" >> "$work/all"; done
done

for kind in small large; do
  w=$(awk -v k="$kind" '$1 == k { print $2 }' "$work/all" | median)
  m=$(awk -v k="$kind" '$1 == k { print $3 }' "$work/all" | median)
  f=$(awk -v k="$kind" '$1 == k { print $4 }' "$work/all" | median)
  all=$(awk -v k="$kind" '$1 == k { printf "%s ", $2 }' "$work/all")
  catalog=$(stat -c %s "$content/$kind.json")
  store=$(du -k "$work/$kind-data/prefs.db"* | awk '{ s += $1 } END { print s }')
  printf '%s\n' "$kind $w $m $f $catalog $store $all" >> "$work/summary"
done
awk -v songs="$SONGS" -v ticks="$TICKS" -v rounds="$ROUNDS" '
  { k = $1; wall[k] = $2; peak[k] = $3; menu[k] = $4; cat[k] = $5; store[k] = $6
    all[k] = ""; for (i = 7; i <= NF; i++) all[k] = all[k] " " $i }
  END {
    name["small"] = "4 songs"; name["large"] = songs " songs"
    for (i = 1; i <= 2; i++) {
      k = (i == 1) ? "small" : "large"
      printf "%-12s relaunch median %6.0f ms (menu frame at %6.1f ms), peak %6.1f MB; catalog %.1f MB, store %.1f MB (all ms:%s)\n",
        name[k], wall[k], menu[k], peak[k] / 1024, cat[k] / 1048576, store[k] / 1024, all[k]
    }
    printf "%d songs of %d ticks over %d interleaved rounds: %.2f x the 4-song time (target at most 1.5), peak %.0f MB (target under 300)\n",
      songs, ticks, rounds, wall["large"] / wall["small"], peak["large"] / 1024
  }' "$work/summary"
