#!/usr/bin/env bash
# Regenerates the pictures of docs/ from the sample sprite docs/sprite.png with
# the programs of build/bin: an animated GIF of each of the four effects,
# written by ponyaran-render, and a screenshot of the window with the sprite
# loaded, taken under a virtual X display.
#
# Usage: docs/make-pictures.sh [--gifs-only] [OUT_DIR]
#   OUT_DIR       where the pictures go; docs/ by default
#   --gifs-only   write the GIFs only (no display needed); the test that
#                 compares the GIFs of docs/ with a fresh render uses it
# Environment: RENDER and WINDOW name the two programs (by default
# build/bin/ponyaran-render and build/bin/ponyaran of this tree).
#
# Needs the built programs, and for the screenshot xvfb-run (Debian: xvfb,
# xauth), import and convert (imagemagick) and xwininfo (x11-utils).
# docs/make-sprite.py draws the sprite itself (Debian: python3-pil).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

# What the pictures are made with; change them here.
sprite=$here/sprite.png
effects=(weather-right weather-left antlion burst)
gif_options=(--format gif --scale 3 --quiet)   # every effect's GIF
declare -A effect_options=(          # and each effect's own, word-split
  [weather-right]="--param 2"
  [weather-left]="--param 2"
  [antlion]="--param 4"
  [burst]="--param 2"
)
window_title="ぽにゃらん ver1.0"
screen=640x480x24
screenshot=window.png

gifs_only=0
if [ "${1:-}" = --gifs-only ]; then
  gifs_only=1
  shift
fi
out=${1:-$here}
render=${RENDER:-$root/build/bin/ponyaran-render}
window=${WINDOW:-$root/build/bin/ponyaran}
fail() { echo "make-pictures: $*" >&2; exit 1; }

[ -f "$sprite" ] || fail "no sprite at $sprite (docs/make-sprite.py draws it)"
[ -x "$render" ] || fail "no renderer at $render: build first, or set RENDER"
mkdir -p "$out"

for effect in "${effects[@]}"; do
  # shellcheck disable=SC2206  # the per-effect options are meant to split
  options=(${effect_options[$effect]})
  "$render" "$sprite" --effect "$effect" "${options[@]}" "${gif_options[@]}" --out "$out/$effect"
  echo "$out/$effect.gif"
done
((gifs_only)) && exit 0

[ -x "$window" ] || fail "no window program at $window: build first, or set WINDOW"
for tool in xvfb-run import convert xwininfo; do
  command -v "$tool" >/dev/null || fail "$tool is needed for the screenshot"
done

# Inside the virtual display: start the window with the sprite, wait until it
# is mapped and its picture stays the same between two looks, take it.
take_screenshot() {
  local window=$1 sprite=$2 title=$3 png=$4 id="" previous="" now="" pid
  QT_QPA_PLATFORM=xcb "$window" "$sprite" &
  pid=$!
  trap 'kill "$pid" 2>/dev/null || true' RETURN
  for _ in $(seq 50); do
    id=$(xwininfo -name "$title" 2>/dev/null | awk '/Window id:/ {print $4}') || true
    [ -n "$id" ] && break
    sleep 0.2
  done
  [ -n "$id" ] || { echo "make-pictures: the window did not appear" >&2; return 1; }
  for _ in $(seq 20); do
    sleep 0.3
    now=$(import -window "$id" rgb:- | md5sum)
    [ "$now" = "$previous" ] && break
    previous=$now
  done
  # -strip keeps dates out of the file, so an unchanged window gives the same bytes.
  import -window "$id" png:- | convert - -strip "$png"
}
# xvfb-run is a POSIX shell script, which drops exported bash functions: the
# function travels as text.
xvfb-run -a -s "-screen 0 $screen" \
  bash -c "set -euo pipefail; $(declare -f take_screenshot); take_screenshot \"\$@\"" \
  _ "$window" "$sprite" "$window_title" "$out/$screenshot"
echo "$out/$screenshot"
