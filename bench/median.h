#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The middle of repeated measurements: what the benchmarks report, as the
// machine's load spoils single runs.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The value at fraction q of the sorted values, nearest rank.
inline double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5)];
}
