// The random draws of the game, all inclusive of their upper bound.
#pragma once

#include <cstdint>

namespace kelvora {

// 0..n for n >= 0; n for negative n.
int16_t g_rand(int16_t n);
// 0..n with only 32768 distinct values, spaced about n / 32767 apart.
int32_t l_rand(int32_t n);
// The sum of |count| draws of g_rand(sides), subtracted when count is negative.
int16_t DieRoll(int16_t count, int16_t sides);

} // namespace kelvora
