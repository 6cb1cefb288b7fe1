#!/usr/bin/env bash
# ./run builds only the window and then starts it: run in a copy of the
# checkout's top with cmake, the dependency installer and the window replaced
# by stand-ins that note how they were called.
# Usage: run_script_test.sh SOURCE_DIR
set -euo pipefail
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

top=$tmp/checkout
mkdir -p "$top/scripts" "$top/build/bin" "$tmp/stubs" "$tmp/caller"
cp "$src/run" "$top/run"
log=$tmp/log
printf '#!/bin/sh\necho "install-deps" >> %s\n' "$log" > "$top/scripts/install-deps"
printf '#!/bin/sh\necho "cmake $*" >> %s\n' "$log" > "$tmp/stubs/cmake"
printf '#!/bin/sh\necho "window $*" >> %s\n' "$log" > "$top/build/bin/ponyaran"
chmod +x "$top/scripts/install-deps" "$tmp/stubs/cmake" "$top/build/bin/ponyaran"

(cd "$tmp/caller" && PATH=$tmp/stubs:$PATH QT_QPA_PLATFORM=offscreen "$top/run" face.bmp) \
  || fail "./run failed"
cat "$log"

builds=$(grep -c '^cmake --build' "$log" || true)
[ "$builds" -eq 1 ] || fail "./run builds $builds times, not once"
grep -Eq '^cmake --build build .*--target ponyaran$' "$log" || fail "./run builds more than the window"
grep -Eq '^cmake -S \. -B build .*-DCMAKE_BUILD_TYPE=Release' "$log" || fail "./run does not configure build/ for Release"
# The same build tree as ./test's, configured the same way.
grep -Eq '^cmake -S \. -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPONYARAN_WITH_QT=ON' "$src/test" \
  || fail "./test configures build/ otherwise"
[ "$(head -n1 "$log")" = install-deps ] || fail "./run does not install what is missing first"
[ "$(tail -n1 "$log")" = "window $tmp/caller/face.bmp" ] || fail "./run does not start the window on the picture"
echo "./run builds the window alone and starts it"
