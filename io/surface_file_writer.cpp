// Writes a surface's data as ".dat" text: orders, knot vectors, the control grid and weights.
#include "io/surface_file_writer.h"

#include <charconv>
#include <string>

namespace {

// The shortest text that reads back as the same double (0.5, -5, 0.3333333333333333).
void appendNumber(std::string& out, double value) {
    char buffer[64];
    // The shortest form of a double takes at most 24 characters, so the buffer cannot run out and
    // the error code needs no check. Unlike printf, to_chars ignores the locale, so the decimal
    // mark stays a point.
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // No terminating zero is written, so the text ends at result.ptr.
    out.append(buffer, result.ptr);
}

// Knots {0, 0, 0.5, 1} under the name u_knots give "u_knots[4] = 0 0 0.5 1 " and a newline; an
// empty vector gives "u_knots[0] = ".
void appendKnotLine(std::string& out, const char* name, const KnotVector& knots) {
    out += name;
    out += '[';
    out += std::to_string(knots.size());
    out += "] = ";
    for (double knot : knots) {
        appendNumber(out, knot);
        out += ' ';
    }
    out += '\n';
}

} // namespace

std::string surfaceFileText(const SurfaceFileData& data) {
    return surfaceFileText(data.orderU, data.orderV, data.knotsU, data.knotsV, data.grid,
                           data.weights);
}

namespace {

// Builds the text into out; with a sink, hands out over whenever it holds a piece's worth.
class TextBuilder {
public:
    TextBuilder(std::string& out, const TextSink* sink) : m_out(out), m_sink(sink) {}

    std::string& out() { return m_out; }
    // A point or a line is done: hands the text over once it fills a piece.
    bool maybeFlush() { return m_sink == nullptr || m_out.size() < kTextPieceBytes || flush(); }
    bool flush() {
        if (m_sink == nullptr || m_out.empty()) {
            return true;
        }
        const bool taken = (*m_sink)(m_out);
        m_out.clear();
        return taken;
    }

private:
    std::string& m_out;
    const TextSink* m_sink;
};

bool buildText(TextBuilder& builder, int orderU, int orderV, const KnotVector& knotsU,
               const KnotVector& knotsV, const ControlGrid& grid, const WeightGrid& weights) {
    std::string& out = builder.out();
    out += std::to_string(orderU);
    out += ' ';
    out += std::to_string(orderV);
    out += '\n';
    appendKnotLine(out, "u_knots", knotsU);
    appendKnotLine(out, "v_knots", knotsV);
    out += "points[";
    out += std::to_string(grid.size());
    out += "][";
    out += std::to_string(grid.empty() ? 0 : grid[0].size());
    out += "] = \n";
    for (const std::vector<Point3>& row : grid) {
        for (const Point3& p : row) {
            appendNumber(out, p.x);
            out += ' ';
            appendNumber(out, p.y);
            out += ' ';
            appendNumber(out, p.z);
            out += '\n';
            if (!builder.maybeFlush()) {
                return false;
            }
        }
        out += '\n';
    }
    // A polynomial surface's file stays as it always was.
    if (!anyWeightBesidesOne(weights)) {
        return builder.flush();
    }
    out += "weights[";
    out += std::to_string(weights.size());
    out += "][";
    out += std::to_string(weights.empty() ? 0 : weights[0].size());
    out += "] = \n";
    for (const std::vector<double>& row : weights) {
        for (double w : row) {
            appendNumber(out, w);
            out += '\n';
            if (!builder.maybeFlush()) {
                return false;
            }
        }
        out += '\n';
    }
    return builder.flush();
}

} // namespace

std::string surfaceFileText(int orderU, int orderV, const KnotVector& knotsU,
                            const KnotVector& knotsV, const ControlGrid& grid,
                            const WeightGrid& weights) {
    // Room for the longest text every number could take, asked for once: the pages a shorter
    // text never reaches are never touched, while growing by doubling would hold the old and the
    // new buffer at once (three times the text of a large surface).
    constexpr std::size_t kNumberRoom = 26;
    std::size_t room = 128 + (knotsU.size() + knotsV.size()) * kNumberRoom;
    for (const std::vector<Point3>& row : grid) {
        room += 1 + row.size() * 3 * kNumberRoom;
    }
    for (const std::vector<double>& row : weights) {
        room += 1 + row.size() * kNumberRoom;
    }
    std::string out;
    out.reserve(room);
    TextBuilder builder(out, nullptr);
    buildText(builder, orderU, orderV, knotsU, knotsV, grid, weights);
    return out;
}

bool writeSurfaceFileText(int orderU, int orderV, const KnotVector& knotsU,
                          const KnotVector& knotsV, const ControlGrid& grid,
                          const WeightGrid& weights, const TextSink& sink) {
    // A piece and the longest point or weight line that can follow it.
    std::string out;
    out.reserve(kTextPieceBytes + 256 + (knotsU.size() + knotsV.size()) * 26);
    TextBuilder builder(out, &sink);
    return buildText(builder, orderU, orderV, knotsU, knotsV, grid, weights);
}
