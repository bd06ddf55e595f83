#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo pass their validators, and the painted icons
# are the sizes their folders say, beside the scalable one. Exit 77 (skipped) when a validator is not installed.
#   check-desktop-files.sh DIST_DIR APP_ID
set -u
dist=$1 id=$2
status=0
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed (scripts/install-deps installs it)"; exit 77; }
done
desktop-file-validate "$dist/$id.desktop" || { echo "FAIL: $id.desktop"; status=1; }
appstreamcli validate --no-net --explain "$dist/$id.metainfo.xml" || { echo "FAIL: $id.metainfo.xml"; status=1; }
for size in 32 48 64 128 256 512; do
  icon="$dist/icons/hicolor/${size}x${size}/apps/$id.png"
  got=$(identify -format '%wx%h' "$icon" 2>&1) || { echo "FAIL: $icon: $got"; status=1; continue; }
  [ "$got" = "${size}x${size}" ] || { echo "FAIL: $icon is $got"; status=1; }
done
scalable="$dist/icons/hicolor/scalable/apps/$id.svg"
grep -q '<svg ' "$scalable" 2>/dev/null || { echo "FAIL: no scalable icon $scalable"; status=1; }
exit $status
