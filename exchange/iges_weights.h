// The weights of IGES rational B-spline surfaces (entity 128) as the file writes them. The
// translator replaces weights it does not like (0, -1, 1e-300) by 1 without a word, which makes a
// surface of another shape; these are read from the parameter data itself. Internal to
// exchange/.
#pragma once

#include "io/surface_file_data.h"

#include <string>
#include <vector>

struct IgesSurfaceWeights {
    int entity = 0;  // the directory entry's line
    int columns = 0; // K1 + 1
    int rows = 0;    // K2 + 1
    bool polynomial = false;
    std::vector<double> knotsU;
    std::vector<double> knotsV;
    std::vector<double> weights; // row by row along U, as the file lists them
    std::vector<double> poles;   // x, y, z of each, in the same order
};

// The file's entities 128, read on their own; empty for a file that is not laid out in the
// fixed IGES columns (the translator then says what it makes of it).
std::vector<IgesSurfaceWeights> igesSurfaceWeights(const std::string& path);

// Why one of the rational surfaces cannot be taken, naming the entity and the weight: a weight
// that is not a finite number above 0. Empty when all can.
std::string igesWeightsRefusal(const std::vector<IgesSurfaceWeights>& surfaces);

// Gives data the file's own weights where data is the surface of one of the entities (the same
// knots and control points) but the translator changed its weights.
void restoreIgesWeights(const std::vector<IgesSurfaceWeights>& surfaces, SurfaceFileData& data);
