#!/usr/bin/env bash
# Peak memory of ponyaran-render writing every output (bmp, png, gif, webp,
# sheet at scale 1) for PICTURES copies of the 192 x 192 picture with 4096
# particles, at each -j given: the peak resident set of the whole process
# (/usr/bin/time -v) and that divided by the workers running at once.
#
# usage: bench/memory_per_worker.sh [BUILD_DIR] [PICTURES] [EFFECT] [JOBS...]
#        (default: build 200 weather-right 2 8 64)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
pictures=${2:-200}
effect=${3:-weather-right}
shift $(($# < 3 ? $# : 3))
jobs=("$@")
((${#jobs[@]})) || jobs=(2 8 64)
render=$build/bin/ponyaran-render
[ -x "$render" ] || { echo "no $render: build the ponyaran-render target first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed (Debian: time)" >&2; exit 1; }

work=$(mktemp -d "$build/memory.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$here/make_sprite.py" "$work/p0.bmp" 192 192 4096
for i in $(seq 1 $((pictures - 1))); do cp "$work/p0.bmp" "$work/p$i.bmp"; done

peak() {  # peak resident set in kB of "$@"
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
}

one=$(peak "$render" "$work/p0.bmp" -q -e "$effect" -f bmp,png,gif,webp,sheet -o "$work/out/" -j 1)
frames=$(ls "$work/out" | grep -c '_[0-9A-F][0-9A-F][0-9A-F]\.bmp$')
echo "$effect: $frames frames a picture; one picture alone: $((one / 1024)) MB"
for j in "${jobs[@]}"; do
  rm -rf "$work/out"
  kb=$(peak "$render" "$work"/p*.bmp -q -e "$effect" -f bmp,png,gif,webp,sheet -o "$work/out/" -j "$j")
  running=$((j < pictures ? j : pictures))
  echo "-j $j, $pictures pictures: peak $((kb / 1024)) MB, $((kb / 1024 / running)) MB a worker"
done
