// The "Mesh Size" dialog: how finely Export cuts the surface into triangles for OBJ and STL.
#pragma once

#include "platform/dialog.h"

namespace mesh_size_ids {
constexpr int kByCells = 1060;
constexpr int kCellsU = 1061;
constexpr int kCellsV = 1062;
constexpr int kByTolerance = 1063;
constexpr int kTolerance = 1064;
} // namespace mesh_size_ids

// Either "Cells" U x V or "Tolerance", the largest distance between the surface and its
// triangles. The caller fills the members (the cells with the display sampling, the bounds of a
// mesh) and reads them after OK; the choice and the tolerance persist. OK refuses cells below 1
// or beyond the bounds, and a tolerance that is not a number above 0, naming the box.
class MeshSizeDialog : public platform::Dialog {
public:
    MeshSizeDialog();

    bool byTolerance = false;
    int cellsU = 1;
    int cellsV = 1;
    double tolerance = 0.01;
    int maxCellsPerDirection = 10000;
    long long maxCells = 4000000;

protected:
    void exchangeData(platform::DataExchange& exchange) override;
};
