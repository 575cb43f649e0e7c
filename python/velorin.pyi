"""Exact B-spline surfaces on numpy arrays (type stub of the velorin extension module)."""

from typing import Any, Dict, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

ArrayLike = npt.ArrayLike
FloatArray = npt.NDArray[np.float64]
Direction = str  # "u" or "v"

MAX_ORDER: int

def fit(
    points: ArrayLike,
    orders: Optional[Tuple[int, int]] = None,
    control_points: Optional[Tuple[int, int]] = None,
    param: str = "chord",
    smooth: float = 0.0,
    scattered: bool = False,
    base: Optional["Surface"] = None,
) -> Tuple["Surface", Dict[str, Any]]: ...
def read_points(path: str) -> FloatArray: ...

class FileFormatError(ValueError):
    """A .dat file that does not read; `line` is its 1-based line (0: not about one line)."""

    line: int

class Surface:
    """A tensor-product B-spline surface, rational where some weight is not 1. Immutable."""

    def __init__(
        self,
        points: ArrayLike,
        orders: Tuple[int, int] = (4, 4),
        knots_u: Optional[ArrayLike] = None,
        knots_v: Optional[ArrayLike] = None,
        weights: Optional[ArrayLike] = None,
    ) -> None: ...
    @staticmethod
    def read(path: str, face: Optional[int] = None) -> "Surface": ...
    def write(self, path: str, grid: Optional[Tuple[int, int]] = None) -> None: ...
    @property
    def orders(self) -> Tuple[int, int]: ...
    @property
    def knots_u(self) -> FloatArray: ...
    @property
    def knots_v(self) -> FloatArray: ...
    @property
    def points(self) -> FloatArray: ...
    @property
    def weights(self) -> FloatArray: ...
    @property
    def domain(self) -> Tuple[Tuple[float, float], Tuple[float, float]]: ...
    @property
    def is_rational(self) -> bool: ...
    @property
    def is_usable(self) -> bool: ...
    @property
    def reason(self) -> str: ...
    def evaluate(self, u: ArrayLike, v: ArrayLike) -> FloatArray: ...
    def derivatives(self, u: ArrayLike, v: ArrayLike) -> Dict[str, FloatArray]: ...
    def normal(self, u: ArrayLike, v: ArrayLike) -> FloatArray: ...
    def curvature(self, u: ArrayLike, v: ArrayLike) -> Dict[str, FloatArray]: ...
    def grid(self, nu: int, nv: int) -> FloatArray: ...
    def mesh(
        self, nu: int, nv: int
    ) -> Tuple[FloatArray, FloatArray, FloatArray, npt.NDArray[np.int64]]: ...
    def insert_knot(self, direction: Direction, value: float) -> "Surface": ...
    def elevate(self, direction: Direction, by: int = 1) -> "Surface": ...
    def remove_knot(
        self,
        direction: Direction,
        value: float,
        times: int = 1,
        tolerance: Optional[float] = None,
    ) -> "Surface": ...
    def refine(self, direction: Direction, parts: int) -> "Surface": ...
    def reverse(self, direction: Direction) -> "Surface": ...
    def swap(self) -> "Surface": ...
    def with_point(self, i: int, j: int, xyz: ArrayLike) -> "Surface": ...
    def with_weight(self, i: int, j: int, w: float) -> "Surface": ...
    def move_points(
        self,
        i: Union[int, slice, None] = None,
        j: Union[int, slice, None] = None,
        displacement: Optional[ArrayLike] = None,
        *,
        normal: Optional[float] = None,
        along: Optional[str] = None,
        falloff: float = 0.0,
        shape: str = "smooth",
    ) -> "Surface": ...
    def transform(
        self,
        *,
        move: Optional[ArrayLike] = None,
        scale: Optional[ArrayLike] = None,
        rotate: Optional[Tuple[str, float]] = None,
        i: Union[int, slice, None] = None,
        j: Union[int, slice, None] = None,
    ) -> "Surface": ...
    def deviation(self, other: "Surface", grid: int = 101) -> Dict[str, Any]: ...
    def rebuild(
        self,
        orders: Optional[Tuple[int, int]] = None,
        control_points: Optional[Tuple[int, int]] = None,
        tolerance: Optional[float] = None,
        smooth: float = 0.0,
    ) -> Tuple["Surface", Dict[str, Any]]: ...
