#!/usr/bin/env bash
# Builds the optimised audio and tempo benchmarks and runs them.
#   bench/audio-bench.sh [BUILD_DIR]      (default build/release)
# BENCH_CPUS=0,1 pins the runs to those cores, to see what a two-core machine gets.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVO_SANITIZE=OFF >/dev/null
cmake --build "$build" --target bench_audio bench_tempo tovo-tempo tovo-decode -j "$(nproc)"

pin=()
if [ -n "${BENCH_CPUS:-}" ]; then pin=(taskset -c "$BENCH_CPUS"); fi

export SDL_AUDIODRIVER=dummy
"${pin[@]}" "$build/bench/bench_audio"
"${pin[@]}" "$build/bench/bench_tempo"
