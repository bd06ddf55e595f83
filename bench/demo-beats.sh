#!/usr/bin/env bash
# How well the beat tracker finds the demo songs' beats: renders the full-length demo songs
# with the catalog's ticks taken from the tracker, and prints per song how far the tracked
# beats are from the score's (each score beat matched to the nearest tracked one).
#   bench/demo-beats.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build/release}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$BIN/tools/tovo-songgen" "$out" --tracked-beats --jobs "${JOBS:-4}" | grep -E 'tracked|BPM|^[a-z]' | \
  awk '/tracked/ { print prev "\n   " $0; next } { prev = $1 }'
"$BIN/tools/tovo-catalog" check "$out"
