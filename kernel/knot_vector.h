// A knot vector: non-decreasing doubles; repeated values express multiplicity.
#pragma once

#include <vector>

using KnotVector = std::vector<double>;

// The largest order (degree 25) that the editor draws and evaluates, and that CAD systems
// exchange; a surface of a higher order reads but is not shown.
constexpr int kMaxOrder = 26;
