#!/usr/bin/env bash
# Peak memory of ponyaran-render writing every output (bmp, png, gif, webp,
# sheet at scale 1) for PICTURES copies of a 192 x 192 picture with 4096
# particles, at each -j given: the peak resident set of the whole process
# (/usr/bin/time -f %M) and that divided by the workers running at once.
#
# Two pictures are measured: the square (make_sprite.py: the particles in a
# 64 x 64 block, whose frames stay small for the whole-run files) and the
# spread one (make_sprite.py --spread: every 9th pixel, so that every frame
# changes all over), the worst case for the frames the run keeps.
#
# usage: bench/memory_per_worker.sh [--before BUILD] [--per-worker N]
#                                   [BUILD_DIR] [PICTURES] [EFFECT] [JOBS...]
#        (default: build 200 weather-right 1 2 8 64)
# --before BUILD  measures BUILD's renderer too (an older commit's build
#                 folder), each figure of it printed before the other's
# --per-worker N  -j J renders N x J pictures (at most PICTURES): shorter
#                 runs that still keep every worker busy at once
# Last, where a build has bench/longest_run_outputs, the outputs of the
# longest run at its worst (256 frames of 4096 drawn particles, spread) are
# measured as one worker makes them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
before=
perWorker=0
while (($#)) && [[ $1 == --* ]]; do
  case $1 in
  --before) before=$(cd "$2" && pwd); shift 2 ;;
  --per-worker) perWorker=$2; shift 2 ;;
  *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
build=$(cd "${1:-$here/../build}" && pwd)
pictures=${2:-200}
effect=${3:-weather-right}
shift $(($# < 3 ? $# : 3))
jobs=("$@")
((${#jobs[@]})) || jobs=(1 2 8 64)
builds=(${before:+"$before"} "$build")
for b in "${builds[@]}"; do
  [ -x "$b/bin/ponyaran-render" ] || { echo "no $b/bin/ponyaran-render: build the ponyaran-render target first" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed (Debian: time)" >&2; exit 1; }
label() { [ -z "$before" ] && return; [ "$1" = "$before" ] && echo "before: " || echo "after:  "; }

work=$(mktemp -d "$build/memory.XXXXXX")
trap 'rm -rf "$work"' EXIT

peak() {  # peak resident set in kB of "$@"
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
}

for kind in square spread; do
  rm -rf "$work/in" && mkdir "$work/in"
  python3 "$here/make_sprite.py" "$work/in/p0.bmp" 192 192 4096 $([ $kind = spread ] && echo --spread)
  for i in $(seq 1 $((pictures - 1))); do cp "$work/in/p0.bmp" "$work/in/p$i.bmp"; done
  for b in "${builds[@]}"; do
    rm -rf "$work/out"
    one=$(peak "$b/bin/ponyaran-render" "$work/in/p0.bmp" -q -e "$effect" -f bmp,png,gif,webp,sheet -o "$work/out/" -j 1)
    frames=$(ls "$work/out" | grep -c '_[0-9A-F][0-9A-F][0-9A-F]\.bmp$')
    echo "$kind, $effect: $(label "$b")$frames frames a picture; one picture alone: $(awk "BEGIN { printf \"%.1f\", $one / 1024 }") MB"
  done
  for j in "${jobs[@]}"; do
    count=$pictures
    ((perWorker == 0 || perWorker * j >= pictures)) || count=$((perWorker * j))
    files=()
    for i in $(seq 0 $((count - 1))); do files+=("$work/in/p$i.bmp"); done
    running=$((j < count ? j : count))
    for b in "${builds[@]}"; do
      rm -rf "$work/out"
      kb=$(peak "$b/bin/ponyaran-render" "${files[@]}" -q -e "$effect" -f bmp,png,gif,webp,sheet -o "$work/out/" -j "$j")
      echo "$kind, -j $j, $count pictures: $(label "$b")peak $(awk "BEGIN { printf \"%.1f\", $kb / 1024 }") MB, $(awk "BEGIN { printf \"%.1f\", $kb / 1024 / $running }") MB a worker"
    done
  done
done

for b in "${builds[@]}"; do
  longest=$b/bin/longest_run_outputs
  if [ -x "$longest" ]; then
    rm -rf "$work/out" && mkdir "$work/out"
    kb=$(peak "$longest" "$work/out/longest")
    echo "longest run, 256 frames of 4096 spread particles: $(label "$b")$(awk "BEGIN { printf \"%.1f\", $kb / 1024 }") MB"
  else
    echo "longest run: $(label "$b")not measured, $b has no bin/longest_run_outputs"
  fi
done
