#!/usr/bin/env bash
# The content server against nginx (scripts/serve-nginx) on the same folder: one curl
# process fetching the catalog and every demo song 20 times over one kept-alive
# connection, in one hyperfine run; then the same while 200 clients trickle request heads
# at the content server, to show they cost the others nothing.
#   bench/content-bench.sh [BUILD_DIR]      (default build/release)
# RUNS=N sets the runs per command (default 15).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
runs="${RUNS:-15}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVO_SANITIZE=OFF >/dev/null
cmake --build "$build" --target tovo-content-server tovo-songgen -j 6 >/dev/null
server="$(realpath "$build/tools/tovo-content-server")"

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
"$build/tools/tovo-songgen" "$work/site" --seconds-scale 0.2 >/dev/null

ours=18765
theirs=18766
"$server" "$work/site" --port "$ours" >/dev/null 2>&1 &
pids+=($!)
scripts/serve-nginx "$work/site" "$theirs" >/dev/null 2>&1 &
pids+=($!)
for port in "$ours" "$theirs"; do
  for _ in $(seq 100); do curl -sf -o /dev/null "http://127.0.0.1:$port/dravel.json" && break; sleep 0.1; done
done

urls() {
  local port=$1
  for _ in $(seq 20); do
    echo "http://127.0.0.1:$port/dravel.json"
    for f in "$work"/site/audio/*; do echo "http://127.0.0.1:$port/audio/$(basename "$f")"; done
  done
}
urls "$ours" | sed 's/^/url = /' >"$work/ours.curl"
urls "$theirs" | sed 's/^/url = /' >"$work/theirs.curl"
bytes=$(du -cb "$work"/site/dravel.json "$work"/site/audio/* | tail -1 | cut -f1)

fetch() { echo "curl -s -K $1 -o /dev/null"; }
hyperfine -N -w 2 -r "$runs" --export-json "$work/quiet.json" \
  -n "tovo-content-server" "$(fetch "$work/ours.curl")" \
  -n "nginx" "$(fetch "$work/theirs.curl")" >/dev/null

# 200 connections each sending a byte of a request head every half second.
python3 - "$ours" <<'PY' &
import socket, sys, time
port = int(sys.argv[1])
held = []
end = time.time() + 600
while time.time() < end:
    while len(held) < 200:
        s = socket.create_connection(("127.0.0.1", port))
        s.sendall(b"GET /dravel.json HTTP/1.1\r\nX-Slow: ")
        held.append(s)
    for s in list(held):
        try:
            s.sendall(b"a")
        except OSError:
            held.remove(s)
    time.sleep(0.5)
PY
pids+=($!)
sleep 1
hyperfine -N -w 2 -r "$runs" --export-json "$work/slow.json" \
  -n "tovo-content-server, 200 slow clients" "$(fetch "$work/ours.curl")" >/dev/null

python3 - "$work/quiet.json" "$work/slow.json" "$bytes" <<'PY'
import json, sys
runs = {}
for f in sys.argv[1:3]:
    runs.update({r["command"]: r["median"] for r in json.load(open(f))["results"]})
mb = 20 * int(sys.argv[3]) / 1e6
print("serving the catalog and the demo songs 20 times over (%.0f MB), one kept-alive curl, median of runs:" % mb)
ours, nginx, slow = runs["tovo-content-server"], runs["nginx"], runs["tovo-content-server, 200 slow clients"]
print("  tovo-content-server %.0f ms, nginx %.0f ms  ->  tovo/nginx %.2f" % (ours * 1e3, nginx * 1e3, ours / nginx))
print("  with 200 clients trickling heads at it: %.0f ms  ->  %.2f of the quiet time" % (slow * 1e3, slow / ours))
PY
