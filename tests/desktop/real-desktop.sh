#!/usr/bin/env bash
# Runs the desktop-service tests against the real programs on a small desktop of their
# own: Xvfb, a private session bus (whose services start on demand: the desktop portal
# with its GTK backend), dunst, xclip, xdotool and xprop. Exits 77 (skipped) when any is missing.
set -u
tests=${1:?usage: real-desktop.sh TEST_PROGRAM}

missing=()
for p in Xvfb dbus-daemon xdotool xprop xclip dunst notify-send dunstctl; do
  command -v "$p" >/dev/null 2>&1 || missing+=("$p")
done
for p in /usr/libexec/xdg-desktop-portal /usr/libexec/xdg-desktop-portal-gtk; do
  [ -x "$p" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "real-desktop: skipped, not installed: ${missing[*]}"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tovo-desktop-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb names its display on a descriptor once it takes connections.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
if [ ! -s "$work/display" ]; then
  echo "real-desktop: Xvfb did not start"; cat "$work/xvfb.log"; exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"

# A home, runtime folder and bus of this run's own: nothing of the machine's session is
# touched, and no user service manager is behind the bus.
mkdir -p "$work/home/Music" "$work/run"
chmod 700 "$work/run"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share" XDG_CACHE_HOME="$work/home/.cache"
export XDG_CURRENT_DESKTOP=GNOME GTK_USE_PORTAL=0 NO_AT_BRIDGE=1
unset WAYLAND_DISPLAY SDL_VIDEODRIVER DBUS_SESSION_BUS_ADDRESS
exec 4>"$work/bus"
dbus-daemon --session --nofork --print-address=4 >"$work/dbus.log" 2>&1 &
pids+=($!)
exec 4>&-
for _ in $(seq 200); do [ -s "$work/bus" ] && break; sleep 0.05; done
if [ ! -s "$work/bus" ]; then
  echo "real-desktop: the session bus did not start"; cat "$work/dbus.log"; exit 1
fi
DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$work/bus")"
export DBUS_SESSION_BUS_ADDRESS

dunst >"$work/dunst.log" 2>&1 &
pids+=($!)

TOVO_REAL_DESKTOP=1 "$tests" --gtest_color=no
status=$?
if [ $status -ne 0 ]; then
  for log in dbus dunst xvfb; do echo "--- $log.log"; tail -n 40 "$work/$log.log"; done
fi
exit $status
