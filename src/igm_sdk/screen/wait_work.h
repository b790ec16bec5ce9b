// What a wait at a menu does besides waiting: take this node's queue and see that
// the caller still lives. That work belongs to the layers above the screen, so
// the session hands it over when it starts; until then a wait only waits.
#pragma once

namespace kelvora {

struct WaitWork {
    // Takes and shows this node's queued actions, the caller being outside the arena.
    void (*take_queue)() = nullptr;
    // The death check: settles a caller found dead, ends spells whose time is up.
    void (*check_alive)() = nullptr;
};

// The work every later wait does; a member left empty is skipped.
void set_wait_work(const WaitWork& work);

// Run the work as set, or nothing.
void take_queue_while_waiting();
void check_alive_while_waiting();

} // namespace kelvora
