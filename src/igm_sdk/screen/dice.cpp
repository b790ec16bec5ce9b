// The game's random draws over the one 15-bit generator. Products are rounded to
// single precision before truncation, as the draws have always been made.
#include "igm_sdk/screen/dice.h"

#include <cstdlib>

#include "platform/random15.h"

namespace kelvora {

int16_t g_rand(int16_t n) {
    const int r = random15();
    // n + 1 in full width: 32767 + 1 must not turn negative.
    const float product = static_cast<float>(r / 32767.0 * (static_cast<int32_t>(n) + 1));
    const int32_t drawn = static_cast<int32_t>(product);
    return drawn < n ? static_cast<int16_t>(drawn) : n;
}

int32_t l_rand(int32_t n) {
    const int r = random15();
    const float product = static_cast<float>(r / 32767.0 * (static_cast<int64_t>(n) + 1));
    const int64_t drawn = static_cast<int64_t>(product);
    return drawn < n ? static_cast<int32_t>(drawn) : n;
}

int16_t DieRoll(int16_t count, int16_t sides) {
    int32_t total = 0;
    const int draws = std::abs(static_cast<int>(count));
    for (int i = 0; i < draws; ++i) {
        total += count > 0 ? g_rand(sides) : -g_rand(sides);
    }
    if (total > INT16_MAX) {
        return INT16_MAX;
    }
    if (total < INT16_MIN) {
        return INT16_MIN;
    }
    return static_cast<int16_t>(total);
}

} // namespace kelvora
