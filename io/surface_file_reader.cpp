// The ".dat" reader: line preparation, the orders line, the knot blocks and the points block.
#include "io/surface_file_reader.h"

#include "io/number_scan.h"
#include "kernel/trace.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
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

// An upper bound of how many numbers the lines from first on can hold: two numbers are
// always parted by at least one character that is not a digit.
std::size_t numberCapacity(const std::vector<std::string>& lines, std::size_t first) {
    std::size_t total = 0;
    for (std::size_t i = first; i < lines.size(); ++i) {
        total += (lines[i].size() + 1) / 2;
    }
    return total;
}

// Doubles extracted one after the other from a text, as stream extraction in the classic
// locale reads them.
class NumberText {
public:
    void set(std::string value) {
        text = std::move(value);
        pos = 0;
    }
    const std::string& value() const { return text; }

    bool next(double& number) {
        start = pos;
        return scanNumber(text, pos, number);
    }
    // The last number ended at the end of the text.
    bool exhausted() const { return pos == text.size(); }

    // What the last failed extraction met, for a message.
    std::string describeFailure() const {
        std::size_t begin = start;
        while (begin < text.size() && isSpace(text[begin])) {
            ++begin;
        }
        std::size_t end = begin;
        while (end < text.size() && !isSpace(text[end])) {
            ++end;
        }
        if (begin == end) {
            return "found the end of the line";
        }
        std::string_view token(text.data() + begin, end - begin);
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
    std::string text;
    std::size_t pos = 0;
    std::size_t start = 0;
};

const char* knotName(char direction) {
    return direction == 'u' ? "u_knots" : "v_knots";
}

} // namespace

bool SurfaceFileReader::read(const std::string& path) {
    reset();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        errorText = std::strerror(errno);
        return false;
    }
    std::string text;
    // Room for the whole file at once, where its size can be told, spares the copies of a
    // growing buffer.
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) {
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (!error && size <= text.max_size()) {
            text.reserve(static_cast<std::size_t>(size));
        }
    }
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    const bool failed = std::ferror(file) != 0;
    const int readErrno = errno;
    std::fclose(file);
    if (failed) {
        errorText = std::strerror(readErrno);
        return false;
    }
    if (!prepareLines(text)) {
        return false;
    }
    // The lines hold everything parse reads; the text goes before the grid is built.
    std::string().swap(text);
    return parse();
}

bool SurfaceFileReader::readText(const std::string& text) {
    reset();
    return prepareLines(text) && parse();
}

bool SurfaceFileReader::prepareLines(const std::string& text) {
    if (text.empty()) {
        errorText = "the file is empty";
        return false;
    }
    loadLines(text);
    data.clear();
    if (originalLineCount == INT_MAX) {
        errorText = "the file has too many lines";
        return false;
    }
    return true;
}

void SurfaceFileReader::reset() {
    lines.clear();
    lineNumbers.clear();
    lineIndex = 0xFFFFFFFFu;
    data.clear();
    uKnotsRead = false;
    vKnotsRead = false;
    pointsHeaderSeen = false;
    uKnotCount = 0;
    vKnotCount = 0;
    pointRows = 0;
    pointColumns = 0;
    originalLineCount = 0;
    errorText.clear();
    errorLineNumber = 0;
}

// Splits at LF, CRLF and a lone CR, strips each line and drops blank and comment lines,
// remembering each kept line's number in the original text.
void SurfaceFileReader::loadLines(const std::string& text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        if (originalLineCount == INT_MAX) {
            return;
        }
        std::size_t end = begin;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') {
            ++end;
        }
        ++originalLineCount;
        const std::string_view line = strip(std::string_view(text).substr(begin, end - begin));
        if (line.empty()) {
            trace("\"\"");
        } else if (line.front() == '#') {
            trace("#");
        } else {
            lines.emplace_back(line);
            lineNumbers.push_back(originalLineCount);
        }
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n') {
            ++end;
        }
        begin = end + 1;
    }
}

bool SurfaceFileReader::fail(int line, const std::string& reason) {
    errorLineNumber = line;
    errorText = "line " + std::to_string(line) + ": " + reason;
    return false;
}

bool SurfaceFileReader::failAtEnd(const std::string& expected) {
    return fail(originalLineCount, "unexpected end of file; expected " + expected);
}

int SurfaceFileReader::currentLineNumber() const {
    return lineNumbers[lineIndex];
}

bool SurfaceFileReader::nextLine(const std::string& expected) {
    ++lineIndex;
    if (lineIndex >= lines.size()) {
        return failAtEnd(expected);
    }
    return true;
}

bool SurfaceFileReader::parse() {
    lineIndex = 0;
    if (lines.empty()) {
        return failAtEnd("the orders line");
    }
    {
        const std::string& line = lines[0];
        Cursor cursor{line};
        std::string_view first;
        std::string_view second;
        bool matched = cursor.digits(first);
        if (matched) {
            const std::size_t before = cursor.pos;
            cursor.spaces();
            matched = cursor.pos > before && cursor.digits(second) && cursor.rest().empty();
        }
        if (!matched) {
            return fail(currentLineNumber(),
                        "expected the orders line (two whole numbers separated by white "
                        "space), found " +
                            excerpt(line));
        }
        const long long orderU = countValue(first);
        const long long orderV = countValue(second);
        if (orderU < 0 || orderV < 0) {
            return fail(currentLineNumber(), "an order is too large");
        }
        data.orderU = static_cast<int>(orderU);
        data.orderV = static_cast<int>(orderV);
        ++lineIndex;
    }

    while (true) {
        if (lineIndex >= lines.size()) {
            return failAtEnd("the points header");
        }
        const std::string& line = lines[lineIndex];
        if (isHeader(line, "points")) {
            pointsHeaderSeen = true;
            break;
        }
        if (!uKnotsRead && isHeader(line, "u_knots")) {
            if (!readKnotBlock('u', data.knotsU, uKnotCount)) {
                return false;
            }
            uKnotsRead = true;
            continue;
        }
        if (!vKnotsRead && isHeader(line, "v_knots")) {
            if (!readKnotBlock('v', data.knotsV, vKnotCount)) {
                return false;
            }
            vKnotsRead = true;
            continue;
        }
        if (isHeader(line, "u_knots") || isHeader(line, "v_knots")) {
            return fail(currentLineNumber(), std::string("a second ") + line.substr(0, 7) +
                                                 " block; expected the points header");
        }
        std::string expected = "the points header";
        if (!uKnotsRead || !vKnotsRead) {
            expected = std::string(!uKnotsRead ? "a u_knots header, " : "") +
                       (!vKnotsRead ? "a v_knots header, " : "") + "or the points header";
        }
        return fail(currentLineNumber(), "expected " + expected + ", found " + excerpt(line));
    }
    return readPointsBlock();
}

bool SurfaceFileReader::readKnotBlock(char direction, KnotVector& knots, int& count) {
    const std::string name = knotName(direction);
    const std::size_t headerIndex = lineIndex;
    const int headerLine = currentLineNumber();
    Cursor cursor{lines[lineIndex]};
    std::string_view digits;
    if (!cursor.literal(name) || !cursor.index(digits)) {
        return fail(headerLine, "expected the " + name + " header");
    }
    const long long announced = countValue(digits);
    if (announced < 0) {
        return fail(headerLine, "the " + name + " count " + excerpt(digits) + " is too large");
    }
    count = static_cast<int>(announced);

    std::string rest(strip(cursor.rest()));
    if (rest.empty()) {
        if (!nextLine("\"=\" after the " + name + " header")) {
            return false;
        }
        rest = lines[lineIndex];
    }
    if (rest.front() != '=') {
        return fail(currentLineNumber(), "expected \"=\" after the " + name + " header");
    }
    if (static_cast<std::size_t>(count) > numberCapacity(lines, headerIndex)) {
        return fail(headerLine, "the " + name + " header announces " + std::to_string(count) +
                                    " values, more than the rest of the file holds");
    }
    if (count == 0) {
        ++lineIndex;
        return true;
    }

    NumberText values;
    values.set(std::string(strip(std::string_view(rest).substr(1))));
    const auto expectedValue = [&](int i) {
        return name + " value " + std::to_string(i + 1) + " of " + std::to_string(count);
    };
    if (values.value().empty()) {
        if (!nextLine(expectedValue(0))) {
            return false;
        }
        values.set(lines[lineIndex]);
    }
    for (int i = 0; i < count; ++i) {
        double number = 0.0;
        if (!values.next(number)) {
            trace("Parse error at " + values.value());
            return fail(currentLineNumber(),
                        "expected " + expectedValue(i) + ", " + values.describeFailure());
        }
        knots.push_back(number);
        if (values.exhausted() || i + 1 == count) {
            ++lineIndex;
            if (i + 1 < count) {
                if (lineIndex >= lines.size()) {
                    return failAtEnd(expectedValue(i + 1));
                }
                values.set(lines[lineIndex]);
            }
        }
    }
    return true;
}

bool SurfaceFileReader::readPointsBlock() {
    const std::size_t headerIndex = lineIndex;
    const int headerLine = currentLineNumber();
    Cursor cursor{lines[lineIndex]};
    std::string_view rowDigits;
    std::string_view columnDigits;
    if (!cursor.literal("points") || !cursor.index(rowDigits)) {
        return fail(headerLine, "expected the points header");
    }
    if (!cursor.index(columnDigits)) {
        return fail(headerLine, "expected the number of points per row in the points header "
                                "\"points[rows][columns] =\"");
    }
    const long long rows = countValue(rowDigits);
    const long long columns = countValue(columnDigits);
    if (rows < 0 || columns < 0) {
        return fail(headerLine, "a count of the points header is too large");
    }
    pointRows = static_cast<int>(rows);
    pointColumns = static_cast<int>(columns);

    std::string rest(strip(cursor.rest()));
    if (rest.empty()) {
        if (!nextLine("\"=\" after the points header")) {
            return false;
        }
        rest = lines[lineIndex];
    }
    if (rest.front() != '=') {
        return fail(currentLineNumber(), "expected \"=\" after the points header");
    }
    // An empty grid needs no point lines.
    if (rows == 0) {
        ++lineIndex;
        return true;
    }
    // Rows of no points would hold nothing but still cost memory.
    if (columns == 0) {
        return fail(headerLine,
                    "the points header announces " + std::to_string(rows) + " rows of no points");
    }
    // Each point takes one line, the first one possibly the header's.
    if (rows * columns > static_cast<long long>(lines.size() - headerIndex)) {
        return fail(headerLine, "the points header announces " + std::to_string(rows) + " x " +
                                    std::to_string(columns) +
                                    " points, more than the rest of the file holds");
    }

    const auto expectedPoint = [&](int row, int column) {
        return "point " + std::to_string(column + 1) + " of row " + std::to_string(row + 1) +
               " (three numbers x y z)";
    };
    NumberText text;
    text.set(std::string(strip(std::string_view(rest).substr(1))));
    if (text.value().empty()) {
        if (!nextLine(expectedPoint(0, 0))) {
            return false;
        }
        text.set(lines[lineIndex]);
    }
    for (int row = 0; row < pointRows; ++row) {
        data.grid.emplace_back();
        for (int column = 0; column < pointColumns; ++column) {
            double x = 0.0;
            double y = 0.0;
            double z = 0.0;
            if (!text.next(x) || !text.next(y) || !text.next(z)) {
                trace("Parse error at " + text.value());
                return fail(currentLineNumber(), "expected " + expectedPoint(row, column) + ", " +
                                                     text.describeFailure());
            }
            data.grid.back().emplace_back(x, y, z);
            ++lineIndex;
            const bool more = column + 1 < pointColumns || row + 1 < pointRows;
            if (more) {
                if (lineIndex >= lines.size()) {
                    const int nextRow = column + 1 < pointColumns ? row : row + 1;
                    const int nextColumn = column + 1 < pointColumns ? column + 1 : 0;
                    return failAtEnd(expectedPoint(nextRow, nextColumn));
                }
                text.set(lines[lineIndex]);
            }
        }
    }
    return true;
}
