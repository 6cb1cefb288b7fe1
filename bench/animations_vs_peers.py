#!/usr/bin/python3
"""Our animated GIF and WebP against the tools people use on the same frames.

For each benchmark sprite (a 40 x 40 disc BMP, a 32 x 32 PNG sprite with a
transparent background, the 192 x 192 picture with 4096 particles) it renders
the PNG frames, the GIF and the WebP with ponyaran-render and compares:
- GIF size against `gifsicle -O3` of the same frames (our GIF expanded to
  whole frames with `gifsicle --unoptimize`, then optimised by gifsicle);
- GIF time against ImageMagick `convert` making a GIF of the PNG frames;
- WebP size and time against `img2webp -lossless` of the PNG frames.
Our times are whole runs of the renderer (loading, simulation and writing);
the run writing only the BMP series is shown beside them as the floor.
Times are the best of ROUNDS.

usage: bench/animations_vs_peers.py [BUILD_DIR] [ROUNDS] [EFFECT] [PARAM]
       (default: build 3 burst 2)
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image

from bench_sprites import big, disc, sprite

here = os.path.dirname(os.path.abspath(__file__))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build"))
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
effect = sys.argv[3] if len(sys.argv) > 3 else "burst"
param = sys.argv[4] if len(sys.argv) > 4 else "2"
render = os.path.join(build, "bin", "ponyaran-render")
for tool in ("gifsicle", "convert", "img2webp"):
    if shutil.which(tool) is None:
        sys.exit(f"{tool} is not installed (scripts/install-deps installs it)")
if not os.access(render, os.X_OK):
    sys.exit(f"no {render}: build the ponyaran-render target first")



def best(command, cwd):
    times = []
    for _ in range(rounds):
        t0 = time.perf_counter()
        subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.DEVNULL)
        times.append(time.perf_counter() - t0)
    return min(times)


def size(path):
    return os.path.getsize(path)


work = tempfile.mkdtemp(prefix="animations.", dir=build)
try:
    for name, make in (("disc.bmp", disc), ("sprite.png", sprite), ("big.bmp", big)):
        folder = os.path.join(work, name[:-4])
        os.mkdir(folder)
        make(os.path.join(folder, name))
        base = name[:-4]
        args = [render, name, "-q", "-e", effect, "-p", param]
        floor = best(args + ["-f", "bmp"], folder)
        ours_gif = best(args + ["-f", "gif"], folder)
        ours_webp = best(args + ["-f", "webp"], folder)
        subprocess.run(args + ["-f", "png,gif,webp"], cwd=folder, check=True)
        pngs = sorted(glob.glob(os.path.join(folder, base + "_[0-9A-F][0-9A-F][0-9A-F].png")))
        w, h = Image.open(pngs[0]).size

        gif = os.path.join(folder, base + ".gif")
        subprocess.run(f"gifsicle --unoptimize '{gif}' > whole.gif && gifsicle -O3 whole.gif > o3.gif",
                       shell=True, cwd=folder, check=True)
        convert = best(["convert", "-delay", "10", "-loop", "0", "-dispose", "background"] + pngs + ["im.gif"],
                       folder)
        img2webp = best(["img2webp", "-lossless", "-loop", "0", "-d", "100"] + pngs + ["-o", "peer.webp"], folder)

        print(f"{name}: {w} x {h}, {len(pngs)} frames, {effect} {param}")
        print(f"  render, BMP series only (floor)   {floor * 1000:8.1f} ms")
        print(f"  render -f gif                     {ours_gif * 1000:8.1f} ms   convert (GIF of the PNGs) "
              f"{convert * 1000:8.1f} ms   ratio {ours_gif / convert:5.2f}")
        print(f"  render -f webp                    {ours_webp * 1000:8.1f} ms   img2webp -lossless        "
              f"{img2webp * 1000:8.1f} ms   ratio {ours_webp / img2webp:5.2f}")
        ours, o3 = size(gif), size(os.path.join(folder, "o3.gif"))
        print(f"  GIF  ours {ours:8d} B   gifsicle -O3 {o3:8d} B   ratio {ours / o3:5.3f}   "
              f"(convert {size(os.path.join(folder, 'im.gif'))} B)")
        ours, peer = size(os.path.join(folder, base + ".webp")), size(os.path.join(folder, "peer.webp"))
        print(f"  WebP ours {ours:8d} B   img2webp     {peer:8d} B   ratio {ours / peer:5.3f}")
finally:
    shutil.rmtree(work)
