// Reads measured points from text: one point a line, rows of a grid separated by blank lines.
#pragma once

#include "kernel/point3.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The points of one file in file order. Rows run along V and the points of a row along U, as
// in a ".dat" points block; a file without blank lines is one row.
struct PointCloud {
    std::vector<Point3> points;
    int rows = 0;
    int columns = 0;
};

// One point a line as "x y z" or "x, y, z" (blanks or commas between the numbers, the ".dat"
// number grammar), "#" comment lines and one leading header line of words ("x,y,z") skipped,
// and a blank line ending a row. Refused with the line: a line that does not hold exactly three
// finite numbers, a row whose count differs from the first row's, a file without points.
class PointFileReader {
public:
    using Progress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

    // Reads a regular file in chunks (never held whole). False with error() set on failure.
    bool read(const std::string& path);
    // Parses text in memory exactly as read() parses a file.
    bool readText(const std::string& text);
    // Called after every chunk of the file; false cancels the read.
    void setProgress(Progress progress) { progress_ = std::move(progress); }
    bool cancelled() const { return cancelled_; }

    // "line N: reason", or the system's reason; empty after a successful read.
    const std::string& error() const { return error_; }
    // The 1-based line the failure is about; 0 when it is about none.
    int errorLine() const { return errorLine_; }

    PointCloud cloud;

private:
    bool parse(class LineSource& source);
    bool fail(int line, const std::string& reason);

    Progress progress_;
    bool cancelled_ = false;
    std::string error_;
    int errorLine_ = 0;
};

// True for the extensions read as point files: .xyz, .csv, .txt and .pts, in any letter case.
bool isPointFilePath(const std::string& path);
