// Colours for values over the shading samples and the legend that explains them: a diverging map
// symmetric about zero, and the stripe coordinates of the zebra map. No OpenGL.
#pragma once

#include "kernel/point3.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Three bytes, red, green, blue, in that order: an array of them is an OpenGL colour array.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    bool operator==(const Rgb& other) const = default;
};

// The colour of a sample that has no value (its normal is zero).
inline constexpr Rgb kNoValueColour{128, 128, 128};

// The fraction of |value| that sets a map's range: one spike does not wash the map out.
inline constexpr double kMapPercentile = 0.98;

// The 1-based rank, from the smallest, of the nearest-rank percentile among n values:
// ceil(fraction * n), at least 1; 0 when n is 0.
std::size_t percentileRank(std::size_t n, double fraction);
// The nearest-rank percentile of |value| over the finite values: the smallest magnitude that
// at least that fraction of them do not exceed; 0 when none is finite.
double magnitudePercentile(const std::vector<double>& values, double fraction);

// The colour of value on the diverging map over [-range, range]: blue below zero, a light
// neutral at zero, red above, the colours of v and -v mirror images; values beyond the range
// take the end colours. A range of 0 or less (everything zero) gives the neutral colour for
// every value; a value that is not finite gives kNoValueColour.
Rgb divergingColour(double value, double range);

// What the legend shows: the quantity, the values at the ends of the bar and its colours from
// the low end to the high end. Both ends are 0 when every value is.
struct Legend {
    std::string name;
    double low = 0.0;
    double high = 0.0;
    std::vector<Rgb> bar;
    // A fixed range: values beyond an end take its colour, which the legend marks ("> 0.5").
    bool fixed = false;
    // Lines under the name (a summary of the values, what has none).
    std::vector<std::string> notes;
};

struct ValueColours {
    std::vector<Rgb> colours;
    Legend legend;
};

// A colour per value, on the diverging map whose range is the kMapPercentile percentile of
// |value|, or the largest |value| when that percentile is 0; values that are not finite take
// kNoValueColour and do not count.
ValueColours colourByValue(const std::vector<double>& values, const std::string& name);

// A colour per value over the fixed range [low, high] (low < high): low in the blue end
// colour, high in the red one, their middle neutral; values beyond an end take its colour,
// values that are not finite kNoValueColour. The legend is marked fixed.
ValueColours colourByValueInRange(const std::vector<double>& values, const std::string& name,
                                  double low, double high);

// The zebra map's texture coordinate of each sample: stripes of a fixed environment of light
// bars parallel to the world x axis, seen through the normal, so that the stripes depend on
// the normal alone. One unit of the coordinate is one black and one white stripe; `stripes`
// stripes span half a turn of the normal about x. A zero normal gives 0.
std::vector<float> zebraCoordinates(const std::vector<Point3>& normals, int stripes);
