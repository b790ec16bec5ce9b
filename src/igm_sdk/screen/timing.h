// The game's waits. A wait first sends what is queued for the caller, so a screen
// is on the caller's terminal while the game pauses over it.
#pragma once

#include <cstdint>

namespace kelvora {

// Runs the toolkit's kernel (output sent, input taken, the session's limits
// checked), then waits ms in whole ticks of the 18.2 Hz clock.
void mswait(uint16_t ms);

// The courtesy to the multitasker named by time_op after a poll: a time-slice
// release for OS/2 and DESQview, a further mswait(0) for Windows, nothing else.
void give_time_back();
// Whether that courtesy is a wait of its own (Windows).
bool time_waits_of_its_own();

} // namespace kelvora
