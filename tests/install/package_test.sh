#!/usr/bin/env bash
# Builds the Debian package and checks its metadata and contents: the
# run-time dependencies, and that the renderer runs from the unpacked tree.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$out" >/dev/null) || fail "cpack -G DEB failed"
deb=$(ls "$out"/*.deb 2>/dev/null | head -n1)
[ -n "$deb" ] || fail "cpack made no .deb"
info=$(dpkg-deb --info "$deb") || fail "dpkg-deb cannot read the package"
depends=$(grep -E '^ Depends:' <<<"$info") || fail "the package has no dependencies"
for dep in libqt6widgets6 fonts-ipafont-gothic qt6-qpa-plugins libc6; do
  grep -q "$dep" <<<"$depends" || fail "the package does not depend on $dep: $depends"
done
mkdir "$out/root"
dpkg-deb -x "$deb" "$out/root"
for f in usr/bin/ponyaran usr/bin/ponyaran-render usr/share/applications/ponyaran.desktop \
         usr/share/man/man1/ponyaran-render.1; do
  [ -e "$out/root/$f" ] || fail "the package lacks /$f"
done
"$out/root/usr/bin/ponyaran-render" --version >/dev/null || fail "the packaged renderer does not run"
echo "package check passed"
