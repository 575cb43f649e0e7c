// Reads a ".dat" surface file into a SurfaceFileData.
#pragma once

#include "io/surface_file_data.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class LineSource;

// The state of one read. Tolerant of layout (blank and comment lines, values spread over
// lines, missing knot blocks), strict about the order of blocks and about numbers. A file is
// read in chunks and never held whole: beside the surface's own data a read holds one chunk,
// or the longest line it needs when that is longer.
class SurfaceFileReader {
public:
    // Bytes read so far and the file's size; return false to cancel the read.
    using Progress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

    // Loads the file and parses it. False when the file cannot be read or is not a surface
    // file; error() then says why. A path that is not a regular file (a device, a FIFO, a
    // socket, a directory) is refused before anything is read, and opening it never waits.
    // After a failure, data holds what was parsed until then.
    bool read(const std::string& path);
    // Parses file contents already in memory, exactly as read() parses a file.
    bool readText(const std::string& text);

    // Called while read() runs, after every chunk of the file; a false return stops the read
    // as cancelled. Empty by default.
    void setProgress(Progress progress) { progressCallback = std::move(progress); }
    // The last read stopped because the progress callback asked it to.
    bool cancelled() const { return wasCancelled; }

    // The reason of the last failed read: "line N: ..." when it is about a line of the file,
    // otherwise the system's reason, "not a regular file (...)" or "the file is empty". Empty
    // after a successful read.
    const std::string& error() const { return errorText; }
    // The 1-based line of the original file the failure is about; 0 when it is not about one.
    int errorLine() const { return errorLineNumber; }

    // Not filled: the lines are read one at a time and none is kept. The member stays so that
    // the record keeps the fields it has always had.
    std::vector<std::string> lines;
    // Index of the current line among the kept (non-blank, non-comment) lines; all bits set
    // after a reset.
    std::uint32_t lineIndex = 0xFFFFFFFFu;
    SurfaceFileData data;
    bool uKnotsRead = false;
    bool vKnotsRead = false;
    bool pointsHeaderSeen = false;
    int uKnotCount = 0;
    int vKnotCount = 0;
    int pointRows = 0;
    int pointColumns = 0;

private:
    struct Parse;
    void reset();
    bool parseFrom(LineSource& source);
    bool fail(int line, const std::string& reason);

    Progress progressCallback;
    bool wasCancelled = false;
    std::string errorText;
    int errorLineNumber = 0;
};
