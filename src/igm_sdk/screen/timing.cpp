// The game's waits over the platform's tick clock.
#include "igm_sdk/screen/timing.h"

#include "door/od.h"
#include "platform/clock_ticks.h"

namespace kelvora {

void mswait(uint16_t ms) {
    od_kernel();
    ::mswait(ms);
}

} // namespace kelvora
