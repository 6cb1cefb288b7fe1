#!/usr/bin/python3
"""The colours of our GIF against ffmpeg's palettegen on the same frames.

For each benchmark sprite (the 40 x 40 disc, the 32 x 32 PNG sprite and the
192 x 192 picture with 4096 particles of bench/animations_vs_peers.py) and
each of --gif-alpha dither and matte:FFFFFF, it renders the PNG frames and
the GIF with ponyaran-render, makes the frames the GIF should show from the
PNG frames (the 4 x 4 dither of the opacity, or the frame over the matte)
and measures the PSNR over every opaque pixel of the run of
- our GIF as Pillow decodes it;
- ffmpeg's palettegen (stats_mode=full, one palette for the run, 255
  colours and the transparent one) applied with paletteuse=dither=none.
Runs of at most 255 colours are exact in both and print "exact". It also
says whether the matte colour is in our palette exactly.

usage: bench/gif_quality_vs_palettegen.py [BUILD_DIR | RENDER_BINARY] [EFFECT] [PARAM]
       (default: build burst 2)
"""
import glob
import math
import os
import shutil
import subprocess
import sys
import tempfile

from PIL import Image, ImageChops, ImageStat

from bench_sprites import big, disc, sprite

here = os.path.dirname(os.path.abspath(__file__))
target = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build"))
render = target if os.path.isfile(target) else os.path.join(target, "bin", "ponyaran-render")
effect = sys.argv[2] if len(sys.argv) > 2 else "burst"
param = sys.argv[3] if len(sys.argv) > 3 else "2"
if shutil.which("ffmpeg") is None:
    sys.exit("ffmpeg is not installed (scripts/install-deps installs it)")
if not os.access(render, os.X_OK):
    sys.exit(f"no {render}: build the ponyaran-render target first")

BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]
MATTE = (255, 255, 255)



def wanted(frame, mode):
    """The frame as the GIF should show it: RGBA, opacity 0 or 255."""
    rgba = frame.convert("RGBA")
    if mode == "matte":
        return Image.alpha_composite(Image.new("RGBA", rgba.size, MATTE + (255,)), rgba)
    w, h = rgba.size
    threshold = Image.new("L", (w, h))
    threshold.putdata([16 * BAYER[y % 4][x % 4] + 8 for y in range(h) for x in range(w)])
    shown = ImageChops.subtract(rgba.getchannel("A"), threshold).point(lambda v: 255 if v > 0 else 0)
    out = rgba.copy()
    out.putalpha(shown)
    return out


def over_black(im):
    black = Image.new("RGBA", im.size, (0, 0, 0, 255))
    return Image.alpha_composite(black, im.convert("RGBA")).convert("RGB")


def psnr(references, decoded):
    """PSNR over the opaque pixels of the references."""
    squares = 0.0
    samples = 0
    for ref, got in zip(references, decoded, strict=True):
        mask = ref.getchannel("A")
        opaque = mask.histogram()[255]
        if opaque == 0:
            continue
        diff = ImageChops.difference(over_black(ref), over_black(Image.composite(got.convert("RGBA"),
                                                                                  Image.new("RGBA", ref.size),
                                                                                  mask)))
        squares += sum(ImageStat.Stat(diff).sum2)
        samples += 3 * opaque
    return math.inf if squares == 0 else 10 * math.log10(255 ** 2 * samples / squares)


def gif_frames(path, count, delay):
    """Every frame of the GIF at its time, as Pillow composes them."""
    frames = []
    with Image.open(path) as gif:
        for k in range(gif.n_frames):
            gif.seek(k)
            repeat = max(1, round(gif.info.get("duration", delay) / delay))
            frames += [gif.convert("RGBA")] * repeat
    return frames[:count]


def colours_of(frames):
    seen = set()
    for f in frames:
        for count, c in f.getcolors(1 << 24):
            if c[3] == 255:
                seen.add(c[:3])
    return seen


work = tempfile.mkdtemp(prefix="gif-quality.")
try:
    print(f"renderer: {render}")
    for name, make in (("disc.bmp", disc), ("sprite.png", sprite), ("big.bmp", big)):
        for mode in ("dither", "matte"):
            folder = os.path.join(work, f"{name[:-4]}-{mode}")
            os.mkdir(folder)
            make(os.path.join(folder, name))
            base = name[:-4]
            alpha = "dither" if mode == "dither" else "matte:%02X%02X%02X" % MATTE
            subprocess.run([render, name, "-q", "-e", effect, "-p", param, "-f", "png,gif", "--gif-alpha", alpha],
                           cwd=folder, check=True)
            pngs = sorted(glob.glob(os.path.join(folder, base + "_[0-9][0-9][0-9].png")))
            refs = [wanted(Image.open(p), mode) for p in pngs]
            for i, ref in enumerate(refs):
                ref.save(os.path.join(folder, "ref_%03d.png" % i))
            colours = colours_of(refs)
            ours = gif_frames(os.path.join(folder, base + ".gif"), len(refs), 100)
            ours_psnr = psnr(refs, ours)
            subprocess.run(["ffmpeg", "-v", "error", "-i", "ref_%03d.png", "-vf", "palettegen=stats_mode=full",
                            "palette.png"], cwd=folder, check=True)
            subprocess.run(["ffmpeg", "-v", "error", "-i", "ref_%03d.png", "-i", "palette.png", "-lavfi",
                            "paletteuse=dither=none", "peer_%03d.png"], cwd=folder, check=True)
            peer = [Image.open(p) for p in sorted(glob.glob(os.path.join(folder, "peer_*.png")))]
            peer_psnr = psnr(refs, peer)
            with Image.open(os.path.join(folder, base + ".gif")) as gif:
                palette = gif.getpalette()
            entries = {tuple(palette[i:i + 3]) for i in range(0, len(palette), 3)}
            matte_note = ("" if mode != "matte" else
                          "   matte in palette: " + ("yes" if MATTE in entries else "NO"))
            fmt = lambda v: "exact" if v == math.inf else f"{v:6.2f} dB"
            print(f"{name:10s} {mode:6s} {len(refs):3d} frames {len(colours):6d} colours   "
                  f"ours {fmt(ours_psnr)}   palettegen {fmt(peer_psnr)}{matte_note}")
finally:
    shutil.rmtree(work)
