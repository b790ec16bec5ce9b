// The state of one ChatAction call, shared by the system kinds and the social
// kinds: the snapshot of the warrior acted on, where the arena line and the private
// lines go, and the changes the private lines carry. Texts go into the globals
// line1 and act1..act2; nothing here survives the call.
#pragma once

#include <cstdint>

#include "igm_sdk/common/types.h"

namespace kelvora {

// The thirteen changes of an ActionRecord, added to the receiver's warrior.
struct StatChanges {
    int16_t hit_points = 0;
    int16_t hit_max = 0;
    int16_t charm = 0;
    int32_t experience = 0;
    int32_t gold = 0;
    int32_t bank = 0;
    int16_t lays = 0;
    int16_t kids = 0;
    int16_t strength = 0;
    int16_t defence = 0;
    int16_t forest_fights = 0;
    int16_t player_fights = 0;
    int16_t gems = 0;
};

struct ActionFrame {
    const char* actor_name = "";
    int16_t target_node = 0;
    int16_t actor_remote = 0; // 0: the caller at this node acts
    int16_t npc_turn = 0;     // 1: npc acts on player
    // The other party as this node last loaded it: player on a non-player turn,
    // otherwise opponent. Its plain_name is the target name.
    PlayerRecord target{};
    int16_t announce_node = 0; // where line1 goes
    int16_t action_node = 0;   // where act1..act3 go
    int16_t arena_only = 1;    // 0: every node inside one of the modules
    StatChanges changes;
    // What the local caller pays for the deed, taken from player only once the
    // private lines have been delivered.
    int32_t gold_due = 0;
    int32_t bank_due = 0;
    // Set by a kind that settled the whole call itself: nothing more is sent or said.
    bool ended = false;

    bool local() const { return actor_remote == 0; }
};

} // namespace kelvora
