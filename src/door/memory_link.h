// The in-process link for tests: keys are typed into it and what the toolkit sent
// is read back, with the screen model. Install it before od_init.
#pragma once

#include <cstdint>
#include <string>

#include "door/screen_model.h"

void od_use_memory_link();
// Queues bytes as though the caller typed them.
void memory_link_type(const std::string& keys);
// Ends the input: the next od_kernel finds the carrier lost.
void memory_link_hang_up();
// The caller stops reading (true) or reads again (false): meanwhile what is sent
// waits in the link's backlog.
void memory_link_stall(bool stalled);
// Bytes sent to the caller since the last call.
std::string memory_link_take_output();
// The screen as the caller sees it.
const ScreenModel& od_screen_model();
// Replaces the process exit of od_exit; the hook must not return (tests throw).
void od_set_exit_hook(void (*hook)(int errorlevel));
// Replaces the monotonic clock (milliseconds).
void od_set_clock(int64_t (*now_ms)());
// Puts the toolkit back to its state before od_init: control record defaults,
// empty key buffer, blank screen, no link, exit function not yet run.
void od_reset_for_tests();
