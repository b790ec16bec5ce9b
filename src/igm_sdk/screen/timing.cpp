// The game's waits over the platform's tick clock.
#include "igm_sdk/screen/timing.h"

#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "platform/clock_ticks.h"

namespace kelvora {

namespace {

constexpr uint8_t kMultitaskerDesqview = 5;
constexpr uint8_t kMultitaskerWindows = 6;
constexpr uint8_t kMultitaskerOs2 = 7;

} // namespace

void mswait(uint16_t ms) {
    od_kernel();
    od_wait_ticks(ms);
}

void give_time_back() {
    switch (time_op) {
    case kMultitaskerOs2:
    case kMultitaskerDesqview:
        release_time_slice();
        break;
    // Even at zero ms, mswait still runs od_kernel, so this courtesy also sends output and takes
    // input.
    case kMultitaskerWindows:
        mswait(0);
        break;
    default:
        break;
    }
}

// Must stay in step with the Windows case of give_time_back: wait_passes merges several menu
// passes into one sleep only when this is false.
bool time_waits_of_its_own() {
    return time_op == kMultitaskerWindows;
}

} // namespace kelvora
