// The median the benchmarks report of their repeated blocks and visits.
#pragma once

#include <algorithm>
#include <vector>

namespace kelvora::bench {

// The middle value (the upper one of an even count); values must not be empty.
template <typename T>
T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace kelvora::bench
