// The work the session hands the menu waits, kept here so the screen layer calls
// it without knowing the layers that do it.
#include "igm_sdk/screen/wait_work.h"

namespace kelvora {

namespace {

WaitWork work_while_waiting;

} // namespace

void set_wait_work(const WaitWork& work) {
    work_while_waiting = work;
}

void take_queue_while_waiting() {
    if (work_while_waiting.take_queue != nullptr) {
        work_while_waiting.take_queue();
    }
}

void check_alive_while_waiting() {
    if (work_while_waiting.check_alive != nullptr) {
        work_while_waiting.check_alive();
    }
}

} // namespace kelvora
