// What the benchmark programs' reporters share.
#pragma once

#include <benchmark/benchmark.h>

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
