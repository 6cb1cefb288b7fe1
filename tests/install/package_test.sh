#!/usr/bin/env bash
# Builds the Debian package and checks its metadata and contents: the
# run-time dependencies, the documents Debian asks for (copyright, gzipped
# changelog and man pages), the icons, every output named in the description
# and the changelog, stripped programs, a changelog whose top entry is
# the package's version, and that the renderer runs from the unpacked tree.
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
# The image libraries are opened when first needed, and named by hand.
for dep in libqt6widgets6 fonts-ipafont-gothic qt6-qpa-plugins libc6 libpng16-16 zlib1g libwebp7 libwebpmux3; do
  grep -q "$dep" <<<"$depends" || fail "the package does not depend on $dep: $depends"
done
mkdir "$out/root"
dpkg-deb -x "$deb" "$out/root"
doc=usr/share/doc/ponyaran
for f in usr/bin/ponyaran usr/bin/ponyaran-render usr/share/applications/ponyaran.desktop \
         usr/share/man/man1/ponyaran.1.gz usr/share/man/man1/ponyaran-render.1.gz \
         $doc/copyright $doc/changelog.Debian.gz usr/share/lintian/overrides/ponyaran \
         usr/share/icons/hicolor/scalable/apps/ponyaran.svg; do
  [ -e "$out/root/$f" ] || fail "the package lacks /$f"
done
for size in 16 22 24 32 48 64 128 256; do
  [ -e "$out/root/usr/share/icons/hicolor/${size}x${size}/apps/ponyaran.png" ] || fail "the package lacks the $size px icon"
done
# Every output is named where a user reads what the package does.
for output in BMP PNG GIF WebP 'sprite sheet'; do
  dpkg-deb --field "$deb" Description | grep -q "$output" || fail "the package's description leaves out $output"
  gzip -dc "$out/root/$doc/changelog.Debian.gz" | grep -q "$output" || fail "the package's changelog leaves out $output"
done

for program in ponyaran ponyaran-render; do
  file "$out/root/usr/bin/$program" | grep -q ', stripped' || fail "/usr/bin/$program is not stripped"
  page=$out/root/usr/share/man/man1/$program.1.gz
  gzip -t "$page" || fail "$page is not a valid gzip file"
  MANWIDTH=80 man -l "$page" 2>&1 | grep -q "^NAME" || fail "man cannot render the page of $program"
done

version=$(dpkg-deb --field "$deb" Version)
top=$(gzip -dc "$out/root/$doc/changelog.Debian.gz" | head -n1)
[[ $top == "ponyaran ($version) "* ]] || fail "the changelog's top entry is not version $version: $top"
head -n1 "$out/root/$doc/copyright" | grep -q '^Format: .*copyright-format/1.0/' \
  || fail "the copyright file is not in the machine-readable format"

"$out/root/usr/bin/ponyaran-render" --version >/dev/null || fail "the packaged renderer does not run"
echo "package check passed"
