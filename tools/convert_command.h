// What velorin-tool says of convert, which runs in velorin-tool-convert beside it: the exchange
// formats load Open CASCADE, whose libraries would add tens of milliseconds and megabytes to
// the start of every other command.
#pragma once

namespace tool {

// printHelp writes "  velorin-tool " before this text and a newline after it, so the text itself
// ends without one. The 23 spaces of the second line (15 for that prefix, 8 for "convert ") bring
// its options under IN.
inline constexpr const char* kConvertSynopsis =
    "convert IN OUT [--grid NU NV] [--face K] [--tolerance T] [--exact] [--boundary JSON]\n"
    "                       [--to FORMAT] [--time-limit S]";
// Text only: forward() hands the arguments on unparsed, so editing a default or limit here, such
// as 300 x 300 cells or 60 seconds, changes what the user reads and not what convert does. The
// closing newline is needed, since printHelp starts the next command right after it.
inline constexpr const char* kConvertHelp =
    "      Reads IN (.dat, .step/.stp, .igs/.iges) and writes OUT in the format of its\n"
    "      extension (.dat, .step/.stp, .igs/.iges, .obj, .stl), in any letter case. STEP "
    "and\n"
    "      IGES keep orders, knots and control points exactly; OBJ and binary STL are "
    "meshes of\n"
    "      NU x NV cells (default: the display sampling, 300 x 300). --face K takes the "
    "K-th\n"
    "      face of a STEP or IGES file (default: the first with a B-spline surface, else "
    "the first\n"
    "      that converts exactly). A face without an exact B-spline form (an offset "
    "surface) is\n"
    "      approximated within T (default 1e-7 of its size); --exact refuses it. "
    "--boundary\n"
    "      writes the face taken, the share its trim keeps, an approximation's deviation "
    "and\n"
    "      tolerance, and the trim's loops in (u, v) as JSON to the file JSON. OUT - "
    "writes\n"
    "      to standard output in the format --to names (default dat; never binary STL).\n"
    "      STEP and IGES are read and written in a process apart, stopped after S seconds\n"
    "      of CPU time (default 60) or at half the memory (at most 8 GiB).\n";

inline constexpr const char* kFacesSynopsis = "faces FILE";
// The keys are spelled out by hand and forward() never looks at the JSON, so a key renamed in
// velorin-tool-convert has to be renamed here too.
inline constexpr const char* kFacesHelp =
    "      Lists the faces of a STEP or IGES file as a JSON array: index (from 1), surface "
    "(the\n"
    "      file's own type), rational, exact, trimmed, orders and points of its B-spline "
    "form\n"
    "      (null for a face that would be approximated), size (its bounding box's "
    "diagonal),\n"
    "      area, kept (the share of its surface's parameter area the trim keeps), and "
    "default\n"
    "      (true for the face convert takes when no --face is given).\n";

} // namespace tool
