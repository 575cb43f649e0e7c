// What the benchmark programs' reporters share.
#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

// Seconds per unit of a run's reported time.
inline double unitSeconds(benchmark::TimeUnit unit) {
    switch (unit) {
    case benchmark::kNanosecond:
        return 1e-9;
    case benchmark::kMicrosecond:
        return 1e-6;
    case benchmark::kMillisecond:
        return 1e-3;
    case benchmark::kSecond:
        return 1.0;
    }
    return 1.0;
}

// Prints as the console does and keeps each benchmark's fastest run, by function name: on a
// shared machine other work only ever adds time.
class FastestRuns : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) {
                continue;
            }
            const double seconds = run.GetAdjustedRealTime() * unitSeconds(run.time_unit);
            const auto found = fastest_.find(run.run_name.function_name);
            if (found == fastest_.end() || seconds < found->second) {
                fastest_[run.run_name.function_name] = seconds;
            }
        }
    }
    // The fastest run's real time per iteration in seconds; NaN when the benchmark did not run.
    double seconds(const std::string& name) const {
        const auto found = fastest_.find(name);
        return found == fastest_.end() ? NAN : found->second;
    }

private:
    std::map<std::string, double> fastest_;
};
