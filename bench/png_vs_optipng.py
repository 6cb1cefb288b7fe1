#!/usr/bin/python3
"""The size of our PNG frames and sprite sheet against `optipng -o2` of the
same files.

For each benchmark sprite (the 40 x 40 disc, the 32 x 32 PNG sprite and the
192 x 192 picture with 4096 particles of bench/bench_sprites.py) it
renders the PNG frames and the sheet with ponyaran-render, copies them,
runs `optipng -o2` over the copies and prints the total bytes of each and
their ratio. Every optimised file must decode (Pillow) to the pixels of
ours, or the script stops. With a second renderer (an older build) it also
prints that one's sizes and checks that both decode to the same pixels.

usage: bench/png_vs_optipng.py [BUILD_DIR | RENDER] [OLDER_RENDER] [EFFECT] [PARAM]
       (default: build, none, burst 2)
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image

from bench_sprites import big, disc, sprite

here = os.path.dirname(os.path.abspath(__file__))


def renderer(path):
    path = os.path.abspath(path)
    return path if os.path.isfile(path) else os.path.join(path, "bin", "ponyaran-render")


render = renderer(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build"))
older = renderer(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[2] != "none" else None
effect = sys.argv[3] if len(sys.argv) > 3 else "burst"
param = sys.argv[4] if len(sys.argv) > 4 else "2"
if shutil.which("optipng") is None:
    sys.exit("optipng is not installed (scripts/install-deps installs it)")
for r in (render, older):
    if r is not None and not os.access(r, os.X_OK):
        sys.exit(f"no {r}: build the ponyaran-render target first")



def pixels(path):
    with Image.open(path) as im:
        return im.convert("RGBA").tobytes()


def outputs(binary, folder, picture, base):
    subprocess.run([binary, picture, "-q", "-e", effect, "-p", param, "-f", "png,sheet"], cwd=folder, check=True)
    frames = sorted(glob.glob(os.path.join(folder, base + "_[0-9][0-9][0-9].png")))
    return frames, os.path.join(folder, base + "_sheet.png")


def total(paths):
    return sum(os.path.getsize(p) for p in paths)


work = tempfile.mkdtemp(prefix="png-sizes.")
try:
    for name, make in (("disc.bmp", disc), ("sprite.png", sprite), ("big.bmp", big)):
        base = name[:-4]
        folder = os.path.join(work, base)
        os.makedirs(os.path.join(folder, "opt"))
        make(os.path.join(folder, name))
        frames, sheet = outputs(render, folder, name, base)
        copies = []
        for p in frames + [sheet]:
            copy = os.path.join(folder, "opt", os.path.basename(p))
            shutil.copy(p, copy)
            copies.append(copy)
        subprocess.run(["optipng", "-quiet", "-o2"] + copies, check=True)
        for ours, opt in zip(frames + [sheet], copies):
            if pixels(ours) != pixels(opt):
                sys.exit(f"{opt}: optipng's file decodes to other pixels than ours")
        line = (f"{name:10s} {len(frames):3d} frames  frames: ours {total(frames):8d} B  optipng -o2 "
                f"{total(copies[:-1]):8d} B  ratio {total(frames) / total(copies[:-1]):5.3f}   "
                f"sheet: ours {os.path.getsize(sheet):7d} B  optipng -o2 {os.path.getsize(copies[-1]):7d} B  "
                f"ratio {os.path.getsize(sheet) / os.path.getsize(copies[-1]):5.3f}")
        if older is not None:
            old = os.path.join(folder, "older")
            os.mkdir(old)
            shutil.copy(os.path.join(folder, name), old)
            old_frames, old_sheet = outputs(older, old, name, base)
            for a, b in zip(frames, old_frames, strict=True):
                if pixels(a) != pixels(b):
                    sys.exit(f"{a}: the older renderer's frame decodes to other pixels")
            line += f"\n{'':10s} older renderer: frames {total(old_frames):8d} B, sheet {os.path.getsize(old_sheet):7d} B"
        print(line)
finally:
    shutil.rmtree(work)
