// The program's one pseudo-random generator: a 32-bit linear congruential
// sequence whose bits 16 to 30 are the 15-bit result, the range of the DOS rand.
// KELVORA_SEED replaces whatever seed the program passes, for reproducible runs.
#include "platform/random15.h"

#include <cerrno>
#include <cstdlib>

namespace {

uint32_t state = 1;
bool seeded = false;

// The KELVORA_SEED value when it is set to a number.
bool seed_from_environment(uint32_t* seed) {
    const char* text = std::getenv("KELVORA_SEED");
    if (text == nullptr || *text == '\0') {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0') {
        return false;
    }
    *seed = static_cast<uint32_t>(value);
    return true;
}

} // namespace

void seed_random15(uint32_t seed) {
    uint32_t from_environment = 0;
    state = seed_from_environment(&from_environment) ? from_environment : seed;
    seeded = true;
}

int random15() {
    // Drawing before any seeding still honours KELVORA_SEED.
    if (!seeded) {
        seed_random15(1);
    }
    state = state * 22695477u + 1u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}
