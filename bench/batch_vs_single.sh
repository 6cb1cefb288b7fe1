#!/usr/bin/env bash
# Sprites per second: many small sprites (32 x 32 to 64 x 64) rendered by one
# ponyaran-render call (-j JOBS) against one call per sprite run by
# `xargs -P JOBS`, the way a script would do it without batch rendering.
# Both write the same files (checked); best of ROUNDS rounds each. The work
# folder is made inside the build folder.
#
# usage: bench/batch_vs_single.sh [BUILD_DIR] [SPRITES] [JOBS] [ROUNDS]   (default: build 200 2 3)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
sprites=${2:-200}
jobs=${3:-2}
rounds=${4:-3}
render=$build/bin/ponyaran-render
[ -x "$render" ] || { echo "no $render: build the ponyaran-render target first" >&2; exit 1; }

work=$(mktemp -d "$build/batch-vs-single.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sprites"
for i in $(seq 1 "$sprites"); do
  side=$((32 + (i * 7) % 33))
  count=$((side * side / 3 + i % 50))
  python3 "$here/make_sprite.py" "$work/sprites/s$i.bmp" "$side" "$side" "$count"
done

python3 - "$render" "$work" "$jobs" "$rounds" <<'PY'
import filecmp, glob, os, shutil, subprocess, sys, time

render, work, jobs, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
pictures = sorted(glob.glob(os.path.join(work, "sprites", "*.bmp")))
options = ["-q", "-e", "burst", "-p", "2"]

def fresh(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.mkdir(folder)
    return folder + "/"

def batch():
    out = fresh(os.path.join(work, "batch"))
    t = time.perf_counter()
    subprocess.run([render, "-j", jobs, "-o", out, *options, *pictures], check=True)
    return time.perf_counter() - t

def single():
    out = fresh(os.path.join(work, "single"))
    t = time.perf_counter()
    subprocess.run(["xargs", "-P", jobs, "-I{}", render, "{}", "-o", out, *options],
                   input="\n".join(pictures).encode(), check=True)
    return time.perf_counter() - t

t_batch = min(batch() for _ in range(rounds))
t_single = min(single() for _ in range(rounds))
a, b = os.path.join(work, "batch"), os.path.join(work, "single")
names = sorted(os.listdir(b))
assert sorted(os.listdir(a)) == names, "the two ways wrote different files"
_, mismatch, errors = filecmp.cmpfiles(a, b, names, shallow=False)
assert not mismatch and not errors, f"different bytes: {mismatch[:5]} {errors[:5]}"
n = len(pictures)
print(f"{n} sprites, {len(names)} files, {jobs} at a time; best of {rounds} rounds")
print(f"one call (-j {jobs}):       {t_batch:7.2f} s  {n / t_batch:7.1f} sprites/s")
print(f"xargs -P {jobs}, one call each: {t_single:7.2f} s  {n / t_single:7.1f} sprites/s")
print(f"throughput ratio: {t_single / t_batch:.2f}")
PY
