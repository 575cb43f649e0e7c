"""The Python module's speed, as ratios measured in one run.

    python3 bench/python_bench.py BUILD_FOLDER

- evaluate of 1,000,000 (u, v) pairs on a 50 x 50 bicubic, against the C++ evaluation of the
  same pairs (velorin-python-floor, on one thread and on as many threads as the module uses)
  and against SciPy's FITPACK evaluation of the same spline (z only: FITPACK evaluates one
  coordinate, the module three);
- grid(1000, 1000) against the C++ lattice evaluation it calls;
- the memory a Surface built from a (1000, 1000, 3) array adds, in copies of the points.
"""

import json
import os
import resource
import subprocess
import sys
import tempfile
import time

import numpy as np

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bench")
sys.path.insert(0, os.path.join(build, "python"))
import velorin  # noqa: E402


def fastest(work, runs=5):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        work()
        best = min(best, time.perf_counter() - start)
    return best


def bumpy(n):
    """The benchmarks' bicubic of n x n control points (bench/bench_surfaces.h)."""
    i = np.arange(n)[:, None]
    j = np.arange(n)[None, :]
    points = np.empty((n, n, 3))
    points[..., 0] = i
    points[..., 1] = j
    points[..., 2] = np.sin(0.7 * i + 0.3) * np.cos(1.3 * j - 0.2)
    return velorin.Surface(points, orders=(4, 4))


pairs = 1_000_000
k = np.arange(pairs, dtype=float)
u = np.modf(k * 0.6180339887498949)[0]
v = np.modf(k * 1.4142135623730951)[0]
threads = os.cpu_count() or 1

surface = bumpy(50)
folder = tempfile.mkdtemp()
path = os.path.join(folder, "bumpy50.dat")
surface.write(path)
floor = json.loads(
    subprocess.run(
        [os.path.join(build, "bench", "velorin-python-floor"), path, str(pairs), str(threads), "1000"],
        capture_output=True,
        text=True,
        check=True,
    ).stdout
)

module_eval = fastest(lambda: surface.evaluate(u, v))
print(f"evaluate, {pairs} pairs, 50 x 50 bicubic, {threads} threads: {module_eval * 1e3:.1f} ms")
print(f"  C++ on {threads} threads: {floor['eval_threads'] * 1e3:.1f} ms"
      f"  ratio {module_eval / floor['eval_threads']:.2f}x (target at most 1.5x)")
print(f"  C++ on 1 thread: {floor['eval_one_thread'] * 1e3:.1f} ms"
      f"  ratio {module_eval / floor['eval_one_thread']:.2f}x")

try:
    from scipy.interpolate import BivariateSpline

    points = surface.points
    tck = (surface.knots_u, surface.knots_v, points[..., 2].ravel(), 3, 3)
    spline = BivariateSpline._from_tck(tck)
    z = spline(u, v, grid=False)
    # The same spline: FITPACK's z equals the module's third coordinate.
    assert np.allclose(z[:1000], surface.evaluate(u[:1000], v[:1000])[:, 2], atol=1e-12)
    scipy_eval = fastest(lambda: spline(u, v, grid=False))
    print(f"  SciPy FITPACK, z only (one coordinate against the module's three): "
          f"{scipy_eval * 1e3:.1f} ms, the module {scipy_eval / module_eval:.1f}x faster "
          f"(target at least 5x)")
except ImportError:
    print("  SciPy is not installed: no FITPACK figure")

lattice = fastest(lambda: surface.grid(1000, 1000))
print(f"grid(1000, 1000) of the 50 x 50 bicubic: {lattice * 1e3:.1f} ms, C++ lattice "
      f"{floor['lattice_time'] * 1e3:.1f} ms, ratio {lattice / floor['lattice_time']:.2f}x "
      f"(target at most 1.2x)")

# Heap in use (glibc's count), before and after: the Surface's share is its control grid.
import ctypes  # noqa: E402


class MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in
                "arena ordblks smblks hblks hblkhd usmblks fsmblks uordblks fordblks keepcost".split()]


libc = ctypes.CDLL("libc.so.6")
libc.mallinfo2.restype = MallInfo2


def heap():
    m = libc.mallinfo2()
    return m.uordblks + m.hblkhd


big = np.random.default_rng(1).random((1000, 1000, 3))
before = heap()
peak_before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
built = velorin.Surface(big, orders=(4, 4))
added = heap() - before
peak_added = (resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - peak_before) * 1024
print(f"Surface from a (1000, 1000, 3) array of {big.nbytes / 2**20:.0f} MiB: heap "
      f"+{added / 2**20:.1f} MiB, peak +{peak_added / 2**20:.1f} MiB; one control grid of "
      f"that size costs {floor['grid_heap_bytes'] / 2**20:.1f} MiB, so "
      f"{peak_added / floor['grid_heap_bytes']:.2f} copies (target at most 1)")
