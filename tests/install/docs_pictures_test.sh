#!/usr/bin/env bash
# The effect GIFs of docs/ must be what the renderer writes today: renders
# them afresh with docs/make-pictures.sh --gifs-only and compares the bytes.
# When the renderer's output changes on purpose, run docs/make-pictures.sh.
# Usage: docs_pictures_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 src=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

RENDER=$build/bin/ponyaran-render "$src/docs/make-pictures.sh" --gifs-only "$out" >/dev/null \
  || fail "docs/make-pictures.sh --gifs-only failed"
count=0
for fresh in "$out"/*.gif; do
  kept=$src/docs/$(basename "$fresh")
  [ -f "$kept" ] || fail "docs/ lacks $(basename "$fresh")"
  cmp -s "$fresh" "$kept" || fail "docs/$(basename "$fresh") differs from a fresh render: run docs/make-pictures.sh"
  count=$((count + 1))
done
((count == 4)) || fail "expected the four effects' GIFs, made $count"
echo "docs pictures check passed ($count GIFs)"
