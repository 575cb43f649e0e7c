"""Fits a surface to a point file, says how far it lies from the points, and writes it as STEP.

    python3 fit_and_check.py POINTS OUT.step [NU NV]

POINTS is a grid of points (.xyz, .csv, .txt or .pts: one point a line, a blank line after each
row). Without NU NV the surface interpolates every point; with them it is the least-squares
surface of NU x NV control points.
"""

import sys

import numpy as np

import velorin


def main(argv):
    if len(argv) not in (3, 5):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    points = velorin.read_points(argv[1])
    control_points = (int(argv[3]), int(argv[4])) if len(argv) == 5 else None
    surface, summary = velorin.fit(points, control_points=control_points)
    print(f"{summary['method']}: orders {surface.orders}, "
          f"{summary['pointsU']} x {summary['pointsV']} control points")
    print(f"distance of the points from the surface: max {summary['maxDeviation']:.3g}, "
          f"RMS {summary['rmsDeviation']:.3g}")
    # The same check by hand: every point's distance to the surface at the nearest lattice sample.
    lattice = surface.grid(101, 101).reshape(-1, 3)
    nearest = np.min(np.linalg.norm(points.reshape(-1, 1, 3)[:200] - lattice[None], axis=-1), axis=1)
    print(f"first points to the nearest of 101 x 101 samples: max {nearest.max():.3g}")
    surface.write(argv[2])
    print(f"wrote {argv[2]}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
