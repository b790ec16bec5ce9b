// The game's waits. A wait first sends what is queued for the caller, so a screen
// is on the caller's terminal while the game pauses over it.
#pragma once

#include <cstdint>

namespace kelvora {

// Runs the toolkit's kernel (output sent, input taken, the session's limits
// checked), then waits ms in whole ticks of the 18.2 Hz clock.
void mswait(uint16_t ms);

} // namespace kelvora
