#!/usr/bin/env bash
# Times a complete ponyaran-render of a 192 x 192 picture with 4096 foreground
# pixels, each effect, writing all its frames, beside the I/O floor: writing
# the same number of files of the same size by copying one frame, once as a
# plain copy and once durably as the renderer writes (temporary file, fsync,
# rename). Best of several rounds each. The work folder is made inside the
# build folder, so it lies on the file system frames are normally written to.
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
python3 "$here/make_sprite.py" "$work/face.bmp" 192 192 4096

python3 - "$render" "$work" "$rounds" <<'PY'
import glob, os, resource, shutil, subprocess, sys, time

render, work, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
picture = os.path.join(work, "face.bmp")

def best(fn):
    times = []
    for _ in range(rounds):
        times.append(fn())
    return min(times)

def clear(folder, pattern):
    for f in glob.glob(os.path.join(folder, pattern)):
        os.remove(f)

cpu = {}

def run_render(effect):
    clear(work, "face_*.bmp")
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t = time.perf_counter()
    subprocess.run([render, picture, "-q", "-e", effect], check=True)
    elapsed = time.perf_counter() - t
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    used = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    cpu[effect] = min(cpu.get(effect, used), used)
    return elapsed

def copy_plain(source, names, folder):
    clear(folder, "*")
    t = time.perf_counter()
    for n in names:
        shutil.copyfile(source, os.path.join(folder, n))
    return time.perf_counter() - t

def copy_durable(source, names, folder):
    clear(folder, "*")
    t = time.perf_counter()
    for n in names:
        with open(source, "rb") as f:
            data = f.read()
        temp = os.path.join(folder, ".tmp")
        fd = os.open(temp, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o666)
        os.write(fd, data)
        os.fsync(fd)
        os.close(fd)
        os.rename(temp, os.path.join(folder, n))
    return time.perf_counter() - t

copies = os.path.join(work, "copies")
os.mkdir(copies)
print(f"192x192 picture, 4096 foreground pixels; best of {rounds} rounds")
print("render: wall time of the whole program (start, load, run, write), and its CPU time;")
print("copy: the same files copied from one frame, plain and durable (temp file, fsync, rename)")
print(f"{'effect':14} {'frames':>6} {'bytes':>7} {'render ms':>10} {'cpu ms':>7} {'copy ms':>8} {'ratio':>6} {'durable copy ms':>16} {'ratio':>6}")
for effect in ["weather-right", "weather-left", "antlion", "burst"]:
    t_render = best(lambda: run_render(effect))
    frames = sorted(glob.glob(os.path.join(work, "face_*.bmp")))
    size = os.path.getsize(frames[0])
    names = [os.path.basename(f) for f in frames]
    t_copy = best(lambda: copy_plain(frames[0], names, copies))
    t_durable = best(lambda: copy_durable(frames[0], names, copies))
    print(f"{effect:14} {len(frames):6} {size:7} {t_render * 1e3:10.1f} {cpu[effect] * 1e3:7.1f} {t_copy * 1e3:8.1f} "
          f"{t_render / t_copy:6.1f} {t_durable * 1e3:16.1f} {t_render / t_durable:6.2f}")
PY
