#pragma once

#include <algorithm>
#include <vector>

// The middle of repeated measurements: what the benchmarks report, as the
// machine's load spoils single runs.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
