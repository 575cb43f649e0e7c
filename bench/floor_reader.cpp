// A plain whole-buffer reader: one read, then from_chars from number to number.
#include "bench/floor_reader.h"

#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {
namespace {

// A cursor over the text [p, end) that the parsing functions share by reference: each successful
// step leaves p just after what it consumed, so calls must follow the order of the file. Nothing
// is copied, so the text must outlive the scan.
struct Scan {
    const char* p;
    const char* end;

    void spaces() {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) {
            ++p;
        }
    }
    // std::from_chars doesn't skip leading white space itself, hence spaces() first. Where no
    // number starts, p stays at the offending character and value keeps its old content.
    template <typename Number> bool number(Number& value) {
        spaces();
        const auto result = std::from_chars(p, end, value);
        p = result.ptr;
        return result.ec == std::errc();
    }
    // Past the next occurrence of c.
    bool skipPast(char c) {
        const void* at = std::memchr(p, c, static_cast<std::size_t>(end - p));
        if (at == nullptr) {
            return false;
        }
        p = static_cast<const char*>(at) + 1;
        return true;
    }
    // Skips white space but leaves p on the word's first character, so the caller can test several
    // words in turn and then look at *p.
    bool startsWith(const char* word) {
        spaces();
        const std::size_t n = std::strlen(word);
        return static_cast<std::size_t>(end - p) >= n && std::memcmp(p, word, n) == 0;
    }
};

// For "u_knots[3] = 0 0 1" the first skip passes the name and the bracket, count becomes 3, the
// second skip passes "] =", and three numbers follow.
bool readKnots(Scan& scan, KnotVector& knots) {
    std::size_t count = 0;
    if (!scan.skipPast('[') || !scan.number(count) || !scan.skipPast('=')) {
        return false;
    }
    knots.resize(count);
    for (double& knot : knots) {
        if (!scan.number(knot)) {
            return false;
        }
    }
    return true;
}

} // namespace

// The numbers of the text [begin, end).
bool parseFloor(const char* begin, const char* end, SurfaceFileData& data) {
    Scan scan{begin, end};
    if (!scan.number(data.orderU) || !scan.number(data.orderV)) {
        return false;
    }
    // The knot blocks may come in either order; a repeated one overwrites the earlier.
    while (scan.startsWith("u_knots") || scan.startsWith("v_knots")) {
        KnotVector& knots = *scan.p == 'u' ? data.knotsU : data.knotsV;
        if (!readKnots(scan, knots)) {
            return false;
        }
    }
    std::size_t rows = 0;
    std::size_t columns = 0;
    // "points[2][3] =" gives 2 rows of 3 points, so 18 numbers follow, row by row.
    if (!scan.startsWith("points") || !scan.skipPast('[') || !scan.number(rows) ||
        !scan.skipPast('[') || !scan.number(columns) || !scan.skipPast('=')) {
        return false;
    }
    data.grid.resize(rows);
    for (std::vector<Point3>& row : data.grid) {
        row.resize(columns);
        for (Point3& p : row) {
            if (!scan.number(p.x) || !scan.number(p.y) || !scan.number(p.z)) {
                return false;
            }
        }
    }
    return true;
}

bool readFloor(const std::string& path, SurfaceFileData& data) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    std::string text;
    if (::fstat(fd, &info) == 0) {
        text.resize(static_cast<std::size_t>(info.st_size));
    }
    std::size_t got = 0;
    // read may deliver fewer bytes than asked, so it repeats until the buffer is full, the file
    // ends or an error occurs.
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // Drops the unfilled tail, whose zero bytes are not file content.
    text.resize(got);

    return parseFloor(text.data(), text.data() + text.size(), data);
}

bool readFloorMapped(const std::string& path, SurfaceFileData& data) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    // mmap refuses a length of zero, so an empty file ends here.
    if (::fstat(fd, &info) != 0 || info.st_size <= 0) {
        ::close(fd);
        return false;
    }
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    // The mapping stays valid after the descriptor is closed.
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) {
        return false;
    }
    ::madvise(mapped, size, MADV_SEQUENTIAL);
    const char* text = static_cast<const char*>(mapped);
    // The numbers are stored by value in data, so the text can be unmapped afterwards.
    const bool read = parseFloor(text, text + size, data);
    ::munmap(mapped, size);
    return read;
}

} // namespace bench
