// The point of a surface and its partial derivatives up to the second, as every evaluation of
// the surface gives them.
#pragma once

#include "kernel/point3.h"

struct SurfaceDerivatives {
    Point3 point;
    Point3 su;
    Point3 sv;
    Point3 suu;
    Point3 svv;
    Point3 suv;
};
