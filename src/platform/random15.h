// One 15-bit pseudo-random generator (0..32767, like the DOS rand) for the whole
// program. KELVORA_SEED in the environment makes a run reproducible.
#pragma once

#include <cstdint>

// Seeds from KELVORA_SEED when it is set, otherwise from seed.
void seed_random15(uint32_t seed);
// 0..32767.
int random15();
