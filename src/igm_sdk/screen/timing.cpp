// The game's waits over the platform's tick clock.
#include "igm_sdk/screen/timing.h"

#include "door/od.h"

namespace kelvora {

void mswait(uint16_t ms) {
    od_kernel();
    od_wait_ticks(ms);
}

} // namespace kelvora
