// A knot vector: non-decreasing doubles; repeated values express multiplicity.
#pragma once

#include <vector>

using KnotVector = std::vector<double>;
