// How far measured points lie from a surface: the signed distance of each point from its
// closest point on the surface, the measure a fit's summary gives, so that a map of it agrees
// with the summary.
#pragma once

#include "kernel/point3.h"
#include "surface/bspline_surface.h"

#include <atomic>
#include <cstdint>
#include <vector>

// The signed distance of every point from `surface`: |point - closest point|, negative where
// the point lies behind the surface (against its normal Su x Sv at the closest point); NaN
// where no closest point was found, every value NaN for a surface that is not usable. Points
// of a file lie next to the points before them, so each search starts where a neighbour's
// ended: the point a row earlier when the points form rows of `columns` (a grid), else the
// previous point; the first ones start at the nearest point of a coarse lattice. Runs on
// several threads for many points.
// Set from another thread, `cancel` stops the work soon after (the values are then partly NaN);
// `progress` counts the points measured. Either may be null.
std::vector<double> pointDeviations(const BSplineSurface& surface,
                                    const std::vector<Point3>& points, int columns,
                                    const std::atomic<bool>* cancel = nullptr,
                                    std::atomic<std::uint64_t>* progress = nullptr);
