#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a user gets:
# the programs run from there, the desktop entry is valid, the icons are
# there at every size desktops look for, the man pages render and point to
# each other, the renderer's lists exactly the options that --help lists,
# the window's has an entry for every menu item, and the install manifest
# removes every file again.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR WITH_WINDOW(0|1)
set -euo pipefail
build=$1 src=$2 with_window=$3
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

render=$prefix/bin/ponyaran-render
[ -x "$render" ] || fail "ponyaran-render was not installed"
version=$(grep -m1 -oE 'project\(ponyaran VERSION [0-9.]+' "$src/CMakeLists.txt" | awk '{print $3}')
timeout 30 "$render" --version | grep -qF "$version" || fail "ponyaran-render --version does not print $version"
help=$(timeout 30 "$render" --help) || fail "ponyaran-render --help failed"
grep -q "PICTURE" <<<"$help" || fail "--help does not show the usage"

if [ "$with_window" = 1 ]; then
  [ -x "$prefix/bin/ponyaran" ] || fail "ponyaran was not installed"
  QT_QPA_PLATFORM=offscreen timeout 30 "$prefix/bin/ponyaran" --version | grep -qF "$version" \
    || fail "ponyaran --version does not print $version"
fi

desktop=$prefix/share/applications/ponyaran.desktop
[ -f "$desktop" ] || fail "the desktop entry was not installed"
desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the entry"
for key in 'Name=' 'Name\[ja\]=' 'Comment=' 'MimeType=.*image/bmp' 'MimeType=.*image/png' 'Categories=Graphics;2DGraphics;'; do
  grep -q "^$key" "$desktop" || fail "the desktop entry lacks $key"
done
[ -f "$prefix/share/icons/hicolor/scalable/apps/ponyaran.svg" ] || fail "no SVG icon"
for size in 16 22 24 32 48 64 128 256; do
  file "$prefix/share/icons/hicolor/${size}x${size}/apps/ponyaran.png" | grep -q "PNG image data, $size x $size," \
    || fail "no $size px PNG icon"
done

page=$prefix/share/man/man1/ponyaran-render.1.gz
[ -f "$page" ] || fail "the man page of ponyaran-render was not installed"
rendered=$(MANWIDTH=100 man -l "$page" 2>&1) || fail "man -l cannot render the page"
grep -q "ponyaran-render" <<<"$rendered" || fail "the rendered page does not name the program"
sed -n '/^SEE ALSO/,$p' <<<"$rendered" | grep -q 'ponyaran(1)' || fail "the renderer's page does not point to ponyaran(1)"

if [ "$with_window" = 1 ]; then
  window_page=$prefix/share/man/man1/ponyaran.1.gz
  [ -f "$window_page" ] || fail "the man page of ponyaran was not installed"
  window_rendered=$(MANWIDTH=100 man -l "$window_page" 2>&1) || fail "man -l cannot render the window's page"
  sed -n '/^SEE ALSO/,$p' <<<"$window_rendered" | grep -q 'ponyaran-render(1)' \
    || fail "the window's page does not point to ponyaran-render(1)"
  # Every item of the window's menus, as the window builds them, has its own
  # entry in the page.
  # (The effect and output items take their captions from the effect and
  # output tables; the scale factors are built from numbers.)
  mapfile -t items < <(grep -oP '(addAction|addMenu|AddItem\(\w+,) ?\(?QStringLiteral\("\K[^"]+' "$src/app/Unit1.cpp")
  ((${#items[@]} >= 9)) || fail "found only ${#items[@]} menu items in app/Unit1.cpp"
  source_text=$(gzip -dc "$window_page")
  for item in "${items[@]}"; do
    # A separator line, and the scale factors, which the Scale entry lists.
    [ "$item" = "-" ] || [ "$item" = "×" ] && continue
    grep -qxF ".B $item" <<<"$source_text" || fail "the window's page has no entry for the menu item $item"
  done
fi

# The long options of --help and of the page must be the same set.
opts_help=$(grep -oE -- '--[a-z][a-z-]+' <<<"$help" | sort -u)
opts_page=$(grep -oE -- '--[a-z][a-z-]+' <<<"$rendered" | sort -u)
if [ "$opts_help" != "$opts_page" ]; then
  diff <(echo "$opts_help") <(echo "$opts_page") >&2 || true
  fail "the man page and --help list different options (< help, > page)"
fi
# Removing an install as the README says: every file the manifest names.
manifest=$build/install_manifest.txt
[ -s "$manifest" ] || fail "cmake --install wrote no install manifest"
xargs -d '\n' rm -f -- <"$manifest"
left=$(find "$prefix" -type f)
[ -z "$left" ] || fail "files left after removing those of the install manifest: $left"
echo "install check passed"
