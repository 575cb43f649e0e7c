// A surface's defining data at one moment, for work done away from the editor's thread (the
// recovery copy): it shares the control grid with the surface instead of copying it.
#pragma once

#include "io/surface_file_data.h"
#include "io/surface_file_writer.h"
#include "kernel/knot_vector.h"

#include <memory>
#include <string>

// The surface copies its grid before it next changes a point of a grid a snapshot holds, so a
// snapshot never changes and may be read on any thread while the surface goes on.
struct SurfaceSnapshot {
    int orderU = 0;
    int orderV = 0;
    KnotVector knotsU;
    KnotVector knotsV;
    std::shared_ptr<const ControlGrid> grid;
    // Empty when every weight is 1.
    WeightGrid weights;

    // The ".dat" text the surface's toFileText gave when the snapshot was taken.
    std::string text() const;
    // The same text handed to sink piece by piece, never whole; false when the sink refused one.
    bool writeText(const TextSink& sink) const;
};
