#!/usr/bin/env bash
# Crafted picture files of at most 8 MiB (bench/make_hostile_pictures.py),
# each of which is to be refused or loaded within 1 s: the renderer's wall
# time and exit status for each, then bench_load's load times as the window
# and as the renderer load them. Fails when any renderer run takes longer.
# Run from a build: RENDER and BENCH_LOAD name the programs (build/bin/...).
set -euo pipefail
cd "$(dirname "$0")/.."
render=${RENDER:-build/bin/ponyaran-render}
bench=${BENCH_LOAD:-build/bin/bench_load}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir "$folder/in" "$folder/out"
python3 bench/make_hostile_pictures.py "$folder/in"

slow=0
printf '%-24s %10s %6s %9s\n' file bytes exit seconds
for file in "$folder"/in/*; do
  start=$(date +%s%N)
  status=0
  "$render" "$file" -o "$folder/out" >/dev/null 2>"$folder/said" || status=$?
  nanos=$(( $(date +%s%N) - start ))
  printf '%-24s %10d %6d %9.3f  %s\n' "$(basename "$file")" "$(stat -c %s "$file")" "$status" \
    "$(awk -v n="$nanos" 'BEGIN { print n / 1e9 }')" "$(head -c 100 "$folder/said")"
  if (( nanos > 1000000000 )); then
    slow=1
  fi
done
if [ -x "$bench" ]; then
  "$bench" "$folder"/in/*
fi
if (( slow )); then
  echo "== some renderer runs took more than 1 s" >&2
  exit 1
fi
