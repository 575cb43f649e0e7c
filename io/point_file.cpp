// The point-file reader: the ".dat" reader's line source and number grammar, a simpler layout.
#include "io/point_file.h"

#include "io/line_source.h"
#include "io/number_scan.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Turns text into a grid of points, from a file or from a string in memory. Both entry points
// clear the reader's state, wrap their input in a LineSource and hand it to one parse loop, which
// stores a point per data line and closes a row where a blank line was passed. Points already
// stored stay in cloud after a failed parse, so its contents count only when the result is true.
constexpr bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// A short, printable excerpt of a line for a message.
std::string excerpt(std::string_view text) {
    constexpr std::size_t kMax = 40;
    std::string out;
    for (char c : text.substr(0, kMax)) {
        out += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    }
    return "\"" + out + (text.size() > kMax ? "...\"" : "\"");
}

// A header: the line's first token begins with a letter (or an underscore), not a number.
bool looksLikeHeader(std::string_view text) {
    const char c = text.empty() ? '\0' : text[0];
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

// The token at pos, up to the next blank or comma, for a message.
std::string_view tokenAt(std::string_view text, std::size_t pos) {
    std::size_t end = pos;
    while (end < text.size() && !isBlank(text[end]) && text[end] != ',') {
        ++end;
    }
    // At least one character, so that a stray comma shows as itself: the second comma of "1,,2"
    // gives "," and not an empty excerpt.
    return text.substr(pos, std::max<std::size_t>(end - pos, 1));
}

} // namespace

bool PointFileReader::fail(int line, const std::string& reason) {
    errorLine_ = line;
    error_ = line > 0 ? "line " + std::to_string(line) + ": " + reason : reason;
    return false;
}

bool PointFileReader::read(const std::string& path) {
    cloud = PointCloud();
    cancelled_ = false;
    error_.clear();
    errorLine_ = 0;
    // O_NONBLOCK lets a FIFO without a writer open at once, so that fstat can refuse it by its
    // type.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return fail(0, std::strerror(errno));
    }
    struct stat info {};
    bool ok = false;
    if (::fstat(fd, &info) != 0) {
        fail(0, std::strerror(errno));
    } else if (!S_ISREG(info.st_mode)) {
        fail(0, S_ISDIR(info.st_mode) ? "not a regular file (a directory)" : "not a regular file");
    } else {
        // The source borrows the descriptor and is gone before close() below. An empty callback is
        // passed as null, since calling an empty std::function throws.
        LineSource source(fd, static_cast<std::uint64_t>(info.st_size),
                          progress_ ? &progress_ : nullptr);
        ok = parse(source);
    }
    ::close(fd);
    return ok;
}

bool PointFileReader::readText(const std::string& text) {
    cloud = PointCloud();
    cancelled_ = false;
    error_.clear();
    errorLine_ = 0;
    LineSource source(text);
    return parse(source);
}

bool PointFileReader::parse(LineSource& source) {
    LineSource::Line line;
    constexpr std::size_t kSampleLines = 4096;
    std::size_t lineBytes = 0;
    bool first = true;
    int rowCount = 0;
    int firstRowLine = 0;
    int rowStartLine = 0;
    // Closes the row in progress: the first sets columns, later ones must match it. With no points
    // pending it does nothing, so repeated blank lines make no empty rows.
    const auto endRow = [&](int nextLine) {
        if (rowCount == 0) {
            return true;
        }
        if (cloud.rows == 0) {
            cloud.columns = rowCount;
        } else if (rowCount != cloud.columns) {
            return fail(rowStartLine, "row " + std::to_string(cloud.rows + 1) + " holds " +
                                          std::to_string(rowCount) + " points, row 1 (line " +
                                          std::to_string(firstRowLine) + ") holds " +
                                          std::to_string(cloud.columns));
        }
        ++cloud.rows;
        rowCount = 0;
        rowStartLine = nextLine;
        return true;
    };
    while (source.next(line)) {
        const std::string_view text = line.text;
        if (first) {
            first = false;
            if (looksLikeHeader(text)) {
                continue;
            }
        }
        // The blank flag comes with the line after the gap, so the old row is closed before this
        // line's point is counted.
        if (line.afterBlank && !endRow(line.number)) {
            return false;
        }
        if (rowCount == 0) {
            rowStartLine = line.number;
            if (cloud.rows == 0) {
                firstRowLine = line.number;
            }
        }
        double xyz[3] = {0.0, 0.0, 0.0};
        std::size_t pos = 0;
        int count = 0;
        while (true) {
            while (pos < text.size() && isBlank(text[pos])) {
                ++pos;
            }
            if (pos == text.size()) {
                break;
            }
            // One comma may follow a number. After a trailing one, as in "1,2,3,", scanNumber
            // finds no text left and the line is refused.
            if (count > 0 && text[pos] == ',') {
                ++pos;
                while (pos < text.size() && isBlank(text[pos])) {
                    ++pos;
                }
            }
            double value = 0.0;
            const std::size_t start = pos;
            // scanNumber stops where the number ends, so the next character is checked too:
            // "1.5abc" reads as 1.5 and is refused at the "a", while start still gives the whole
            // word for the message.
            if (!scanNumber(text, pos, value) ||
                (pos < text.size() && !isBlank(text[pos]) && text[pos] != ',')) {
                return fail(line.number, excerpt(tokenAt(text, start)) +
                                             " is not a finite decimal number (x y z expected)");
            }
            if (count < 3) {
                xyz[count] = value;
            }
            ++count;
        }
        if (count != 3) {
            return fail(line.number, "expected 3 numbers (x y z), found " + std::to_string(count));
        }
        cloud.points.emplace_back(xyz[0], xyz[1], xyz[2]);
        ++rowCount;
        lineBytes += text.size() + 1;
        // Once the lines' length is known, room for the rest of the file at once: a growing
        // vector would hold up to three times the points while it moves them.
        if (cloud.points.size() == kSampleLines) {
            std::uint64_t rest = 0;
            if (source.remainingBytes(rest)) {
                // With lines of 30 bytes and 3,000,000 bytes left, this gives 1.05 * 100,000 + 64
                // = 105,064 more points. From 4e9 up nothing is reserved and the vector simply
                // grows.
                const double perLine = static_cast<double>(lineBytes) / kSampleLines;
                const double more = 1.05 * static_cast<double>(rest) / perLine + 64.0;
                if (more < 4e9) {
                    cloud.points.reserve(cloud.points.size() + static_cast<std::size_t>(more));
                }
            }
        }
    }
    // Checked before the last row is closed: a read cut off within a row would otherwise be
    // reported as a row of the wrong length.
    if (!source.failure().empty()) {
        cancelled_ = source.cancelled();
        return fail(0, source.failure());
    }
    // The last row needs no blank line after it, so it is closed here.
    if (!endRow(0)) {
        return false;
    }
    if (cloud.points.empty()) {
        return fail(0, "the file holds no points");
    }
    return true;
}

bool isPointFilePath(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    // A slash after the last dot means the dot belongs to a directory: "run.v2/points" has no
    // extension.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) {
        return false;
    }
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == "xyz" || ext == "csv" || ext == "txt" || ext == "pts";
}
