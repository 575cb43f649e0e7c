// Reads a ".dat" surface file into a SurfaceFileData.
#pragma once

#include "io/surface_file_data.h"

#include <cstdint>
#include <string>
#include <vector>

// The state of one read. Tolerant of layout (blank and comment lines, values spread over
// lines, missing knot blocks), strict about the order of blocks and about numbers.
class SurfaceFileReader {
public:
    // Loads the file and parses it. False when the file cannot be read or is not a surface
    // file; error() then says why. After a failure, data holds what was parsed until then.
    bool read(const std::string& path);
    // Parses file contents already in memory, exactly as read() parses a file.
    bool readText(const std::string& text);

    // The reason of the last failed read: "line N: ..." when it is about a line of the file,
    // otherwise the system's reason or "the file is empty". Empty after a successful read.
    const std::string& error() const { return errorText; }
    // The 1-based line of the original file the failure is about; 0 when it is not about one.
    int errorLine() const { return errorLineNumber; }

    // The file's lines after preparation (stripped; blank and comment lines removed).
    std::vector<std::string> lines;
    // Index of the current line in lines; all bits set after a reset.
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
    void reset();
    void loadLines(const std::string& text);
    // The checks before parsing and loadLines; false, with the reason, when there is nothing
    // to parse.
    bool prepareLines(const std::string& text);
    bool parse();
    bool readKnotBlock(char direction, KnotVector& knots, int& count);
    bool readPointsBlock();
    // Advances to the next line; false (with a reason naming what was expected) at the end.
    bool nextLine(const std::string& expected);
    bool fail(int line, const std::string& reason);
    bool failAtEnd(const std::string& expected);
    int currentLineNumber() const;

    // Original 1-based line number of each entry of lines.
    std::vector<int> lineNumbers;
    // Number of lines of the original text.
    int originalLineCount = 0;
    std::string errorText;
    int errorLineNumber = 0;
};
