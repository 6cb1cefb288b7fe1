#!/usr/bin/env bash
# What a newcomer reads first agrees with the package: LICENSE is the Expat
# text, holder and years of packaging/copyright; CHANGELOG.md has an entry
# for the project's version; the README opens with its quick start and names
# the licence.
# Usage: licence_and_changes_test.sh SOURCE_DIR
set -euo pipefail
src=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

copyright=$src/packaging/copyright
holder=$(awk '/^Files: \*$/ {f = 1} f && /^Copyright: / {sub(/^Copyright: /, ""); print; exit}' "$copyright")
[ -n "$holder" ] || fail "packaging/copyright names no holder for Files: *"
[ "$(head -n1 "$src/LICENSE")" = "Copyright $holder" ] || fail "LICENSE does not start with: Copyright $holder"
# The licence text of the copyright file, without its one-space indent and
# with its "." lines as empty lines.
expat=$(awk '/^License: Expat$/ {n++; if (n == 2) {f = 1; next}} f && /^[^ ]/ {exit} f' "$copyright" |
  sed -e 's/^ //' -e 's/^\.$//')
[ -n "$expat" ] || fail "packaging/copyright has no Expat licence text"
[ "$(tail -n +3 "$src/LICENSE")" = "$expat" ] || fail "LICENSE's text differs from the Expat text of packaging/copyright"

version=$(grep -m1 -oE 'project\(ponyaran VERSION [0-9.]+' "$src/CMakeLists.txt" | awk '{print $3}')
grep -qE "^## $version( |$)" "$src/CHANGELOG.md" || fail "CHANGELOG.md has no entry for $version"

first=$(grep -m1 '^## ' "$src/README.md")
[ "$first" = "## Quick start" ] || fail "the README opens with $first, not its quick start"
grep -q '(LICENSE)' "$src/README.md" || fail "the README does not point to LICENSE"
echo "LICENSE, CHANGELOG.md and the README agree with the package"
