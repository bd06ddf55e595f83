#!/usr/bin/env bash
# Cold start to the menu and first play of an uncached song, as wall times of the real
# game binary (headless, release build), against the content server on loopback.
#   bench/startup.sh [build-dir] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build/release}
ROUNDS=${2:-5}
CONTENT=${TOVO_CONTENT_DIR:-content}
PORT=18790
[ -f "$CONTENT/dravel.json" ] || "$BIN/tools/tovo-songgen" "$CONTENT"
"$BIN/tools/tovo-content-server" "$CONTENT" --port "$PORT" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
sleep 0.5
sed "s#http://127.0.0.1:8765#http://127.0.0.1:$PORT#g" "$CONTENT/dravel.json" > "$CONTENT/.bench-catalog.json"
for i in $(seq 1 "$ROUNDS"); do
  data=$(mktemp -d)
  "$BIN/tovo" --headless --timing --song neon-drive --data-dir "$data" \
    --catalog-url "http://127.0.0.1:$PORT/.bench-catalog.json" 2>/dev/null | grep '^timing:'
  rm -rf "$data"
done | awk -F'[ =]' '{ v[$2] = v[$2] " " $3 } END { for (k in v) print k ":" v[k] }' | while read -r line; do
  name=${line%%:*}
  values=$(echo "${line#*:}" | tr ' ' '\n' | grep -v '^$' | sort -n)
  n=$(echo "$values" | wc -l)
  median=$(echo "$values" | sed -n "$(( (n + 1) / 2 ))p")
  echo "$name median ${median} ms over $n rounds (all: $(echo $values))"
done
