// The floor the ".dat" reader is measured against: the whole file in one buffer and
// std::from_chars over it, checking nothing beyond what reading the numbers needs.
#pragma once

#include "io/surface_file_data.h"

#include <string>

namespace bench {

// Reads a file of the layout the writer writes (no comments; headers and numbers parted by
// white space) into data. False when the file cannot be read or a number is missing; a file
// of another layout may give anything.
bool readFloor(const std::string& path, SurfaceFileData& data);
// The same over the file mapped into memory instead of read into a buffer.
bool readFloorMapped(const std::string& path, SurfaceFileData& data);

} // namespace bench
