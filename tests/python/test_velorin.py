"""The velorin module against velorin-tool on the same files, its shapes and its errors."""

import json
import math
import os
import subprocess
import sys
import tempfile

import numpy as np
import pytest

import velorin

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLES = os.path.join(HERE, "..", "..", "examples")
TOOL = os.environ.get("VELORIN_TOOL", "velorin-tool")

EXAMPLE_FILES = sorted(f for f in os.listdir(EXAMPLES) if f.endswith(".dat"))


def example(name):
    return os.path.join(EXAMPLES, name)


def tool(*args):
    """Runs velorin-tool; its exit code, standard output and standard error."""
    r = subprocess.run([TOOL, *args], capture_output=True, text=True)
    return r.returncode, r.stdout, r.stderr


def tool_json(*args):
    code, out, err = tool(*args)
    assert code == 0, err
    return json.loads(out)


def close(a, b, rel=1e-15):
    a = np.asarray(a, dtype=float)
    b = np.asarray(b, dtype=float)
    scale = max(1.0, float(np.max(np.abs(b)))) if b.size else 1.0
    return np.allclose(a, b, rtol=0.0, atol=rel * scale)


def params(surface):
    (u0, u1), (v0, v1) = surface.domain
    # Interior points, a knot-free corner and the closing edges.
    return [
        (u0 + 0.37 * (u1 - u0), v0 + 0.61 * (v1 - v0)),
        (u0, v0),
        (u1, v1),
        (u0 + 0.5 * (u1 - u0), v1),
    ]


@pytest.mark.parametrize("name", EXAMPLE_FILES)
def test_evaluation_matches_the_tool(name):
    s = velorin.Surface.read(example(name))
    for u, v in params(s):
        expected = tool_json("eval", example(name), repr(u), repr(v))
        assert close(s.evaluate(u, v), expected["point"])
        d = s.derivatives(u, v)
        for key in ("Su", "Sv", "Suu", "Svv", "Suv"):
            assert close(d[key], expected[key]), key
        n = s.normal(u, v)
        c = s.curvature(u, v)
        if expected["normal"] is None:
            assert np.isnan(n).all() and np.isnan(c["k1"])
            continue
        assert close(n, expected["normal"])
        for key in ("k1", "k2", "K", "H"):
            if expected[key] is None:
                assert np.isnan(c[key])
            else:
                assert close(c[key], expected[key]), key
        for key in ("d1", "d2"):
            if expected[key] is not None:
                assert close(c[key], expected[key]), key


SHAPE_COMMANDS = [
    # (tool arguments after FILE, the module's call)
    (["insert-knot", "U", "0.3"], lambda s: s.insert_knot("u", 0.3)),
    (["elevate", "V", "2"], lambda s: s.elevate("v", 2)),
    (["refine", "U", "3"], lambda s: s.refine("U", 3)),
    (["reverse", "V"], lambda s: s.reverse("v")),
    (["swap"], lambda s: s.swap()),
    (["set-point", "1", "2", "0.5", "-1", "7"], lambda s: s.with_point(1, 2, (0.5, -1, 7))),
    (["set-weight", "2", "1", "3"], lambda s: s.with_weight(2, 1, 3.0)),
]


@pytest.mark.parametrize("command,call", SHAPE_COMMANDS, ids=[c[0][0] for c in SHAPE_COMMANDS])
@pytest.mark.parametrize("name", ["wave.dat", "sphere_octant.dat"])
def test_operations_write_what_the_tool_writes(name, command, call, tmp_path):
    code, out, err = tool(command[0], example(name), *command[1:])
    assert code == 0, err
    path = tmp_path / "out.dat"
    call(velorin.Surface.read(example(name))).write(str(path))
    assert path.read_text() == out


MOVES = [
    (["move-points", "FILE", "2", "3", "0.5", "-1", "2"], lambda s: s.move_points(2, 3, (0.5, -1, 2))),
    (["move-points", "FILE", "1:3", "all", "1", "2", "3", "--along", "z"],
     lambda s: s.move_points(slice(1, 4), None, (1, 2, 3), along="z")),
    (["move-points", "FILE", "3", "3", "0", "0", "1", "--falloff", "3", "--shape", "linear"],
     lambda s: s.move_points(3, 3, (0, 0, 1), falloff=3, shape="linear")),
    (["move-points", "FILE", "2:4", "2:4", "--normal", "0.25", "--falloff", "2"],
     lambda s: s.move_points(slice(2, 5), slice(2, 5), normal=0.25, falloff=2)),
    (["transform", "FILE", "--scale", "2", "1", "0.5"], lambda s: s.transform(scale=(2, 1, 0.5))),
    (["transform", "FILE", "--rotate", "z", "30", "--i", "0:2"],
     lambda s: s.transform(rotate=("z", 30), i=slice(0, 3))),
    (["transform", "FILE", "--move", "1", "1", "1", "--j", "4"], lambda s: s.transform(move=(1, 1, 1), j=4)),
]


@pytest.mark.parametrize("command,call", MOVES, ids=[" ".join(c[0][2:]) for c in MOVES])
def test_moves_write_what_the_tool_writes(command, call, tmp_path):
    args = [example("wave.dat") if a == "FILE" else a for a in command]
    code, out, err = tool(*args)
    assert code == 0, err
    path = tmp_path / "out.dat"
    call(velorin.Surface.read(example("wave.dat"))).write(str(path))
    assert path.read_text() == out


def test_move_refusals():
    s = velorin.Surface.read(example("wave.dat"))
    for call, message in [
        (lambda: s.move_points(99, 0, (1, 0, 0)), "i = 99 lies outside the grid"),
        (lambda: s.move_points(0, 0), "one of them"),
        (lambda: s.move_points(0, 0, (1, 0, 0), along="w"), "along must be"),
        (lambda: s.move_points(0, 0, (np.nan, 0, 0)), "finite"),
        (lambda: s.transform(scale=(0, 1, 1)), ""),
        (lambda: s.transform(), "one of move"),
    ]:
        with pytest.raises(ValueError) as e:
            call()
        assert message in str(e.value)
    code, _, err = tool("transform", example("wave.dat"), "--scale", "0", "1", "1")
    with pytest.raises(ValueError) as e:
        s.transform(scale=(0, 1, 1))
    assert code == 1 and str(e.value) == err.strip()


def test_remove_knot_round_trip_and_refusal():
    s = velorin.Surface.read(example("wave.dat"))
    refined = s.insert_knot("u", 0.3)
    back = refined.remove_knot("u", 0.3)
    assert np.array_equal(back.knots_u, s.knots_u)
    assert close(back.points, s.points, 1e-12)
    code, _, err = tool("remove-knot", example("wave.dat"), "U", "0.123")
    assert code == 1
    with pytest.raises(ValueError) as e:
        s.remove_knot("u", 0.123)
    assert str(e.value) == err.strip()


@pytest.mark.parametrize(
    "command,call",
    [
        (["elevate", "U", "30"], lambda s: s.elevate("u", 30)),
        (["refine", "V", "1"], lambda s: s.refine("v", 1)),
        (["set-point", "9", "0", "0", "0", "0"], lambda s: s.with_point(9, 0, (0, 0, 0))),
    ],
)
def test_refusals_carry_the_tool_message(command, call):
    code, _, err = tool(command[0], example("wave.dat"), *command[1:])
    assert code == 1
    with pytest.raises(ValueError) as e:
        call(velorin.Surface.read(example("wave.dat")))
    assert str(e.value) == err.strip()


@pytest.mark.parametrize("other", ["wave.dat", "saddle.dat"])
def test_deviation_is_the_tools(other, tmp_path):
    s = velorin.Surface.read(example("wave.dat"))
    expected = tool_json("deviation", example("wave.dat"), example(other), "--grid", "21")
    d = s.deviation(velorin.Surface.read(example(other)), grid=21)
    for key in ("grid", "samples", "unmatched", "max", "rms", "mean"):
        assert d[key] == expected[key], key
    assert d["at"] == (expected["at"]["u"], expected["at"]["v"])
    assert s.deviation(s.refine("u", 2), grid=11)["max"] <= 1e-12


def write_points(path, grid):
    """A point file of grid [i, j]: rows j, points i, blank lines between the rows."""
    with open(path, "w") as f:
        f.write("x y z\n")
        for j in range(grid.shape[1]):
            for i in range(grid.shape[0]):
                f.write(" ".join(repr(float(c)) for c in grid[i, j]) + "\n")
            f.write("\n")


@pytest.mark.parametrize(
    "args,kwargs",
    [
        ([], {}),
        (["--param", "centripetal", "--orders", "3", "3"], dict(param="centripetal", orders=(3, 3))),
        (["--points", "5", "4"], dict(control_points=(5, 4))),
        (["--points", "5", "4", "--smooth", "0.01"], dict(control_points=(5, 4), smooth=0.01)),
    ],
)
def test_fit_makes_what_the_tool_makes(args, kwargs, tmp_path):
    s = velorin.Surface.read(example("wave.dat"))
    data = s.grid(9, 7)
    points = tmp_path / "points.xyz"
    write_points(points, data)
    assert np.array_equal(velorin.read_points(str(points)), data)
    out = tmp_path / "tool.dat"
    summary = tool_json("fit", str(points), *args, "-o", str(out))
    fitted, mine = velorin.fit(data, **kwargs)
    assert mine == summary
    fitted.write(str(tmp_path / "mine.dat"))
    assert (tmp_path / "mine.dat").read_text() == out.read_text()
    if not args:
        # Interpolation goes through every data point.
        assert mine["maxDeviation"] <= 1e-12


def test_scattered_fit_and_rebuild(tmp_path):
    s = velorin.Surface.read(example("wave.dat"))
    rng = np.random.default_rng(3)
    cloud = s.evaluate(rng.random(2000), rng.random(2000))
    points = tmp_path / "cloud.xyz"
    write_points(points, cloud[:, None, :])
    assert np.array_equal(velorin.read_points(str(points)).reshape(-1, 3), cloud)
    expected = tool_json("fit", str(points), "--scattered", "--points", "8", "8", "-o",
                         str(tmp_path / "tool.dat"))
    fitted, summary = velorin.fit(cloud, control_points=(8, 8), scattered=True)
    assert summary == expected and summary["method"] == "scattered"
    rebuilt, r = s.rebuild(control_points=(6, 5))
    code, out, err = tool("rebuild", example("wave.dat"), "--points", "6", "5")
    assert code == 0
    assert json.loads(err.strip().splitlines()[-1]) == r
    path = tmp_path / "r.dat"
    rebuilt.write(str(path))
    assert path.read_text() == out
    within, t = s.rebuild(tolerance=0.05)
    assert t["maxDeviation"] <= 0.05


@pytest.mark.parametrize(
    "call,message",
    [
        (lambda: velorin.fit(np.zeros((1, 5, 3))), ""),
        (lambda: velorin.fit(np.zeros((5, 3))), "shape (NU, NV, 3)"),
        (lambda: velorin.fit(np.zeros((5, 3)), scattered=True), "control_points"),
        (lambda: velorin.fit(np.zeros((4, 4, 3)), param="arc"), "param must be"),
        (lambda: velorin.fit(np.zeros((4, 4, 3)), smooth=-1), "smooth must be"),
        (lambda: velorin.Surface.read(example("wave.dat")).rebuild(), "one of them"),
    ],
)
def test_fit_refusals(call, message):
    with pytest.raises(ValueError) as e:
        call()
    assert message in str(e.value)


def test_point_file_errors(tmp_path):
    bad = tmp_path / "bad.xyz"
    bad.write_text("0 0 0\n1 1 one\n")
    with pytest.raises(velorin.FileFormatError) as e:
        velorin.read_points(str(bad))
    assert e.value.line == 2
    with pytest.raises(OSError):
        velorin.read_points(str(tmp_path / "none.xyz"))


def test_shapes_broadcast_like_numpy():
    s = velorin.Surface.read(example("saddle.dat"))
    assert s.evaluate(0.5, 0.5).shape == (3,)
    assert s.evaluate([0.1, 0.2], 0.5).shape == (2, 3)
    u = np.linspace(0, 1, 4)[:, None]
    v = np.linspace(0, 1, 5)[None, :]
    p = s.evaluate(u, v)
    assert p.shape == (4, 5, 3)
    assert np.array_equal(p[2, 3], s.evaluate(u[2, 0], v[0, 3]))
    c = s.curvature(u, v)
    assert c["k1"].shape == (4, 5) and c["d1"].shape == (4, 5, 3)
    assert s.derivatives(np.zeros((2, 2)), 0.5)["Suv"].shape == (2, 2, 3)
    # Integer arrays and strided views are read as they are.
    assert np.array_equal(s.evaluate(np.array([0, 1]), 1), s.evaluate([0.0, 1.0], [1.0, 1.0]))
    big = np.linspace(0, 1, 20)
    assert np.array_equal(s.evaluate(big[::3], 0.25), s.evaluate(big[::3].copy(), 0.25))
    with pytest.raises(ValueError, match="do not broadcast"):
        s.evaluate([0.1, 0.2], [0.1, 0.2, 0.3])


def test_many_pairs_in_parallel_equal_one_at_a_time():
    s = velorin.Surface.read(example("sphere_octant.dat"))
    rng = np.random.default_rng(7)
    u = rng.random(20000)
    v = rng.random(20000)
    p = s.evaluate(u, v)
    for k in (0, 4095, 4096, 12345, 19999):
        assert np.array_equal(p[k], s.evaluate(u[k], v[k]))


def test_grid_is_the_lattice_of_evaluate():
    s = velorin.Surface.read(example("shifted_domain.dat"))
    g = s.grid(7, 5)
    (u0, u1), (v0, v1) = s.domain
    us = np.linspace(u0, u1, 7)
    vs = np.linspace(v0, v1, 5)
    assert g.shape == (7, 5, 3)
    assert close(g, s.evaluate(us[:, None], vs[None, :]), 1e-14)


def test_rational_sphere_curvature():
    s = velorin.Surface.read(example("sphere_octant.dat"))
    assert s.is_rational
    u, v = np.meshgrid(np.linspace(0, 1, 11), np.linspace(0, 0.9, 10))
    c = s.curvature(u, v)
    # Every point an umbilic: both curvatures 1/r to rounding.
    assert np.allclose(np.abs(c["k1"]), 1 / 50, rtol=1e-13, atol=0)
    assert np.allclose(np.abs(c["k2"]), 1 / 50, rtol=1e-13, atol=0)
    assert np.allclose(c["K"], 1 / 2500, rtol=1e-12, atol=0)
    # The pole has no normal: NaN, not an exception.
    pole = s.curvature(0.5, 1.0)
    assert np.isnan(pole["k1"]) and np.isnan(s.normal(0.5, 1.0)).all()
    r = np.linalg.norm(s.evaluate(u, v), axis=-1)
    assert np.allclose(r, 50, rtol=1e-14)


def test_construction_and_properties():
    pts = np.zeros((5, 4, 3))
    pts[..., 0] = np.arange(5)[:, None]
    pts[..., 1] = np.arange(4)[None, :]
    pts[2, 1, 2] = 1.0
    s = velorin.Surface(pts, orders=(3, 2))
    assert s.orders == (3, 2)
    assert np.array_equal(s.points, pts)
    assert np.array_equal(s.weights, np.ones((5, 4)))
    assert s.knots_u.tolist() == [0, 0, 0, 1 / 3, 2 / 3, 1, 1, 1]
    assert s.domain == ((0.0, 1.0), (0.0, 1.0))
    assert s.is_usable and s.reason == "" and not s.is_rational
    w = np.ones((5, 4))
    w[1, 1] = 2.0
    r = velorin.Surface(pts, orders=(3, 2), weights=w)
    assert r.is_rational and r.weights[1, 1] == 2.0
    # A Fortran-ordered or otherwise strided array is accepted and read the same.
    f = velorin.Surface(np.asfortranarray(pts), orders=(3, 2))
    assert np.array_equal(f.points, pts)
    k = velorin.Surface(pts, orders=(3, 2), knots_u=[0, 0, 0, 1, 2, 3, 3, 3])
    assert k.domain[0] == (0.0, 3.0)


def test_write_read_round_trip_through_every_format(tmp_path):
    s = velorin.Surface.read(example("sphere_octant.dat")).refine("u", 2)
    for ext in ("dat", "step", "igs"):
        path = str(tmp_path / f"s.{ext}")
        s.write(path)
        back = velorin.Surface.read(path)
        assert back.orders == s.orders
        assert np.array_equal(back.knots_u, s.knots_u)
        assert np.array_equal(back.weights, s.weights)
        assert close(back.points, s.points, 1e-15), ext
    obj = str(tmp_path / "s.obj")
    s.write(obj, grid=(4, 3))
    # Two triangles a cell, but for the four at the pole, which would have no area.
    assert open(obj).read().count("\nf ") == 4 * 3 * 2 - 4


def test_mesh_is_the_obj_export(tmp_path):
    s = velorin.Surface.read(example("wave.dat"))
    vertices, normals, uv, triangles = s.mesh(6, 5)
    assert vertices.shape == (7 * 6, 3) and normals.shape == vertices.shape
    assert uv.shape == (42, 2) and triangles.shape[1] == 3
    path = tmp_path / "w.obj"
    code, _, err = tool("convert", example("wave.dat"), str(path), "--grid", "6", "5")
    assert code == 0, err
    v = [list(map(float, l.split()[1:])) for l in path.read_text().splitlines() if l.startswith("v ")]
    assert np.array_equal(vertices, np.array(v))
    assert triangles.min() == 0 and triangles.max() == len(vertices) - 1
    assert np.allclose(np.linalg.norm(normals, axis=1), 1.0)


BAD_CONSTRUCTIONS = [
    ("nan point", dict(points=np.full((4, 4, 3), np.nan)), "points[0, 0] is not a finite point"),
    ("inf point", dict(points=np.where(np.eye(4)[..., None] > 0, np.inf, 0.0) + np.zeros((4, 4, 3))),
     "is not a finite point"),
    ("two axes", dict(points=np.zeros((4, 3))), "shape (NU, NV, 3)"),
    ("four coordinates", dict(points=np.zeros((4, 4, 4))), "shape (NU, NV, 3)"),
    ("empty", dict(points=np.zeros((0, 0, 3))), "shape (NU, NV, 3)"),
    ("strings", dict(points=np.array([[["a", "b", "c"]]])), "real numbers"),
    ("complex", dict(points=np.zeros((4, 4, 3), dtype=complex)), "real numbers"),
    ("ragged", dict(points=[[[0, 0, 0]], [[0, 0]]]), "real numbers"),
    ("negative weight", dict(points=np.zeros((4, 4, 3)), weights=-np.ones((4, 4))), "above 0"),
    ("weights of another shape", dict(points=np.zeros((4, 4, 3)), weights=np.ones((3, 4))),
     "weights must have the shape (4, 4)"),
    ("order 27", dict(points=np.zeros((30, 4, 3)), orders=(27, 4)), "orders run from 1 to 26"),
    ("order 0", dict(points=np.zeros((4, 4, 3)), orders=(0, 4)), "orders run from 1 to 26"),
    ("order above the points", dict(points=np.zeros((3, 4, 3)), orders=(4, 4)), "order in U is 4"),
    ("decreasing knots", dict(points=np.zeros((4, 4, 3)), knots_u=[0, 0, 0, 0, 1, 1, 1, 0.5]),
     "cannot be drawn"),
    ("nan knot", dict(points=np.zeros((4, 4, 3)), knots_v=[0, 0, 0, 0, 1, 1, 1, np.nan]),
     "knots_v[7] is not a finite number"),
]


@pytest.mark.parametrize("case,kwargs,message", BAD_CONSTRUCTIONS, ids=[c[0] for c in BAD_CONSTRUCTIONS])
def test_bad_construction_is_a_value_error(case, kwargs, message):
    with pytest.raises(ValueError) as e:
        velorin.Surface(**kwargs)
    assert message in str(e.value)


def test_bad_calls_are_value_errors():
    s = velorin.Surface.read(example("wave.dat"))
    for call, message in [
        (lambda: s.evaluate(np.nan, 0.5), "u = nan lies outside the domain"),
        (lambda: s.evaluate(0.5, 1.5), "v = 1.5 lies outside the domain [0, 1]"),
        # The first pair outside is named, wherever the threads met it.
        (lambda: s.evaluate(np.r_[np.zeros(50000), 1.7, 2.0, -1.0], 0.5), "u = 1.7 lies outside"),
        (lambda: s.evaluate("x", 0.5), "u must be an array of real numbers"),
        (lambda: s.insert_knot("w", 0.5), 'direction must be "u" or "v"'),
        (lambda: s.with_point(0, 0, (0, np.inf, 0)), "not a finite point"),
        (lambda: s.with_weight(0, 0, 0.0), "above 0"),
        (lambda: s.grid(1, 5), "at least 2 samples"),
        (lambda: s.write("surface.xyz"), "the extension names no format"),
    ]:
        with pytest.raises(ValueError) as e:
            call()
        assert message in str(e.value)


def test_file_errors(tmp_path):
    with pytest.raises(OSError) as e:
        velorin.Surface.read(str(tmp_path / "missing.dat"))
    assert e.value.errno == 2
    with pytest.raises(OSError) as e:
        velorin.Surface.read(str(tmp_path))
    assert e.value.errno == 21
    bad = tmp_path / "bad.dat"
    bad.write_text("4 4\nu_knots[3] = 0 0 x\n")
    code, _, err = tool("check", str(bad))
    with pytest.raises(velorin.FileFormatError) as e:
        velorin.Surface.read(str(bad))
    assert e.value.line == 2 and str(e.value) == err.strip()
    assert isinstance(e.value, ValueError)
    broken = tmp_path / "broken.step"
    broken.write_text("ISO-10303-21;\nthis is no STEP file\n")
    with pytest.raises(ValueError):
        velorin.Surface.read(str(broken))


def test_undrawable_file_reads_with_its_reason(tmp_path):
    path = tmp_path / "tall.dat"
    path.write_text("5 2\npoints[2][2] =\n0 0 0\n1 0 0\n\n0 1 0\n1 1 0\n")
    code, _, err = tool("check", str(path))
    assert code == 3
    s = velorin.Surface.read(str(path))
    assert not s.is_usable and s.reason in err
    with pytest.raises(ValueError, match="cannot be drawn"):
        s.evaluate(0.5, 0.5)


def test_docstrings_are_there():
    for name in ("read", "write", "evaluate", "derivatives", "normal", "curvature", "grid",
                 "mesh", "insert_knot", "elevate", "remove_knot", "refine", "reverse", "swap",
                 "with_point", "with_weight"):
        assert getattr(velorin.Surface, name).__doc__, name
    assert "[i, j]" in velorin.Surface.__init__.__doc__


def test_the_fitting_example_runs(tmp_path):
    data = velorin.Surface.read(example("saddle.dat")).grid(12, 10)
    points = tmp_path / "scan.xyz"
    write_points(points, data)
    script = os.path.join(HERE, "..", "..", "python", "examples", "fit_and_check.py")
    out = tmp_path / "fitted.step"
    r = subprocess.run([sys.executable, script, str(points), str(out), "6", "5"],
                       capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    assert "least squares: orders (4, 4), 6 x 5 control points" in r.stdout
    back = velorin.Surface.read(str(out))
    assert back.orders == (4, 4) and back.points.shape == (6, 5, 3)
