#!/usr/bin/env bash
# The checkout stands on its own: no tracked file names a folder outside it
# (a sibling folder of the checkout, a machine's own absolute paths, a CMake path
# that climbs above the source tree), and no tracked link points out of it.
# Files are those git tracks, or every file when the tree is not a git
# checkout (an unpacked source archive).
# Usage: checkout_test.sh SOURCE_DIR
set -euo pipefail
root=$(cd "$1" && pwd -P)
cd "$root"

if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z)
else
  mapfile -d '' files < <(find . -path ./build\* -prune -o -path ./.git -prune -o \( -type f -o -type l \) -print0)
fi
[ "${#files[@]}" -gt 0 ] || { echo "FAIL: no files found in $root" >&2; exit 1; }

# Bracketed dots, so that this file does not match itself.
outside='[.][.]/shared|(PROJECT|CMAKE|CMAKE_CURRENT)_SOURCE_DIR[}]/[.][.]/[.][.]|(PROJECT|CMAKE)_SOURCE_DIR[}]/[.][.]|(^|[^A-Za-z0-9_.])/w[o]rk/|(^|[^A-Za-z0-9_.])/r[o]ot/'
status=0
existing=()
for f in "${files[@]}"; do
  [ -e "$f" ] || [ -L "$f" ] || continue
  if [ -L "$f" ]; then
    target=$(realpath -m -- "$f")
    case $target in
      "$root"/*) ;;
      *) echo "FAIL: $f links outside the checkout ($target)" >&2; status=1 ;;
    esac
    continue
  fi
  existing+=("$f")
done
if hits=$(printf '%s\0' "${existing[@]}" | xargs -0 grep -H -I -n -E "$outside" --); then
  echo "FAIL: files that name a folder outside the checkout:" >&2
  echo "$hits" >&2
  status=1
fi
[ $status -eq 0 ] && echo "checked ${#existing[@]} files: none names a folder outside the checkout"
exit $status
