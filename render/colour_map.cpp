// The diverging colour map, its percentile range and legend, and the zebra stripe coordinates.
#include "render/colour_map.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// A diverging palette from blue through a light neutral to red, at -1, -1/2, 0, 1/2 and 1 of
// the range (ColorBrewer's red-blue scheme).
constexpr Rgb kStops[5] = {
    {33, 102, 172}, {103, 169, 207}, {247, 247, 247}, {239, 138, 98}, {178, 24, 43},
};

std::uint8_t mix(std::uint8_t a, std::uint8_t b, double f) {
    return static_cast<std::uint8_t>(std::lround(a + (b - a) * f));
}

// Colours evenly spaced over the bar of the legend, low end first.
constexpr int kBarColours = 33;

} // namespace

std::size_t percentileRank(std::size_t n, double fraction) {
    if (n == 0) {
        return 0;
    }
    const double rank = std::ceil(fraction * static_cast<double>(n));
    return std::clamp<std::size_t>(static_cast<std::size_t>(std::max(rank, 1.0)), 1, n);
}

double magnitudePercentile(const std::vector<double>& values, double fraction) {
    std::vector<double> magnitudes;
    magnitudes.reserve(values.size());
    for (double v : values) {
        if (std::isfinite(v)) {
            magnitudes.push_back(std::fabs(v));
        }
    }
    const std::size_t rank = percentileRank(magnitudes.size(), fraction);
    if (rank == 0) {
        return 0.0;
    }
    const auto nth = magnitudes.begin() + static_cast<std::ptrdiff_t>(rank - 1);
    std::nth_element(magnitudes.begin(), nth, magnitudes.end());
    return *nth;
}

Rgb divergingColour(double value, double range) {
    if (!std::isfinite(value)) {
        return kNoValueColour;
    }
    if (!(range > 0.0)) {
        return kStops[2];
    }
    // Position on the stops, 0 .. 4; the neutral colour at 2 is value 0 whatever the range.
    const double t = 2.0 + 2.0 * std::clamp(value / range, -1.0, 1.0);
    const int low = std::min(static_cast<int>(t), 3);
    const double f = t - low;
    const Rgb& a = kStops[low];
    const Rgb& b = kStops[low + 1];
    return {mix(a.r, b.r, f), mix(a.g, b.g, f), mix(a.b, b.b, f)};
}

ValueColours colourByValue(const std::vector<double>& values, const std::string& name) {
    ValueColours result;
    double range = magnitudePercentile(values, kMapPercentile);
    if (range == 0.0) {
        // Fewer than the last few percent differ from 0: their largest sets the range.
        for (double v : values) {
            if (std::isfinite(v)) {
                range = std::max(range, std::fabs(v));
            }
        }
    }
    result.colours.reserve(values.size());
    for (double v : values) {
        result.colours.push_back(divergingColour(v, range));
    }
    result.legend.name = name;
    result.legend.low = -range;
    result.legend.high = range;
    if (range == 0.0) {
        result.legend.low = 0.0;
        result.legend.bar.assign(kBarColours, divergingColour(0.0, 0.0));
    } else {
        for (int k = 0; k < kBarColours; ++k) {
            const double f = static_cast<double>(k) / (kBarColours - 1);
            result.legend.bar.push_back(divergingColour((2.0 * f - 1.0) * range, range));
        }
    }
    return result;
}

ValueColours colourByValueInRange(const std::vector<double>& values, const std::string& name,
                                  double low, double high) {
    ValueColours result;
    const double middle = 0.5 * (low + high);
    const double half = 0.5 * (high - low);
    result.colours.reserve(values.size());
    for (double v : values) {
        result.colours.push_back(divergingColour(v - middle, half));
    }
    result.legend.name = name;
    result.legend.low = low;
    result.legend.high = high;
    result.legend.fixed = true;
    for (int k = 0; k < kBarColours; ++k) {
        const double f = static_cast<double>(k) / (kBarColours - 1);
        result.legend.bar.push_back(divergingColour((2.0 * f - 1.0) * half, half));
    }
    return result;
}

std::vector<float> zebraCoordinates(const std::vector<Point3>& normals, int stripes) {
    std::vector<float> coordinates;
    coordinates.reserve(normals.size());
    // Half a turn, pi, holds `stripes` stripes: stripes / 2 black and white pairs.
    const double scale = 0.5 * stripes / std::numbers::pi;
    for (const Point3& n : normals) {
        const double angle = n.y == 0.0 && n.z == 0.0 ? 0.0 : std::atan2(n.y, n.z);
        coordinates.push_back(static_cast<float>(scale * angle));
    }
    return coordinates;
}
