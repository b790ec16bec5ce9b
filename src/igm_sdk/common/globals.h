// The session's globals. The kit is procedural code over these records: each is
// filled by the subsystem named beside it and read by the others.
#pragma once

#include <climits>
#include <cstdint>

#include "igm_sdk/common/types.h"

namespace kelvora {

// Warriors.
extern PlayerRecord player;   // the caller, for the whole visit
extern PlayerRecord opponent; // the warrior being acted on
extern PlayerRecord npc;      // a non-player warrior during its turn
extern LordInfo lord;         // the host's node information
extern RosterEntry* list;     // the roster, empty until built

// Identity and paths.
extern char executable[15];  // "KELVORA.EXE"
extern char description[81]; // the title in the host's module list
extern uint8_t thisigm;      // this module's number in the series
// Paths are as long as the host allows.
extern char doorpath[PATH_MAX];   // the program's data directory, ending in '/'
extern char node[5];              // this node's number as text
extern char configfile[PATH_MAX]; // KELVORA.CFG beside the program
extern uint8_t majorbbs;          // 1 on a Major BBS host
extern char filename[PATH_MAX];   // scratch paths
extern char tempfile[PATH_MAX];

// Configuration and session settings.
extern int16_t nodes;
extern int8_t total_npcs;
extern int16_t showuninstalled;
extern int16_t polltime;
extern uint8_t time_op;
extern uint8_t max_resurrections;
extern int16_t exit_on_death;
extern uint8_t answered;
extern int read_lord;
extern int16_t currentday;

// Arena and actions.
extern uint8_t attacked;
extern int16_t echo;
extern int16_t opponent_node;
extern char opp_name[21];
extern char line1[kComposedTextSize], line2[kComposedTextSize], line3[kComposedTextSize];
extern char act1[kComposedTextSize], act2[kComposedTextSize], act3[kComposedTextSize];
extern SpellSlot spell[3];
extern TreasureRecord current_treasure;

// The one save area for the whole screen; saves never nest.
extern unsigned char screen[4000];

// The title as the host and the presence files know it.
constexpr const char* kProgramName = "Kelvora's Arena of Warriors v2.00";

} // namespace kelvora
