#!/usr/bin/python3
"""Enlarged PNG frames: ponyaran-render --scale N against ffmpeg making the
same enlarged frames from our x1 frames (-vf scale=iw*N:ih*N:flags=neighbor
-pix_fmt rgba), in one run. ffmpeg reads an image sequence in the pixel
format of its first file, so a series that starts opaque and palettised would
lose its later opacities: it is given the x1 frames saved as RGBA (untimed). For each sprite of bench/bench_sprites.py (and the spread picture
of make_sprite.py, whose frames change all over) it prints the processor time
(user + system) and the total bytes of both, and their ratios. ffmpeg's time
counts its decoding of the x1 frames; ours counts the whole render. Every
frame of both must decode (Pillow) to the same pixels, or the script stops;
ffmpeg may be off by two in a value (its colour conversion rounds the
colours of partly transparent palette entries).
With a second renderer (an older build) it prints that one's time and bytes
too, and checks its frames decode to the same pixels.

usage: bench/png_scale_vs_ffmpeg.py [BUILD_DIR | RENDER] [OLDER_RENDER|none] [SCALE] [EFFECT]
       (default: build, none, 8, weather-right)
"""
import glob
import os
import resource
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
scale = int(sys.argv[3]) if len(sys.argv) > 3 else 8
effect = sys.argv[4] if len(sys.argv) > 4 else "weather-right"
if shutil.which("ffmpeg") is None:
    sys.exit("ffmpeg is not installed")
for r in (render, older):
    if r is not None and not os.access(r, os.X_OK):
        sys.exit(f"no {r}: build the ponyaran-render target first")


def spread(path):
    subprocess.run([sys.executable, os.path.join(here, "make_sprite.py"), path, "192", "192", "4096", "--spread"],
                   check=True)


def cpu(argv, cwd):
    """Processor time (user + system) of one run of a program."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(argv, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def frames(folder, base):
    return sorted(glob.glob(os.path.join(folder, base + "_[0-9][0-9][0-9].png")))


def pixels(path):
    with Image.open(path) as im:
        return im.convert("RGBA").tobytes()


def ours(binary, folder, name, base, times):
    os.makedirs(folder)
    shutil.copy(os.path.join(work, name), folder)
    return cpu([binary, name, "-q", "-e", effect, "-f", "png"] + (["--scale", str(times)] if times > 1 else []),
               folder), frames(folder, base)


def total(paths):
    return sum(os.path.getsize(p) for p in paths)


work = tempfile.mkdtemp(prefix="png-scale.")
try:
    print(f"x{scale} PNG frames, effect {effect}: processor time (user + system) and total bytes")
    print(f"{'picture':10} {'frames':>6} {'ours s':>7} {'ffmpeg s':>8} {'cpu ratio':>9} "
          f"{'ours B':>9} {'ffmpeg B':>9} {'B ratio':>7}" + (f" {'older s':>7} {'older B':>9}" if older else ""))
    for name, make in (("disc.bmp", disc), ("sprite.png", sprite), ("big.bmp", big), ("spread.bmp", spread)):
        base = name[:-4]
        make(os.path.join(work, name))
        _, plain = ours(render, os.path.join(work, base, "x1"), name, base, 1)
        t_ours, enlarged = ours(render, os.path.join(work, base, "ours"), name, base, scale)
        ff = os.path.join(work, base, "ffmpeg")
        os.makedirs(ff)
        rgba = os.path.join(work, base, "x1rgba")
        os.makedirs(rgba)
        for p in plain:
            with Image.open(p) as im:
                im.convert("RGBA").save(os.path.join(rgba, os.path.basename(p)))
        t_ff = cpu(["ffmpeg", "-loglevel", "error", "-i", os.path.join(rgba, base + "_%03d.png"),
                    "-vf", f"scale=iw*{scale}:ih*{scale}:flags=neighbor", "-pix_fmt", "rgba",
                    os.path.join(ff, base + "_%03d.png")], ff)
        made = frames(ff, base)
        if len(made) != len(enlarged) or len(plain) != len(enlarged):
            sys.exit(f"{name}: {len(enlarged)} frames of ours, {len(made)} of ffmpeg's, {len(plain)} at x1")
        for a, b in zip(enlarged, made):
            if max(abs(x - y) for x, y in zip(pixels(a), pixels(b))) > 2:
                sys.exit(f"{a}: ffmpeg's enlarged frame decodes to other pixels than ours "
                         f"({max(abs(x - y) for x, y in zip(pixels(a), pixels(b)))} apart in a value)")
        line = (f"{name:10} {len(enlarged):6d} {t_ours:7.2f} {t_ff:8.2f} {t_ours / t_ff:9.2f} "
                f"{total(enlarged):9d} {total(made):9d} {total(enlarged) / total(made):7.3f}")
        if older is not None:
            t_old, old = ours(older, os.path.join(work, base, "older"), name, base, scale)
            for a, b in zip(enlarged, old, strict=True):
                if pixels(a) != pixels(b):
                    sys.exit(f"{a}: the older renderer's frame decodes to other pixels")
            line += f" {t_old:7.2f} {total(old):9d}"
        print(line, flush=True)
finally:
    shutil.rmtree(work)
