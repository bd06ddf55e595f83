#!/usr/bin/env bash
# Scores the beat tracker against aubio and essentia.js, all in one run.
#   bench/beats-bench.sh [OUT_DIR]        (default build/bench-beats)
# Synthesises (once) a set of songs with known beats: eleven kinds, eight songs each, and
# a 3-minute stereo song for timing; runs tovo-beats, `aubio beat` and essentia.js's
# multi-feature rhythm extractor on every song; prints F-measure (70 ms), CMLt and AMLt
# per kind with mir_eval, the tools' agreement on the demo songs (and on the music of
# Debian's supertux-data when it is installed), and the whole-process time of tovo-beats
# (onsets and learned) and madmom against `aubio beat` on the long song. Then the same table for a second set, the band
# set (bench/beats/make-band-set.py: the same eleven kinds played by a synthesised band in
# many styles, written apart from the first set; the tracker's later changes were checked
# on it as well), also synthesised once.
# A third set is composed as MIDI and rendered with fluidsynth (bench/beats/make-midi-set.py,
# on a seed the learned beat activation never trained on). Every table scores tovo-beats
# with its onsets and with --learned, aubio, essentia.js and madmom (its RNN beat activation
# and DBN, with its own models), all in one run.
# Needs python3-mir-eval, python3-scipy, aubio-tools, nodejs/npm, ffmpeg, fluidsynth and
# fluid-soundfont-gm; essentia.js 0.1.3 is installed from npm into build/bench-peers on the
# first run. madmom is built there from its public source (with its models) on the first run,
# from MADMOM_SRC (a checkout with its models folder filled) or else cloned from GitHub; it
# needs cython3, python3-mido and python3-packaging, and is used for this bench only.
# Two held-out sets come last, music the tracker must never be trained or tuned on: real
# compositions from Debian's packages (bench/beats/make-heldout-set.py: game soundtracks and
# an accompaniment generator's example songs written as MIDI, rendered with and without their
# drums, and band recordings with charted tempo maps) and songs of eight kinds from a generator of their own
# (bench/beats/make-heldout-synth.py); each is scored per class of song (kind, meter, tempo
# range, tempo changes) with a count of what went wrong with the pieces under F 0.8, also
# written as Markdown to OUT_DIR/heldout.md. librosa has no Debian 12 package, so it is not
# among the peers.
# BEATS_JOBS=N runs N tools at once (default 4); BEATS_TIMING_RUNS=N (default 9).
# TOVO_BEATS=/path/to/tovo-beats scores another build of the tracker (the peers' beats of
# the held-out sets are kept from the last run, as they depend on the songs only);
# BEATS_HELDOUT_ONLY=1 scores the held-out sets alone.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/bench-beats}"
build=build/release
peers=build/bench-peers
python=/usr/bin/python3   # Debian's, which has mir_eval

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOVO_SANITIZE=OFF >/dev/null
cmake --build "$build" --target tovo-beats tovo-songgen -j 6 >/dev/null
tovo_beats="${TOVO_BEATS:-$build/tools/tovo-beats}"
[ -x "$tovo_beats" ] || { echo "beats-bench: $tovo_beats is not a program" >&2; exit 1; }
command -v fluidsynth >/dev/null && "$python" bench/beats/make-midi-set.py --find-soundfont >/dev/null ||
  { echo "beats-bench: fluidsynth or its soundfont is missing (scripts/install-deps --bench)" >&2; exit 1; }

command -v aubio >/dev/null || { echo "beats-bench: aubio is missing (apt-get install aubio-tools)" >&2; exit 1; }
"$python" -c "import mir_eval, scipy" 2>/dev/null ||
  { echo "beats-bench: mir_eval is missing (apt-get install python3-mir-eval)" >&2; exit 1; }
if [ ! -d "$peers/node_modules/essentia.js" ]; then
  mkdir -p "$peers"
  (cd "$peers" && npm install --no-audit --no-fund --silent essentia.js@0.1.3 >/dev/null)
fi

if [ ! -f "$peers/madmom/madmom.egg-info/PKG-INFO" ]; then
  rm -rf "$peers/madmom"
  if [ -n "${MADMOM_SRC:-}" ]; then
    cp -r "$MADMOM_SRC" "$peers/madmom"
  else
    git clone -q --recursive https://github.com/CPJKU/madmom "$peers/madmom"
  fi
  # No registry here: the build needs nothing beyond Debian's cython3 and numpy.
  sed -i "s/setup_requires=\['pytest-runner'\],/setup_requires=[],/" "$peers/madmom/setup.py"
  (cd "$peers/madmom" && "$python" setup.py build_ext --inplace >/dev/null 2>&1 && "$python" setup.py egg_info >/dev/null 2>&1) ||
    { echo "beats-bench: madmom did not build (apt-get install cython3 python3-mido python3-packaging)" >&2; exit 1; }
fi

mkdir -p "$out"
if [ -z "${BEATS_HELDOUT_ONLY:-}" ]; then
if [ ! -f "$out/set/set.tsv" ]; then
  echo "synthesising the test set into $out/set ..."
  "$python" bench/beats/make-beat-set.py "$out/set" --per-kind 8 --seconds 30 --long 180
fi

# Songs without true beats for the agreement figures: the game's demo songs, and real
# game music when Debian's supertux-data is installed.
real="$out/real"
if [ ! -d "$real" ]; then
  mkdir -p "$real"
  "$build/tools/tovo-songgen" "$out/demo" >/dev/null
  cp "$out"/demo/audio/*.ogg "$real"/
  if [ -d /usr/share/games/supertux2/music ]; then
    find /usr/share/games/supertux2/music -name '*.ogg' | sort | while read -r f; do
      cp "$f" "$real/supertux-$(basename "$(dirname "$f")")-$(basename "$f")"
    done
  fi
fi

if [ ! -f "$out/band-set/set.tsv" ]; then
  echo "synthesising the band set into $out/band-set ..."
  "$python" bench/beats/make-band-set.py "$out/band-set" --per-kind 8 --seconds 30 >/dev/null
fi

if [ ! -f "$out/midi-set/set.tsv" ]; then
  echo "rendering the MIDI set into $out/midi-set ..."
  "$python" bench/beats/make-midi-set.py "$out/midi-set" --songs 4 --seconds 30 >/dev/null
fi

"$python" bench/beats/run-bench.py --set "$out/set" --out "$out/results" \
  --tovo-beats "$tovo_beats" --peers "$peers" --jobs "${BEATS_JOBS:-4}" \
  --real "$real" --catalog "$out/demo/dravel.json" --timing-runs "${BEATS_TIMING_RUNS:-9}"

"$python" bench/beats/run-bench.py --set "$out/band-set" --out "$out/band-results" \
  --tovo-beats "$tovo_beats" --peers "$peers" --jobs "${BEATS_JOBS:-4}" \
  --title "Band set (a second generator, written apart from the first)"

"$python" bench/beats/run-bench.py --set "$out/midi-set" --out "$out/midi-results" \
  --tovo-beats "$tovo_beats" --peers "$peers" --jobs "${BEATS_JOBS:-4}" \
  --title "MIDI set (composed, rendered with fluidsynth; never trained on)"
fi

# The held-out sets.
heldout_md="$out/heldout.md"
echo "# Held-out beat figures (tovo-beats: $tovo_beats)" >"$heldout_md"
# Each held-out set is made again when its maker has changed since.
if [ ! -f "$out/heldout/set.tsv" ] || [ bench/beats/make-heldout-set.py -nt "$out/heldout/set.tsv" ]; then
  rm -rf "$out/heldout"
  echo "rendering the held-out set of real compositions into $out/heldout ..."
  "$python" bench/beats/make-heldout-set.py "$out/heldout" --jobs "${BEATS_JOBS:-4}" ||
    echo "beats-bench: no held-out set of real compositions (scripts/install-deps --bench)" >&2
fi
if [ -f "$out/heldout/set.tsv" ]; then
  "$python" bench/beats/run-bench.py --set "$out/heldout" --out "$out/heldout-results" \
    --tovo-beats "$tovo_beats" --peers "$peers" --jobs "${BEATS_JOBS:-4}" --reuse-peers \
    --title "Real compositions (Debian's game and example music, never trained on)" --markdown "$heldout_md"
fi
if [ ! -f "$out/heldout-synth/set.tsv" ] || [ bench/beats/make-heldout-synth.py -nt "$out/heldout-synth/set.tsv" ]; then
  rm -rf "$out/heldout-synth"
  echo "synthesising the second held-out set into $out/heldout-synth ..."
  "$python" bench/beats/make-heldout-synth.py "$out/heldout-synth" >/dev/null ||
    echo "beats-bench: the held-out songs were not synthesised (scripts/install-deps --bench)" >&2
fi
if [ -f "$out/heldout-synth/set.tsv" ]; then
  "$python" bench/beats/run-bench.py --set "$out/heldout-synth" --out "$out/heldout-synth-results" \
    --tovo-beats "$tovo_beats" --peers "$peers" --jobs "${BEATS_JOBS:-4}" --reuse-peers \
    --title "Held-out synthesised songs (a generator of their own, never trained on)" --markdown "$heldout_md"
fi
echo "(the held-out tables in Markdown: $heldout_md)"
