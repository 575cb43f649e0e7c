// Shared parts of velorin-tool's commands.
#include "tools/tool_support.h"

#include "io/atomic_write.h"
#include "io/number_scan.h"
#include "render/display_table.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <tuple>
#include <unistd.h>

namespace tool {
namespace {

// Standard output through write(2), so that the reason of a failed write is known: the stream
// alone would only say that it failed.
class CheckedOutput : public std::streambuf {
public:
    // The put area spans the whole buffer with no byte held back, so overflow() must empty it
    // before it can store the character that did not fit.
    CheckedOutput() { setp(buffer, buffer + sizeof buffer); }
    // errno of the first failed write; 0 while every write succeeded.
    int error() const { return error_; }

protected:
    int_type overflow(int_type c) override {
        if (!flush()) {
            return traits_type::eof();
        }
        // The stream may call overflow() with eof to ask for a flush alone; then there is no
        // character to store.
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        // Eof as the result means failure, so a successful call made with eof has to return some
        // other value.
        return traits_type::not_eof(c);
    }
    // The -1 makes std::cout.flush() set badbit on the stream.
    int sync() override { return flush() ? 0 : -1; }

private:
    bool flush() {
        const char* data = pbase();
        std::size_t left = static_cast<std::size_t>(pptr() - pbase());
        // Empties the put area first, so it is free again even after a failure; the bytes stay in
        // place and data still points at them.
        setp(buffer, buffer + sizeof buffer);
        // After a failure the rest is dropped: the run's outcome is already decided.
        while (left > 0 && error_ == 0) {
            const ssize_t written = ::write(STDOUT_FILENO, data, left);
            // Interrupted by a signal before any byte was taken: the same range is tried again.
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written < 0) {
                error_ = errno;
                break;
            }
            // write may take only part: if 4096 of 65536 bytes go out, the next round starts at
            // byte 4096 with 61440 left.
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        return error_ == 0;
    }

    char buffer[1 << 16];
    int error_ = 0;
};

// Never destroyed: std::cout is flushed once more at exit, after function-local statics are gone.
CheckedOutput& standardOutput() {
    static CheckedOutput* const output = new CheckedOutput;
    return *output;
}

// Returns false so that a parser can report and fail in one return statement.
bool badArgument(const std::string& name, const std::string& what, const std::string& text) {
    std::cerr << "velorin-tool: " << name << " must be " << what << ", not \"" << text << "\"\n";
    return false;
}

} // namespace

int usageError() {
    std::cerr << "usage: velorin-tool COMMAND FILE ... (velorin-tool --help for the commands)\n";
    return kUsage;
}

bool parseNumber(const std::string& text, const std::string& name, double& value) {
    std::size_t pos = 0;
    // The scan has to end at the end of the text, so "12x" is refused although it starts with a
    // number.
    if (text.empty() || isNumberSpace(text[0]) || !scanNumber(text, pos, value) ||
        pos != text.size()) {
        return badArgument(name, "a finite decimal number", text);
    }
    return true;
}

bool parseInteger(const std::string& text, const std::string& name, long long minimum,
                  long long maximum, long long& value) {
    const char* end = text.data() + text.size();
    // from_chars takes a minus sign but no plus sign or leading blank, and reports a number too
    // large for long long as an error. value may be written even when the argument is refused: 500
    // against a range of 1 to 100 leaves 500 there, so use it only after true.
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end || value < minimum ||
        value > maximum) {
        return badArgument(name,
                           "a whole number from " + std::to_string(minimum) + " to " +
                               std::to_string(maximum),
                           text);
    }
    return true;
}

bool readSurfaceFile(const std::string& path, SurfaceFileReader& reader) {
    if (reader.read(path)) {
        return true;
    }
    std::string reason = reader.error();
    if (reader.errorLine() > 0) {
        const std::string prefix = "line " + std::to_string(reader.errorLine()) + ": ";
        if (reason.compare(0, prefix.size(), prefix) == 0) {
            reason.erase(0, prefix.size());
        }
        std::cerr << path << ":" << reader.errorLine() << ": " << reason << "\n";
    } else {
        std::cerr << path << ": " << reason << "\n";
    }
    return false;
}

void openSurface(BSplineSurface& surface, SurfaceFileData&& data) {
    surface.reset();
    freeAllDisplayObjects();
    // data is a named variable here, so without std::move it would be passed as an lvalue.
    surface = BSplineSurface(std::move(data));
    surface.update();
}

json point(const Point3& p) {
    return json::array({p.x, p.y, p.z});
}

json points(const std::vector<Point3>& ps) {
    // Starts as an array, because a default json is null and an empty list would print as null,
    // not [].
    json result = json::array();
    for (const Point3& p : ps) {
        result.push_back(point(p));
    }
    return result;
}

void print(const json& object) {
    std::cout << object.dump() << "\n";
}

int writeSurfaceText(const std::string& text, const std::string& outPath) {
    if (outPath.empty()) {
        // kOk is provisional here: the text may still be in the buffer, and finishOutput() turns a
        // later write failure into kFailed.
        std::cout << text;
        return kOk;
    }
    std::string error;
    if (!writeFileReplacing(outPath, text, error)) {
        std::cerr << outPath << ": " << error << "\n";
        return kFailed;
    }
    return kOk;
}

void checkStandardOutput() {
    // With the signal ignored, a write to a closed pipe fails with EPIPE, which flush() records.
    // The setting survives execv, so the program forward() starts inherits it.
    std::signal(SIGPIPE, SIG_IGN);
    std::cout.rdbuf(&standardOutput());
}

int finishOutput(int code) {
    // Short output reaches write(2) only at this flush, so the error is read after it. A failure
    // replaces the command's own code, even kUndrawable.
    std::cout.flush();
    const int error = standardOutput().error();
    if (error != 0) {
        std::cerr << "velorin-tool: cannot write standard output: " << std::strerror(error) << "\n";
        return kFailed;
    }
    return code;
}

} // namespace tool

namespace tool {

std::string undrawableReason(const BSplineSurface& surface) {
    if (!surface.isUsable()) {
        return surface.unusableReason();
    }
    const auto [orderU, orderV] = surface.getOrders();
    const auto [columns, rows] = surface.getControlPointCounts();
    const std::size_t haveU = surface.getKnotsU().size();
    const std::size_t haveV = surface.getKnotsV().size();
    // U is tested before V, so when both are short only U is named. With 10 control points of
    // order 4, 14 knots are needed: 12 give the message, 14 or more pass.
    for (const auto& [have, order, count, d] :
         {std::tuple{haveU, orderU, columns, "U"}, std::tuple{haveV, orderV, rows, "V"}}) {
        const std::size_t needed =
            static_cast<std::size_t>(count) + static_cast<std::size_t>(order);
        if (have < needed) {
            return std::string("the knot vector in ") + d + " holds " + std::to_string(have) +
                   " knots, but " + std::to_string(count) + " control points of order " +
                   std::to_string(order) + " need " + std::to_string(needed);
        }
    }
    return {};
}

} // namespace tool
