#!/usr/bin/env bash
# `tovo --version`, the changelog's newest entry and the metainfo's newest release name one
# version.
#   check-versions.sh TOVO CHANGELOG METAINFO
set -u
binary=$("$1" --version | sed -n 's/^tovo //p')
changelog=$(sed -n 's/^## \([0-9][0-9.]*\) - .*/\1/p' "$2" | head -n1)
metainfo=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$3" | head -n1)
echo "tovo --version: $binary; CHANGELOG.md: $changelog; metainfo: $metainfo"
[ -n "$binary" ] && [ "$binary" = "$changelog" ] && [ "$binary" = "$metainfo" ]
