#!/usr/bin/env bash
# The GIF and the sprite sheet of a 192 x 192, 4096-particle run, made by
# ponyaran-render in the run itself, against making them with ImageMagick
# from the run's BMP frames, as users do today:
#   convert -delay 10 -loop 0 face_*.bmp face.gif
#   montage face_*.bmp -tile 16x -geometry +0+0 -background none face_sheet.png
# Prints the times (best of ROUNDS) and the file sizes.
#
# usage: bench/gif_sheet_vs_imagemagick.sh [BUILD_DIR] [ROUNDS] [EFFECT]   (default: build 3 weather-right)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
rounds=${2:-3}
effect=${3:-weather-right}
render=$build/bin/ponyaran-render
[ -x "$render" ] || { echo "no $render: build the ponyaran-render target first" >&2; exit 1; }
command -v convert >/dev/null && command -v montage >/dev/null || { echo "ImageMagick is not installed" >&2; exit 1; }

work=$(mktemp -d "$build/gif-sheet.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$here/make_sprite.py" "$work/face.bmp" 192 192 4096

best() {  # best wall time in seconds of running "$@" ROUNDS times
  local best=""
  for _ in $(seq "$rounds"); do
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null
    t1=$(date +%s.%N)
    best=$(python3 -c "b='$best'; t=$t1-$t0; print(t if not b or t < float(b) else b)")
  done
  echo "$best"
}

cd "$work"
bmp_only=$(best "$render" face.bmp -q -e "$effect" -f bmp)
with_outputs=$(best "$render" face.bmp -q -e "$effect" -f bmp,gif,sheet)
frames=$(ls face_*.bmp | wc -l)
mkdir ours && mv face.gif face_sheet.png face_sheet.json ours/
im_gif=$(best convert -delay 10 -loop 0 face_*.bmp im.gif)
im_sheet=$(best montage face_*.bmp -tile 16x -geometry +0+0 -background none im_sheet.png)

size() { stat -c %s "$1"; }
python3 - "$frames" "$bmp_only" "$with_outputs" "$im_gif" "$im_sheet" \
  "$(size ours/face.gif)" "$(size im.gif)" "$(size ours/face_sheet.png)" "$(size im_sheet.png)" <<'PY'
import sys
frames, bmp, both, im_gif, im_sheet = int(sys.argv[1]), *map(float, sys.argv[2:6])
our_gif, im_gif_size, our_sheet, im_sheet_size = map(int, sys.argv[6:10])
extra = both - bmp
print(f"{frames} frames of 192 x 192")
print(f"ponyaran-render, BMP series only:           {bmp * 1000:8.1f} ms")
print(f"ponyaran-render, BMP series + GIF + sheet:  {both * 1000:8.1f} ms  (GIF and sheet add {extra * 1000:.1f} ms)")
print(f"ImageMagick convert (GIF) from the BMPs:    {im_gif * 1000:8.1f} ms")
print(f"ImageMagick montage (sheet) from the BMPs:  {im_sheet * 1000:8.1f} ms")
print(f"GIF size:   ours {our_gif:9d} bytes, ImageMagick {im_gif_size:9d} bytes")
print(f"sheet size: ours {our_sheet:9d} bytes, ImageMagick {im_sheet_size:9d} bytes")
PY
