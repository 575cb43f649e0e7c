// The ".dat" reader: opening the file, the orders line, the knot blocks and the points block.
#include "io/surface_file_reader.h"

#include "io/line_source.h"
#include "io/number_scan.h"
#include "kernel/number_text.h"
#include "kernel/trace.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace {

// The characters a line is stripped of.
bool isStripChar(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// White space as the header patterns and the number extraction see it (classic locale).
bool isSpace(char c) {
    return isNumberSpace(c);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view strip(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size() && isStripChar(s[begin])) {
        ++begin;
    }
    std::size_t end = s.size();
    while (end > begin && isStripChar(s[end - 1])) {
        --end;
    }
    return s.substr(begin, end - begin);
}

// A short, printable piece of a line for a message: control bytes shown as '?'.
std::string excerpt(std::string_view s) {
    constexpr std::size_t kMax = 40;
    std::size_t cut = s.size();
    if (cut > kMax) {
        cut = kMax;
        // Do not split a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) {
            --cut;
        }
    }
    std::string out = "\"";
    for (std::size_t i = 0; i < cut; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        out += (c < 0x20 || c == 0x7F) ? '?' : s[i];
    }
    out += cut < s.size() ? "...\"" : "\"";
    return out;
}

// A matcher over one line for the fixed header patterns; each step either consumes what it
// asks for and returns true, or returns false.
struct Cursor {
    std::string_view text;
    std::size_t pos = 0;

    bool literal(std::string_view word) {
        if (text.substr(pos, word.size()) != word) {
            return false;
        }
        pos += word.size();
        return true;
    }
    void spaces() {
        while (pos < text.size() && isSpace(text[pos])) {
            ++pos;
        }
    }
    bool digits(std::string_view& out) {
        const std::size_t begin = pos;
        while (pos < text.size() && isDigit(text[pos])) {
            ++pos;
        }
        out = text.substr(begin, pos - begin);
        return pos > begin;
    }
    // "[" blanks digits blanks "]"
    bool index(std::string_view& out) {
        if (!literal("[")) {
            return false;
        }
        spaces();
        if (!digits(out)) {
            return false;
        }
        spaces();
        return literal("]");
    }
    std::string_view rest() const { return text.substr(pos); }
};

// "name[digits]" followed by anything.
bool isHeader(std::string_view line, std::string_view name) {
    Cursor cursor{line};
    std::string_view digits;
    return cursor.literal(name) && cursor.index(digits);
}

// The value of a digit string, or -1 when it does not fit a signed 32-bit integer.
long long countValue(std::string_view digits) {
    long long value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        if (value > INT_MAX) {
            return -1;
        }
    }
    return value;
}

// Doubles extracted one after the other from a text, as stream extraction in the classic
// locale reads them.
class NumberText {
public:
    void set(std::string_view value) {
        text = value;
        pos = 0;
    }
    std::string_view value() const { return text; }

    bool next(double& number) {
        start = pos;
        return scanNumber(text, pos, number);
    }
    // The last number ended at the end of the text.
    bool exhausted() const { return pos == text.size(); }

    // The word the last failed extraction met; empty at the end of the line.
    std::string_view failedToken() const {
        std::size_t begin = start;
        while (begin < text.size() && isSpace(text[begin])) {
            ++begin;
        }
        std::size_t end = begin;
        while (end < text.size() && !isSpace(text[end])) {
            ++end;
        }
        return text.substr(begin, end - begin);
    }

    // What the last failed extraction met, for a message.
    std::string describeFailure() const {
        const std::string_view token = failedToken();
        if (token.empty()) {
            return "found the end of the line";
        }
        std::string_view digits = token;
        if (!digits.empty() && digits.front() == '+') {
            digits.remove_prefix(1);
        }
        double ignored = 0.0;
        if (std::from_chars(digits.data(), digits.data() + digits.size(), ignored).ec ==
            std::errc::result_out_of_range) {
            return "found " + excerpt(token) + ", which is out of range";
        }
        return "found " + excerpt(token);
    }

private:
    std::string_view text;
    std::size_t pos = 0;
    std::size_t start = 0;
};

const char* knotName(char direction) {
    return direction == 'u' ? "u_knots" : "v_knots";
}

// What a path is when it is not a regular file, for the refusal.
std::string notRegularFile(mode_t mode) {
    const char* kind = S_ISDIR(mode)    ? "a directory"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISFIFO(mode) ? "a FIFO"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "a special file";
    return std::string("not a regular file (") + kind + ")";
}

// The memory of this computer in bytes; 0 when it cannot be told.
std::uint64_t physicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

std::string memoryText(double bytes) {
    char text[32];
    if (bytes >= double(1u << 30)) {
        std::snprintf(text, sizeof text, "%.1f GiB", bytes / double(1u << 30));
    } else {
        std::snprintf(text, sizeof text, "%.0f MiB", bytes / double(1u << 20));
    }
    return text;
}

// Empty when `bytes` of announced data fit into this computer's memory; otherwise the end of
// a refusal saying so.
std::string beyondMemory(double bytes) {
    const std::uint64_t memory = physicalMemory();
    if (memory == 0 || bytes <= static_cast<double>(memory)) {
        return {};
    }
    return "; holding them needs " + memoryText(bytes) + ", more than the " +
           memoryText(static_cast<double>(memory)) + " of memory of this computer";
}

// A file descriptor closed when it goes out of scope.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

// One pass over the lines of a source: each block consumes the lines it needs and leaves the
// current line at the last one it used.
struct SurfaceFileReader::Parse {
    SurfaceFileReader& reader;
    LineSource& source;
    LineSource::Line line;
    // A "Parse error at" trace, given once the failure it belongs to stands.
    std::string pendingTrace;

    bool run();
    bool readKnotBlock(char direction, KnotVector& knots, int& count);
    bool readPointsBlock();
    bool readWeightsBlock();

    // The next kept line; false at the end of the input or when it cannot be read on.
    bool advance() {
        if (!source.next(line)) {
            return false;
        }
        ++reader.lineIndex;
        return true;
    }
    // The failure for a line that is not there: the end of the file, or the input's own.
    bool failAtEnd(const std::string& expected) {
        if (!source.failure().empty()) {
            reader.wasCancelled = source.cancelled();
            return reader.fail(0, source.failure());
        }
        return reader.fail(source.lineCount(), "unexpected end of file; expected " + expected);
    }
    bool fail(const std::string& reason) { return reader.fail(line.number, reason); }
    // Counts the kept lines after the current one, stopping once enough have been seen.
    std::uint64_t countRest(std::uint64_t enough, bool byCapacity) {
        std::uint64_t total = 0;
        source.measureRest([&](std::size_t length) {
            total += byCapacity ? (length + 1) / 2 : 1;
            return total < enough;
        });
        return total;
    }
};

bool SurfaceFileReader::read(const std::string& path) {
    reset();
    // Non-blocking, so that a FIFO without a writer or a device opens at once and can be told
    // apart by its type instead of holding the caller.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int openError = errno;
        struct stat info {};
        // A socket cannot be opened at all; its type is the better reason.
        if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            errorText = notRegularFile(info.st_mode);
        } else {
            errorText = std::strerror(openError);
        }
        return false;
    }
    const OpenFile file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        errorText = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        errorText = notRegularFile(info.st_mode);
        return false;
    }
    LineSource source(fd, static_cast<std::uint64_t>(info.st_size),
                      progressCallback ? &progressCallback : nullptr);
    return parseFrom(source);
}

bool SurfaceFileReader::readText(const std::string& text) {
    reset();
    LineSource source(text);
    return parseFrom(source);
}

void SurfaceFileReader::reset() {
    lines.clear();
    lineIndex = 0xFFFFFFFFu;
    data.clear();
    uKnotsRead = false;
    vKnotsRead = false;
    pointsHeaderSeen = false;
    uKnotCount = 0;
    vKnotCount = 0;
    pointRows = 0;
    pointColumns = 0;
    wasCancelled = false;
    errorText.clear();
    errorLineNumber = 0;
}

bool SurfaceFileReader::parseFrom(LineSource& source) {
    if (source.empty()) {
        if (!source.failure().empty()) {
            wasCancelled = source.cancelled();
            return fail(0, source.failure());
        }
        errorText = "the file is empty";
        return false;
    }
    Parse parse{*this, source, {}, {}};
    bool ok = false;
    try {
        ok = parse.run();
    } catch (const std::bad_alloc&) {
        data.clear();
        ok = fail(0, "there is not enough memory to hold the surface");
    }
    // Every blank and comment line is traced, also those after the last line the parse needed.
    if (traceEnabled()) {
        source.measureRest([](std::size_t) { return true; });
    }
    if (!ok && !parse.pendingTrace.empty()) {
        trace(parse.pendingTrace);
    }
    return ok;
}

bool SurfaceFileReader::fail(int line, const std::string& reason) {
    errorLineNumber = line;
    errorText = line > 0 ? "line " + std::to_string(line) + ": " + reason : reason;
    return false;
}

bool SurfaceFileReader::Parse::run() {
    reader.lineIndex = 0xFFFFFFFFu;
    if (!advance()) {
        return failAtEnd("the orders line");
    }
    {
        Cursor cursor{line.text};
        std::string_view first;
        std::string_view second;
        bool matched = cursor.digits(first);
        if (matched) {
            const std::size_t before = cursor.pos;
            cursor.spaces();
            matched = cursor.pos > before && cursor.digits(second) && cursor.rest().empty();
        }
        if (!matched) {
            return fail("expected the orders line (two whole numbers separated by white "
                        "space), found " +
                        excerpt(line.text));
        }
        const long long orderU = countValue(first);
        const long long orderV = countValue(second);
        if (orderU < 0 || orderV < 0) {
            return fail("an order is too large");
        }
        reader.data.orderU = static_cast<int>(orderU);
        reader.data.orderV = static_cast<int>(orderV);
    }

    while (true) {
        if (!advance()) {
            return failAtEnd("the points header");
        }
        const std::string_view text = line.text;
        if (isHeader(text, "points")) {
            reader.pointsHeaderSeen = true;
            break;
        }
        if (!reader.uKnotsRead && isHeader(text, "u_knots")) {
            if (!readKnotBlock('u', reader.data.knotsU, reader.uKnotCount)) {
                return false;
            }
            reader.uKnotsRead = true;
            continue;
        }
        if (!reader.vKnotsRead && isHeader(text, "v_knots")) {
            if (!readKnotBlock('v', reader.data.knotsV, reader.vKnotCount)) {
                return false;
            }
            reader.vKnotsRead = true;
            continue;
        }
        if (isHeader(text, "u_knots") || isHeader(text, "v_knots")) {
            return fail("a second " + std::string(text.substr(0, 7)) +
                        " block; expected the points header");
        }
        std::string expected = "the points header";
        if (!reader.uKnotsRead || !reader.vKnotsRead) {
            expected = std::string(!reader.uKnotsRead ? "a u_knots header, " : "") +
                       (!reader.vKnotsRead ? "a v_knots header, " : "") + "or the points header";
        }
        return fail("expected " + expected + ", found " + excerpt(text));
    }
    if (!readPointsBlock()) {
        return false;
    }
    // The weights block, when the first line after the points opens one; any other line
    // there, and every line after the weights, is ignored.
    if (!advance()) {
        if (!source.failure().empty()) {
            reader.wasCancelled = source.cancelled();
            return reader.fail(0, source.failure());
        }
        return true;
    }
    return !isHeader(line.text, "weights") || readWeightsBlock();
}

// The count a knot header announces is refused when the lines from the header on cannot hold
// that many numbers: two numbers are always parted by at least one character that is not a
// digit, so a line of n characters holds at most (n + 1) / 2. Reading the values first and
// looking at the rest of the file only when they fall short gives the same answer, since
// values that were read were there.
bool SurfaceFileReader::Parse::readKnotBlock(char direction, KnotVector& knots, int& count) {
    const std::string name = knotName(direction);
    const int headerLine = line.number;
    Cursor cursor{line.text};
    std::string_view digits;
    if (!cursor.literal(name) || !cursor.index(digits)) {
        return fail("expected the " + name + " header");
    }
    const long long announced = countValue(digits);
    if (announced < 0) {
        return fail("the " + name + " count " + excerpt(digits) + " is too large");
    }
    count = static_cast<int>(announced);
    std::uint64_t capacity = (line.text.size() + 1) / 2;

    std::string rest(strip(cursor.rest()));
    if (rest.empty()) {
        if (!advance()) {
            return failAtEnd("\"=\" after the " + name + " header");
        }
        capacity += (line.text.size() + 1) / 2;
        rest = line.text;
    }
    if (rest.front() != '=') {
        return fail("expected \"=\" after the " + name + " header");
    }
    const auto refuseCount = [&] {
        knots.clear();
        pendingTrace.clear();
        return reader.fail(headerLine, "the " + name + " header announces " +
                                           std::to_string(count) +
                                           " values, more than the rest of the file holds");
    };
    std::uint64_t remaining = 0;
    if (source.remainingBytes(remaining) &&
        static_cast<std::uint64_t>(count) > capacity + (remaining + 1) / 2) {
        return refuseCount();
    }
    const std::string tooMuch = beyondMemory(double(count) * sizeof(double));
    if (!tooMuch.empty()) {
        return reader.fail(headerLine, "the " + name + " header announces " +
                                           std::to_string(count) + " values" + tooMuch);
    }
    if (count == 0) {
        return true;
    }
    // Any failure below stands only if the count itself is not refused.
    const auto failValues = [&](bool failed) {
        if (!source.failure().empty()) {
            return failed;
        }
        if (static_cast<std::uint64_t>(count) > capacity) {
            capacity += countRest(static_cast<std::uint64_t>(count) - capacity, true);
        }
        if (source.failure().empty() && static_cast<std::uint64_t>(count) > capacity) {
            return refuseCount();
        }
        return failed;
    };
    knots.reserve(static_cast<std::size_t>(std::min(count, 1 << 16)));

    NumberText values;
    values.set(strip(std::string_view(rest).substr(1)));
    const auto expectedValue = [&](int i) {
        return name + " value " + std::to_string(i + 1) + " of " + std::to_string(count);
    };
    if (values.value().empty()) {
        if (!advance()) {
            return failValues(failAtEnd(expectedValue(0)));
        }
        capacity += (line.text.size() + 1) / 2;
        values.set(line.text);
    }
    for (int i = 0; i < count; ++i) {
        double number = 0.0;
        if (!values.next(number)) {
            pendingTrace = "Parse error at " + std::string(values.value());
            return failValues(
                fail("expected " + expectedValue(i) + ", " + values.describeFailure()));
        }
        knots.push_back(number);
        if (values.exhausted() && i + 1 < count) {
            if (!advance()) {
                return failValues(failAtEnd(expectedValue(i + 1)));
            }
            capacity += (line.text.size() + 1) / 2;
            values.set(line.text);
        }
    }
    return true;
}

// The points header is refused when fewer lines follow than the points it announces, each point
// taking a line of its own. As with the knots, the lines are counted only when the points fall
// short.
bool SurfaceFileReader::Parse::readPointsBlock() {
    const int headerLine = line.number;
    Cursor cursor{line.text};
    std::string_view rowDigits;
    std::string_view columnDigits;
    if (!cursor.literal("points") || !cursor.index(rowDigits)) {
        return fail("expected the points header");
    }
    if (!cursor.index(columnDigits)) {
        return fail("expected the number of points per row in the points header "
                    "\"points[rows][columns] =\"");
    }
    const long long rows = countValue(rowDigits);
    const long long columns = countValue(columnDigits);
    if (rows < 0 || columns < 0) {
        return fail("a count of the points header is too large");
    }
    reader.pointRows = static_cast<int>(rows);
    reader.pointColumns = static_cast<int>(columns);
    std::uint64_t linesSeen = 1;

    std::string rest(strip(cursor.rest()));
    if (rest.empty()) {
        if (!advance()) {
            return failAtEnd("\"=\" after the points header");
        }
        ++linesSeen;
        rest = line.text;
    }
    if (rest.front() != '=') {
        return fail("expected \"=\" after the points header");
    }
    // An empty grid needs no point lines.
    if (rows == 0) {
        return true;
    }
    // Rows of no points would hold nothing but still cost memory.
    if (columns == 0) {
        return reader.fail(headerLine, "the points header announces " + std::to_string(rows) +
                                           " rows of no points");
    }
    const std::uint64_t points = static_cast<std::uint64_t>(rows * columns);
    const std::string announced = "the points header announces " + std::to_string(rows) + " x " +
                                  std::to_string(columns) + " points";
    ControlGrid& grid = reader.data.grid;
    const auto refuseCount = [&] {
        grid.clear();
        pendingTrace.clear();
        return reader.fail(headerLine, announced + ", more than the rest of the file holds");
    };
    // Each further kept line takes at least two bytes, its line end included.
    std::uint64_t remaining = 0;
    const bool sized = source.remainingBytes(remaining);
    if (sized && points > linesSeen + (remaining + 1) / 2) {
        return refuseCount();
    }
    const std::string tooMuch = beyondMemory(double(points) * sizeof(Point3));
    if (!tooMuch.empty()) {
        return reader.fail(headerLine, announced + tooMuch);
    }
    const auto failPoints = [&](bool failed) {
        if (!source.failure().empty()) {
            return failed;
        }
        if (points > linesSeen) {
            linesSeen += countRest(points - linesSeen, false);
        }
        if (source.failure().empty() && points > linesSeen) {
            return refuseCount();
        }
        return failed;
    };
    // Room for the whole grid at once, when the file is large enough to hold it (a point line
    // takes at least six bytes): no row is copied while it grows.
    const bool reserve = sized && points <= remaining / 6 + 1;
    if (reserve) {
        grid.reserve(static_cast<std::size_t>(rows));
    }

    const auto expectedPoint = [&](long long row, long long column) {
        return "point " + std::to_string(column + 1) + " of row " + std::to_string(row + 1) +
               " (three numbers x y z)";
    };
    NumberText text;
    text.set(strip(std::string_view(rest).substr(1)));
    if (text.value().empty()) {
        if (!advance()) {
            return failPoints(failAtEnd(expectedPoint(0, 0)));
        }
        ++linesSeen;
        text.set(line.text);
    }
    // Each row's points are read in one run of lines where they take the common form; a line
    // that does not is read on its own, with the messages of the line it is.
    bool held = true;
    for (long long row = 0; row < rows; ++row) {
        std::vector<Point3>& pointRow = grid.emplace_back();
        if (reserve) {
            pointRow.reserve(static_cast<std::size_t>(columns));
        }
        long long column = 0;
        while (column < columns) {
            if (!held) {
                const std::size_t got =
                    source.nextTriples(pointRow, static_cast<std::size_t>(columns - column), line);
                reader.lineIndex += static_cast<std::uint32_t>(got);
                linesSeen += got;
                column += static_cast<long long>(got);
                if (column == columns) {
                    break;
                }
                if (!advance()) {
                    return failPoints(failAtEnd(expectedPoint(row, column)));
                }
                ++linesSeen;
                text.set(line.text);
            }
            double x = 0.0;
            double y = 0.0;
            double z = 0.0;
            if (!text.next(x) || !text.next(y) || !text.next(z)) {
                pendingTrace = "Parse error at " + std::string(text.value());
                return failPoints(
                    fail("expected " + expectedPoint(row, column) + ", " + text.describeFailure()));
            }
            pointRow.emplace_back(x, y, z);
            held = false;
            ++column;
        }
    }
    return true;
}

namespace {

// "nan", "inf" or "infinity" with an optional sign, in any letter case: values the format does
// not read as numbers, named as such in the refusal of a weight.
bool namesNonFinite(std::string_view token) {
    if (!token.empty() && (token.front() == '+' || token.front() == '-')) {
        token.remove_prefix(1);
    }
    std::string word;
    for (char c : token.substr(0, 9)) {
        word += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return word == "nan" || word == "inf" || word == "infinity";
}

} // namespace

// The weights of the control points in the points block's layout, one a line. The points
// block has read as many lines as there are points, so the block holds no more than they do.
bool SurfaceFileReader::Parse::readWeightsBlock() {
    Cursor cursor{line.text};
    std::string_view rowDigits;
    std::string_view columnDigits;
    if (!cursor.literal("weights") || !cursor.index(rowDigits)) {
        return fail("expected the weights header");
    }
    if (!cursor.index(columnDigits)) {
        return fail("expected the number of weights per row in the weights header "
                    "\"weights[rows][columns] =\"");
    }
    const long long rows = countValue(rowDigits);
    const long long columns = countValue(columnDigits);
    if (rows != reader.pointRows || columns != reader.pointColumns) {
        return fail("the weights header announces " + std::string(rowDigits) + " x " +
                    std::string(columnDigits) + " weights, but the points block holds " +
                    std::to_string(reader.pointRows) + " x " + std::to_string(reader.pointColumns) +
                    " points");
    }
    std::string rest(strip(cursor.rest()));
    if (rest.empty()) {
        if (!advance()) {
            return failAtEnd("\"=\" after the weights header");
        }
        rest = line.text;
    }
    if (rest.front() != '=') {
        return fail("expected \"=\" after the weights header");
    }
    if (rows == 0) {
        return true;
    }
    const auto expectedWeight = [](long long row, long long column) {
        return "weight " + std::to_string(column + 1) + " of row " + std::to_string(row + 1);
    };
    WeightGrid& weights = reader.data.weights;
    weights.reserve(static_cast<std::size_t>(rows));
    NumberText text;
    text.set(strip(std::string_view(rest).substr(1)));
    if (text.value().empty()) {
        if (!advance()) {
            return failAtEnd(expectedWeight(0, 0));
        }
        text.set(line.text);
    }
    for (long long row = 0; row < rows; ++row) {
        std::vector<double>& weightRow = weights.emplace_back();
        weightRow.reserve(static_cast<std::size_t>(columns));
        for (long long column = 0; column < columns; ++column) {
            double w = 0.0;
            if (!text.next(w)) {
                pendingTrace = "Parse error at " + std::string(text.value());
                if (namesNonFinite(text.failedToken())) {
                    return fail(expectedWeight(row, column) + " is " + excerpt(text.failedToken()) +
                                "; weights are finite numbers above 0");
                }
                return fail("expected " + expectedWeight(row, column) + " (a number above 0), " +
                            text.describeFailure());
            }
            // Written so that a weight that is not a number is refused too.
            if (!(w > 0.0)) {
                return fail(expectedWeight(row, column) + " is " + shortestText(w) +
                            "; weights are finite numbers above 0");
            }
            weightRow.push_back(w);
            if (column + 1 < columns || row + 1 < rows) {
                if (!advance()) {
                    const long long nextRow = column + 1 < columns ? row : row + 1;
                    const long long nextColumn = column + 1 < columns ? column + 1 : 0;
                    return failAtEnd(expectedWeight(nextRow, nextColumn) +
                                     " (the weights block is cut short)");
                }
                text.set(line.text);
            }
        }
    }
    return true;
}
