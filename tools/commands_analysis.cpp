// velorin-tool's analysis of a whole surface: the curvatures over a lattice of its domain.
#include "tools/tool_support.h"

#include "render/colour_map.h"
#include "surface/deviation.h"
#include "surface/surface_samples.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <queue>
#include <vector>

namespace tool {
namespace {

constexpr int kDefaultGrid = 101;
constexpr int kSmallestGrid = 2;
constexpr int kLargestGrid = 10000;

// The least, the greatest and the kMapPercentile percentile of |value| of a stream of values,
// with the same nearest rank as the editor's colour maps. Only the largest magnitudes that the
// percentile can be among are kept, at most `keep` of them.
class Statistics {
public:
    // The caller chooses keep for the largest count it may feed in: count - rank + 1 entries are
    // enough to reach the percentile from the top. With rank 98 of 100 values that is 3 entries,
    // the 98th, 99th and 100th smallest.
    explicit Statistics(std::size_t keep) : keep_(keep) {}

    // The least and the greatest follow the signed value, while the heap ranks magnitudes, so -5
    // can be the minimum and also supply the percentile.
    void add(double value) {
        low_ = std::min(low_, value);
        high_ = std::max(high_, value);
        ++count_;
        const double magnitude = std::fabs(value);
        // Until keep_ magnitudes are held each one goes in; after that a magnitude must beat the
        // smallest one held. The emptiness test guards top() when keep_ is 0.
        if (largest_.size() < keep_) {
            largest_.push(magnitude);
        } else if (!largest_.empty() && magnitude > largest_.top()) {
            largest_.pop();
            largest_.push(magnitude);
        }
    }

    // With no values the three entries are null, so the infinite starting bounds never reach the
    // output.
    json report() const {
        if (count_ == 0) {
            return {{"min", nullptr}, {"max", nullptr}, {"p98", nullptr}};
        }
        // The rank-th smallest of count_ is the (count_ - rank + 1)-th largest.
        const std::size_t fromTop = count_ - percentileRank(count_, kMapPercentile);
        // A priority_queue shows only its top, so the order is read by popping a copy. The member
        // stays intact and the method can be const.
        auto heap = largest_;
        std::vector<double> kept;
        while (!heap.empty()) {
            kept.push_back(heap.top());
            heap.pop();
        }
        // kept rises; its last entry is the largest.
        const double p98 = kept[kept.size() - 1 - fromTop];
        return {{"min", low_}, {"max", high_}, {"p98", p98}};
    }

private:
    std::size_t keep_;
    std::size_t count_ = 0;
    // The bounds start reversed, so the first value added replaces both.
    double low_ = HUGE_VAL;
    double high_ = -HUGE_VAL;
    // std::greater puts the smallest kept magnitude on top, which is the one to drop when a larger
    // one arrives.
    std::priority_queue<double, std::vector<double>, std::greater<>> largest_;
};

int analyze(const std::vector<std::string>& args) {
    long long grid = kDefaultGrid;
    // The option is accepted only after the file name and with nothing following it; any other
    // shape of arguments is a usage error.
    if (args.size() == 3 && args[1] == "--grid") {
        if (!parseInteger(args[2], "--grid", kSmallestGrid, kLargestGrid, grid)) {
            return usageError();
        }
    } else if (args.size() != 1) {
        return usageError();
    }
    SurfaceFileReader reader;
    if (!readSurfaceFile(args[0], reader)) {
        return kFailed;
    }
    const BSplineSurface surface(reader.data);
    // An unusable surface ends the command before its parameter ranges are read or a lattice is
    // laid over them.
    if (!undrawableReason(surface).empty()) {
        print(json{{"error", "the surface is not usable"}});
        return kFailed;
    }
    const std::vector<double> r = surface.getParamRanges();
    const int n = static_cast<int>(grid);
    const std::vector<double> us = latticeParams(r[0], r[1], n);
    const std::vector<double> vs = latticeParams(r[2], r[3], n);
    // However many samples turn out singular, the percentile lies among this many largest.
    const std::size_t all = us.size() * vs.size();
    // The size is worked out for the full lattice, since the number of singular samples is not
    // known yet. On the default grid there are 101 x 101 = 10201 samples; if the rank is 9997, 205
    // magnitudes are kept for each quantity.
    const std::size_t keep = all - percentileRank(all, kMapPercentile) + 1;
    Statistics gaussian(keep), mean(keep), k1(keep), k2(keep);
    std::size_t singular = 0;
    // Each call handles one row, read as us.size() consecutive samples. The totals are captured by
    // reference and updated without a lock, so the rows must arrive one at a time.
    sampleLattice(surface, us, vs, [&](int, const SampleValues* row) {
        for (std::size_t i = 0; i < us.size(); ++i) {
            const SampleValues& v = row[i];
            // The test comes before the four add calls, so the four statistics always cover the
            // same samples.
            if (!v.regular) {
                ++singular;
                continue;
            }
            gaussian.add(v.gaussian);
            mean.add(v.mean);
            k1.add(v.k1);
            k2.add(v.k2);
        }
    });
    json out;
    out["grid"] = grid;
    // points and singular add up to the whole lattice. If every sample is singular, points is 0
    // and the four reports hold nulls.
    out["points"] = all - singular;
    out["singular"] = singular;
    out["K"] = gaussian.report();
    out["H"] = mean.report();
    out["k1"] = k1.report();
    out["k2"] = k2.report();
    print(out);
    return kOk;
}

int deviation(const std::vector<std::string>& args) {
    long long grid = kDefaultGrid;
    if (args.size() == 4 && args[2] == "--grid") {
        if (!parseInteger(args[3], "--grid", kSmallestGrid, kLargestGrid, grid)) {
            return usageError();
        }
    } else if (args.size() != 2) {
        return usageError();
    }
    SurfaceFileReader readers[2];
    // The files are read in argument order, and the first that cannot be read ends the command.
    for (int k = 0; k < 2; ++k) {
        if (!readSurfaceFile(args[static_cast<std::size_t>(k)], readers[k])) {
            return kFailed;
        }
    }
    // The data is moved out of the readers, so from here on only the two surfaces may be used.
    const BSplineSurface surface(std::move(readers[0].data));
    const BSplineSurface reference(std::move(readers[1].data));
    // The address of the surface tells which path to name in the error. Both must be drawable
    // before any distance is measured, and a refusal has its own exit code.
    for (const BSplineSurface* s : {&surface, &reference}) {
        if (const std::string why = undrawableReason(*s); !why.empty()) {
            print(json{{"error", (s == &surface ? args[0] : args[1]) +
                                     ": the surface cannot be drawn: " + why}});
            return kUndrawable;
        }
    }
    // The order of the arguments matters: the lattice lies on the first surface and distances go
    // to the second, so swapping the files can change the result. The cast to int loses nothing,
    // as grid is at most 10000.
    const DeviationSummary d = surfaceDeviation(surface, reference, static_cast<int>(grid));
    json out;
    out["grid"] = grid;
    out["samples"] = d.samples;
    out["unmatched"] = d.unmatched;
    out["max"] = d.max;
    out["rms"] = d.rms;
    out["mean"] = d.mean;
    out["at"] = json{{"u", d.at.u}, {"v", d.at.v}};
    print(out);
    return kOk;
}

} // namespace

std::vector<Command> analysisCommands() {
    return {
        {"analyze", "analyze FILE [--grid N]",
         "      The curvatures over the N x N lattice of the whole domain, its ends included\n"
         "      (N from 2 to 10000, 101 by default), as one JSON object: grid, points (the\n"
         "      samples counted), singular (samples without a normal, left out), and for K, H, "
         "k1\n"
         "      and k2 each its min, max and p98, the 98th percentile of |value| that the\n"
         "      editor's maps take as their range.\n",
         analyze},
        {"deviation", "deviation A B [--grid N]",
         "      How far A lies from B over the N x N lattice of A's domain (N from 2 to 10000, "
         "101\n"
         "      by default): each sample's distance to its closest point on B, signed by B's\n"
         "      normal. One JSON object: grid, samples, unmatched (samples without a closest\n"
         "      point), max (of |d|), rms, mean, and at, the u and v of A where |d| is largest.\n"
         "      The surfaces need not share knots or orders; a surface that cannot be drawn\n"
         "      exits 3.\n",
         deviation},
    };
}

} // namespace tool
