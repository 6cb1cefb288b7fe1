#!/usr/bin/env bash
# Times complete ponyaran-render runs of a 192 x 192 picture with 4096
# foreground pixels, each effect, writing all its frames, beside the I/O
# floor: a small C program (write_floor.c) that writes the same number of
# files of the same size as a careful writer does without syncing (temporary
# file, write, close, rename). Three pictures: a 24-bit one; a palettised
# (8-bit) one; and the 8-bit one's 24-bit twin, the same colours in another
# format, so that the palette's own cost shows as the ratio of their
# processor times. Then a batch: sprites rendered one after another, per
# second, and one render with --sync. The render and the floor take turns,
# round by round; the least times are printed, and the ratio of the median
# processor times beside that of the least. The work folder is made inside
# the build folder, so it lies on the file system frames are normally
# written to.
#
# Where the 24-bit weather-right render's time goes (perf record over 300
# runs, perf stat, strace; about 5.7 ms of processor time against the
# floor's 3.5 ms, on a virtual machine):
# - Start-up: --version takes about 0.9 ms against 0.5 ms for /bin/true. The
#   image libraries (libpng, zlib, libwebp, libwebpmux) are opened only when
#   a run reads or writes PNG or WebP, and the renderer does not load the
#   maths library: a C program that loads those five libraries costs
#   0.35-0.45 ms more than one that loads none. What is left: the dynamic
#   loader's relocations and its processor probe (about 0.12 ms), the
#   options parser (about 0.1 ms), page faults of the larger binary.
# - Page faults: a first write to a fresh page costs about 3 us here. A
#   single picture's buffers sit on one huge page, whose zeroing costs about
#   0.11 ms.
# - The work, about 1.5 ms: the steps, each drawing its particles as it
#   makes them, about 0.95 ms (most of it the moving particles' rules: in
#   bench_effects, which writes no file, the steps of a run cost about two
#   thirds of that); the frame's background and its BMP bytes about 0.35 ms
#   (only the rows that held particles in the last frame are filled again,
#   and only the rows that hold particles now are packed; the frame's buffer
#   is kept through the series); the emitter, loading and analysing the
#   picture about 0.2 ms. The tens of steps at the start of a weathering run
#   in which every particle waits are made in one pass, and the slots freed
#   at either end of the pool are no longer visited.
# - Writing: a new frame costs 4 calls (open O_TMPFILE, write, linkat,
#   close), a little less for the kernel than the floor's 4 (open, write,
#   close, rename); a name is looked at (lstat) before the file is made
#   only after a name that was taken (about 2 us a frame).
# Tried and not kept: finding "any particle alive or ready" while stepping
# (also in the pass that draws: the step got slower by what the scans
# saved), keeping the random stream's indices in registers through a pass,
# a byte type for the random table that aliases nothing, prefetching slots
# ahead, scanning from both ends, starting the search for a ready particle
# where the last was found, link-time optimisation and -march=x86-64-v3
# (each under 2 %, within the noise).
#
# usage: bench/render_vs_copy.sh [BUILD_DIR] [ROUNDS]   (default: build 5)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
rounds=${2:-5}
render=$build/bin/ponyaran-render
[ -x "$render" ] || { echo "no $render: build the ponyaran-render target first" >&2; exit 1; }

work=$(mktemp -d "$build/render-vs-copy.XXXXXX")
trap 'rm -rf "$work"' EXIT
cc -O2 -o "$work/write_floor" "$here/write_floor.c"
python3 "$here/make_sprite.py" "$work/rgb24.bmp" 192 192 4096
python3 "$here/make_sprite.py" "$work/pal8.bmp" 192 192 4096 --bits 8
python3 "$here/make_sprite.py" "$work/twin24.bmp" 192 192 4096 --twin
python3 "$here/make_sprite.py" "$work/small.bmp" 32 32 256

python3 - "$render" "$work" "$rounds" <<'PY'
import glob, os, resource, statistics, subprocess, sys, time

render, work, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
floor = os.path.join(work, "write_floor")

def clear(pattern):
    for f in glob.glob(os.path.join(work, pattern)):
        os.remove(f)

def timed(argv):
    """Wall and processor (user + system) time of one run of a program."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t = time.perf_counter()
    subprocess.run(argv, check=True)
    wall = time.perf_counter() - t
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)

def best(make_argv, before=lambda: None):
    walls, cpus = [], []
    for _ in range(rounds):
        before()
        wall, cpu = timed(make_argv())
        walls.append(wall)
        cpus.append(cpu)
    return min(walls), min(cpus)

copies = os.path.join(work, "copies")
os.mkdir(copies)
print(f"192x192 pictures, 4096 foreground pixels; best of {rounds} rounds")
print("render: wall and CPU time of the whole program (start, load, run, write);")
print("floor: the same number of files of the frames' size written by write_floor.c (temp file, rename, no sync)")
print("ratio: render against floor, wall time and CPU time (on a busy machine the CPU ratio is the steadier),")
print("of the least times, and of the median CPU times; the two take turns round by round")
print(f"{'picture':7} {'effect':14} {'frames':>6} {'bytes':>6} {'render ms':>9} {'cpu ms':>7} {'floor ms':>8} {'cpu ms':>7} "
      f"{'ratio':>6} {'cpu ratio':>9} {'median':>7}")
cpu = {}
cpu_ratios = {}
median_ratios = {}
for picture in ["rgb24", "pal8", "twin24"]:
    source = os.path.join(work, picture + ".bmp")
    for effect in ["weather-right", "weather-left", "antlion", "burst"]:
        render_argv = [render, source, "-q", "-e", effect]
        clear(picture + "_*.bmp")
        subprocess.run(render_argv, check=True)
        frames = sorted(glob.glob(os.path.join(work, picture + "_*.bmp")))
        size = os.path.getsize(frames[0])
        names = [os.path.basename(f) for f in frames]
        floor_argv = [floor, frames[0], copies] + names
        # The render and the floor take turns, round by round, so that both
        # meet the machine as it is at that moment.
        ours, theirs = [], []
        for _ in range(rounds):
            clear(picture + "_*.bmp")
            ours.append(timed(render_argv))
            for f in glob.glob(copies + "/*"):
                os.remove(f)
            theirs.append(timed(floor_argv))
        wall, used = min(w for w, _ in ours), min(c for _, c in ours)
        t_floor, floor_cpu = min(w for w, _ in theirs), min(c for _, c in theirs)
        median = statistics.median(c for _, c in ours) / max(statistics.median(c for _, c in theirs), 1e-4)
        cpu[(picture, effect)] = used
        cpu_ratios.setdefault(picture, []).append(used / max(floor_cpu, 1e-4))
        median_ratios.setdefault(picture, []).append(median)
        print(f"{picture:7} {effect:14} {len(frames):6} {size:6} {wall * 1e3:9.1f} {used * 1e3:7.1f} "
              f"{t_floor * 1e3:8.1f} {floor_cpu * 1e3:7.1f} {wall / t_floor:6.2f} {used / max(floor_cpu, 1e-4):9.2f} "
              f"{median:7.2f}")

print()
print("CPU ratio against the floor by bit depth (mean over the effects, lowest .. highest), of the least")
print("processor times and of the medians:")
for picture, depth in [("rgb24", "24-bit"), ("pal8", "8-bit palette"), ("twin24", "24-bit twin")]:
    r = cpu_ratios[picture]
    m = median_ratios[picture]
    print(f"  {depth:14} {sum(r) / len(r):5.2f}  ({min(r):.2f} .. {max(r):.2f})   median {sum(m) / len(m):5.2f}"
          f"  ({min(m):.2f} .. {max(m):.2f})")

print()
print("palettised against its 24-bit twin, CPU time:")
for effect in ["weather-right", "weather-left", "antlion", "burst"]:
    print(f"  {effect:14} {cpu[('pal8', effect)] / cpu[('twin24', effect)]:5.2f} x")

# Batch: many small sprites one after another, as a script would render them.
small = os.path.join(work, "small.bmp")
count = 40
def batch():
    t = time.perf_counter()
    for i in range(count):
        subprocess.run([render, small, "-q", "-o", os.path.join(work, f"b{i % 4}")], check=True)
    return time.perf_counter() - t
t_batch = min(batch() for _ in range(max(1, rounds // 2)))
print()
print(f"batch: {count} renders of a 32x32 sprite with 256 foreground pixels: {count / t_batch:.0f} sprites per second")

# --sync: the same 24-bit render made durable before it exits.
probe = subprocess.run([render, "--help"], capture_output=True, text=True).stdout
if "--sync" in probe:
    source = os.path.join(work, "rgb24.bmp")
    plain, _ = best(lambda: [render, source, "-q"], lambda: clear("rgb24_*.bmp"))
    synced, _ = best(lambda: [render, source, "-q", "--sync"], lambda: clear("rgb24_*.bmp"))
    print(f"--sync: weather-right 24-bit {synced * 1e3:.1f} ms against {plain * 1e3:.1f} ms without")
PY
