#pragma once

#include <algorithm>
#include <vector>

// The middle of a benchmark's run times (the upper middle of an even count).
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
