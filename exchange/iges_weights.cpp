// IGES entity 128 parameter data, read for its weights.
#include "exchange/iges_weights.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string_view>

namespace {

// Gives the shortest digits that read back as the same double, so a refused weight of -1e-300
// shows as that in the message, where std::to_string would print -0.000000.
std::string number(double value) {
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// An IGES real: digits with E or D exponents, blanks around; false for anything else.
bool parseReal(std::string_view text, double& value) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    // std::from_chars takes no leading plus sign, so it is dropped first.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    // A field left blank counts as unreadable, which makes igesSurfaceWeights pass over the whole
    // entity.
    if (text.empty()) {
        return false;
    }
    const char* end = text.data() + text.size();
    const std::from_chars_result r = std::from_chars(text.data(), end, value);
    if (r.ec == std::errc() && r.ptr == end) {
        return true;
    }
    if (r.ec == std::errc::result_out_of_range) {
        // Beyond a double: strtod gives the infinity or 0 the translator would read.
        const std::string copy(text);
        value = std::strtod(copy.c_str(), nullptr);
        return true;
    }
    // With a D exponent std::from_chars stops at the letter: "1.5D+02" gives 1.5 with "D+02" left
    // over. The copy "1.5E+02" then reads as 150. The second call cannot recurse again, as its
    // text holds no D.
    if (text.find_first_of("Dd") == std::string_view::npos) {
        return false;
    }
    std::string copy(text);
    for (char& c : copy) {
        if (c == 'D' || c == 'd') {
            c = 'E';
        }
    }
    return parseReal(copy, value);
}

// Plain equality takes 0.0 and -0.0 as the same, hence the sign test. A NaN equals nothing, so a
// surface with one in its knots or poles never matches.
bool sameBits(double a, double b) {
    return a == b && std::signbit(a) == std::signbit(b);
}

} // namespace

// Works in two passes: the lines are sorted by section and the parameter text of each entity 128
// is joined, then each joined text is split into numbers. An entity that does not parse is left
// out without an error, and a file that does not open gives an empty result. The ordered map
// returns the surfaces by ascending directory entry.
std::vector<IgesSurfaceWeights> igesSurfaceWeights(const std::string& path) {
    std::vector<IgesSurfaceWeights> found;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::map<int, std::string> parameters; // by directory entry
    std::map<int, int> types;
    char parameterDelimiter = ',';
    char recordDelimiter = ';';
    bool globalRead = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.size() < 73) {
            continue;
        }
        const char section = line[72];
        if (section == 'G' && !globalRead) {
            // "1Ha" and "1Hb" name other delimiters; the default ones otherwise.
            globalRead = true;
            // With "1H//1H#/" the parameter delimiter is the '/' at index 2 and the record
            // delimiter the '#' at index 6.
            if (line.rfind("1H", 0) == 0 && line.size() > 3) {
                parameterDelimiter = line[2];
                if (line.size() > 7 && line.compare(4, 2, "1H") == 0) {
                    recordDelimiter = line[6];
                }
            }
        } else if (section == 'D') {
            // A directory entry takes two lines. The odd-numbered first one carries the entity
            // type in its first 8 columns, and its number is what parameter lines refer to.
            const int sequence = std::atoi(line.substr(73).c_str());
            if (sequence % 2 == 1) {
                types[sequence] = std::atoi(line.substr(0, 8).c_str());
            }
        } else if (section == 'P') {
            const int entry = std::atoi(line.substr(64, 8).c_str());
            const auto type = types.find(entry);
            // Relies on the directory section coming before the parameter section, so that the
            // type is already known here.
            if (type != types.end() && type->second == 128) {
                parameters[entry].append(line, 0, 64);
            }
        }
    }
    for (const auto& [entry, text] : parameters) {
        const std::string_view record =
            std::string_view(text).substr(0, text.find(recordDelimiter));
        std::vector<double> values;
        // The bound is inclusive so that the field after the last delimiter is read too; from then
        // becomes size + 1 and ends the loop.
        for (std::size_t from = 0; from <= record.size();) {
            std::size_t to = record.find(parameterDelimiter, from);
            if (to == std::string_view::npos) {
                to = record.size();
            }
            double v = 0.0;
            if (!parseReal(record.substr(from, to - from), v)) {
                values.clear();
                break;
            }
            values.push_back(v);
            from = to + 1;
        }
        // The ten leading values are the entity type, K1, K2, M1, M2 and five flags. An entity
        // cleared above for an unreadable field also ends here.
        if (values.size() < 10) {
            continue;
        }
        const double k1 = values[1];
        const double k2 = values[2];
        const double m1 = values[3];
        const double m2 = values[4];
        // Written as a negated conjunction so that a NaN fails it too. The upper bounds keep the
        // conversions to int and the products below in range.
        if (!(k1 >= 0 && k2 >= 0 && m1 >= 0 && m2 >= 0 && k1 < 1e6 && k2 < 1e6 && m1 < 100 &&
              m2 < 100)) {
            continue;
        }
        IgesSurfaceWeights surface;
        surface.entity = entry;
        surface.columns = static_cast<int>(k1) + 1;
        surface.rows = static_cast<int>(k2) + 1;
        surface.polynomial = values[7] != 0.0;
        // Control points plus order: K1 = 3 and M1 = 3 give 4 columns of order 4, so 8 knots.
        const std::size_t nu = static_cast<std::size_t>(k1 + m1 + 2);
        const std::size_t nv = static_cast<std::size_t>(k2 + m2 + 2);
        const std::size_t count = static_cast<std::size_t>(surface.columns) * surface.rows;
        // Each control point takes one weight and three coordinates. A bilinear patch of 2 x 2
        // points needs 10 + 4 + 4 + 16 = 34 values. The check must precede the iterator steps
        // below, which would otherwise run past the end.
        if (values.size() < 10 + nu + nv + 4 * count) {
            continue; // short data: the translator's damage check speaks of it
        }
        auto at = values.begin() + 10;
        surface.knotsU.assign(at, at + static_cast<std::ptrdiff_t>(nu));
        at += static_cast<std::ptrdiff_t>(nu);
        surface.knotsV.assign(at, at + static_cast<std::ptrdiff_t>(nv));
        at += static_cast<std::ptrdiff_t>(nv);
        surface.weights.assign(at, at + static_cast<std::ptrdiff_t>(count));
        at += static_cast<std::ptrdiff_t>(count);
        surface.poles.assign(at, at + static_cast<std::ptrdiff_t>(3 * count));
        found.push_back(std::move(surface));
    }
    return found;
}

std::string igesWeightsRefusal(const std::vector<IgesSurfaceWeights>& surfaces) {
    for (const IgesSurfaceWeights& s : surfaces) {
        if (s.polynomial) {
            continue;
        }
        // Stops at the first bad weight. Its number in the message counts from 1 along U first:
        // with 4 columns, weight 6 is the second of the second row.
        for (std::size_t k = 0; k < s.weights.size(); ++k) {
            const double w = s.weights[k];
            if (!std::isfinite(w) || !(w > 0.0)) {
                return "entity " + std::to_string(s.entity) + " (line D" +
                       std::to_string(s.entity) + "): the surface's weight " +
                       std::to_string(k + 1) + " is " + number(w) +
                       (std::isfinite(w) ? ": a rational surface needs weights above 0"
                                         : ": weights must be finite numbers");
            }
        }
    }
    return {};
}

void restoreIgesWeights(const std::vector<IgesSurfaceWeights>& surfaces, SurfaceFileData& data) {
    for (const IgesSurfaceWeights& s : surfaces) {
        // The size comparisons come first because the loops below index data by the entity's
        // counts; every row of the grid is taken to be as long as the first.
        if (s.polynomial || data.grid.size() != static_cast<std::size_t>(s.rows) ||
            data.grid.empty() || data.grid[0].size() != static_cast<std::size_t>(s.columns) ||
            data.knotsU.size() != s.knotsU.size() || data.knotsV.size() != s.knotsV.size()) {
            continue;
        }
        // The match is exact, with no tolerance: if the translator altered a single knot or
        // coordinate, the entity is passed over and data keeps the weights it has.
        bool same = true;
        for (std::size_t k = 0; same && k < s.knotsU.size(); ++k) {
            same = sameBits(data.knotsU[k], s.knotsU[k]);
        }
        for (std::size_t k = 0; same && k < s.knotsV.size(); ++k) {
            same = sameBits(data.knotsV[k], s.knotsV[k]);
        }
        for (int j = 0; same && j < s.rows; ++j) {
            for (int i = 0; same && i < s.columns; ++i) {
                // Poles are stored row by row along U, three numbers each: with 4 columns, j = 2
                // and i = 1 give k = 9, at poles 27 to 29.
                const std::size_t k = static_cast<std::size_t>(j) * s.columns + i;
                const Point3& p = data.grid[j][i];
                same = sameBits(p.x, s.poles[3 * k]) && sameBits(p.y, s.poles[3 * k + 1]) &&
                       sameBits(p.z, s.poles[3 * k + 2]);
            }
        }
        if (!same) {
            continue;
        }
        WeightGrid weights(static_cast<std::size_t>(s.rows), std::vector<double>(s.columns));
        for (int j = 0; j < s.rows; ++j) {
            for (int i = 0; i < s.columns; ++i) {
                weights[j][i] = s.weights[static_cast<std::size_t>(j) * s.columns + i];
            }
        }
        // All weights equal is the polynomial surface of the same poles.
        bool equal = true;
        // Weights that are all 2, say, cancel out of the quotient, so the grid is left empty and
        // any weights data held are cleared.
        for (const double w : s.weights) {
            equal = equal && w == s.weights[0];
        }
        data.weights = equal ? WeightGrid{} : weights;
        // The first matching entity settles it; later ones with the same knots and poles are not
        // looked at.
        return;
    }
}
