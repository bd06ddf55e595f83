#!/usr/bin/env bash
# What still screens cost against play, in a real window: the game binary (release build)
# at 540x960 under Xvfb, its CPU read from /proc/PID/stat over a stretch of each screen.
# Play (an autoplayed run of a synthesised song) is the reference, measured in the same
# run; the bare menu, the settings screen and an interstitial over the menu are each
# printed as cores and as a share of play (medians of the rounds).
#   bench/idle-cpu.sh [build-dir] [rounds] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=${1:-build/release}
ROUNDS=${2:-3}
SECONDS_EACH=${3:-10}
for tool in Xvfb xdotool sox; do
  command -v "$tool" >/dev/null || { echo "idle-cpu: $tool is needed" >&2; exit 1; }
done
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
export SDL_AUDIODRIVER=dummy TOVO_CACHE_DIR="$work/cache"
sox -n -r 44100 -c 2 "$work/song.wav" synth 90 sine 220 tremolo 2 90

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Cores a process used over SECONDS_EACH seconds.
cores() {
  local pid=$1 a b
  a=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  sleep "$SECONDS_EACH"
  b=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  awk -v a="$a" -v b="$b" -v hz="$(getconf CLK_TCK)" -v s="$SECONDS_EACH" 'BEGIN { printf "%.3f\n", (b - a) / hz / s }'
}

launch() {  # launch NAME ARGS...: starts the game, prints its pid
  local name=$1
  shift
  "$BIN/tovo" --windowed 540x960 --offline "$@" >"$work/$name.log" 2>&1 &
  echo $!
}

game_window() {  # the window as shown (the one made first may be replaced as the renderer starts)
  for _ in $(seq 100); do
    w=$(xdotool search --onlyvisible --name '^Tovo$' 2>/dev/null | tail -1 || true)
    if [ -n "$w" ]; then echo "$w"; return; fi
    sleep 0.1
  done
  echo "idle-cpu: no game window" >&2
  exit 1
}

: >"$work/menu" >"$work/settings" >"$work/advert" >"$work/play"
for round in $(seq "$ROUNDS"); do
  data="$work/data-$round"
  # First launch: the daily reward comes up by itself; the back key claims it, and the bare menu stays.
  pid=$(launch "first-$round" --data-dir "$data" --seed 3)
  pids+=("$pid")
  sleep 6
  win=$(game_window)
  xdotool key --window "$win" Escape
  sleep 3
  cores "$pid" >>"$work/menu"
  xdotool mousemove --window "$win" 483 52 click 1  # the settings button
  sleep 2
  cores "$pid" >>"$work/settings"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  # A later launch: with this seed the menu's chance brings up an interstitial, which
  # stays until it is closed.
  pid=$(launch "second-$round" --data-dir "$data" --seed 1)
  pids+=("$pid")
  for _ in $(seq 150); do grep -q "interstitial shown" "$work/second-$round.log" && break; sleep 0.1; done
  if ! grep -q "interstitial shown" "$work/second-$round.log"; then
    echo "idle-cpu: no interstitial came up" >&2
    exit 1
  fi
  sleep 1
  cores "$pid" >>"$work/advert"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=$(launch "play-$round" --data-dir "$work/play-data-$round" --autoplay --play "$work/song.wav")
  pids+=("$pid")
  sleep 6
  cores "$pid" >>"$work/play"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
done

play=$(median <"$work/play")
printf "%-10s %8s %10s\n" screen cores "of play"
for screen in play menu settings advert; do
  c=$(median <"$work/$screen")
  printf "%-10s %8s %9.2fx\n" "$screen" "$c" "$(awk -v c="$c" -v p="$play" 'BEGIN { print c / p }')"
done
echo "(medians of $ROUNDS rounds, ${SECONDS_EACH} s each, window 540x960 under Xvfb)"
