#!/usr/bin/env bash
# Builds the Debian package and has lintian check it: any error or warning
# fails. The package's own override file (packaging/ponyaran.lintian-overrides)
# is honoured, as lintian reads it from the package. Skipped (exit 77) when
# lintian is not installed.
# Usage: lintian_test.sh BUILD_DIR
set -euo pipefail
build=$1
if ! command -v lintian >/dev/null 2>&1; then
  echo "lintian is not installed; skipped"
  exit 77
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

(cd "$build" && cpack -G DEB -B "$out" >/dev/null) || { echo "FAIL: cpack -G DEB failed" >&2; exit 1; }
deb=$(ls "$out"/*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || { echo "FAIL: cpack made no .deb" >&2; exit 1; }
if ! lintian --fail-on error,warning --info "$deb"; then
  echo "FAIL: lintian reports errors or warnings for $(basename "$deb")" >&2
  exit 1
fi
echo "lintian check passed"
