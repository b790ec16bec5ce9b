// The band of non-player warriors in NPC.DAT: drawing a new warrior, and the
// upkeep that creates the band on the first run ever and, once per new caller,
// grows the living and replaces the dead.
#pragma once

#include <cstdint>

namespace kelvora {

// Creates NPC.DAT with total_npcs new warriors when it does not exist yet (the
// caller's record is the template for every field a new warrior does not draw).
// Otherwise, unless the caller named in LASTONE.ON ran the upkeep last, records the
// caller there and visits records 0 .. total_npcs - 1: a missing record is created,
// a dead warrior's gold and some of its gems go to the gypsy and a new warrior takes
// its record, a living one grows. Every new warrior is announced with NEW!NPC!.
// When LASTONE.ON cannot be opened the upkeep is skipped (message and log line).
void InitNPC();

// Fills the work record opponent with a new warrior: level 1..12, its figures,
// gear, and a first name that no warrior of the roster has (compared case-blind).
// Fields it does not draw keep what opponent held.
void MakeNPC();

// --- The tables and formulas of a new warrior, for tests ------------------------

constexpr int kNpcNameRows = 53; // per sex
constexpr int kNpcGearNumbers = 15;

// The first name of row 0..52 of the female or male column.
const char* npc_first_name(int row, bool female);
// Armour and weapon names by number 1..15.
const char* npc_armour_name(int number);
const char* npc_weapon_name(int number);

// The figures of a new warrior of level with the jitter draw (0..40, in
// hundredths of a level), before the 16-bit rule. strength and defence share one
// figure, as do gold and bank.
struct NpcFigures {
    int64_t hit_max;
    int64_t defence;
    int64_t experience;
    int64_t gold;
};
NpcFigures npc_figures(int level, int jitter);

// A figure for a 16-bit field: itself when it fits, else 32000 + g_rand(2500),
// kept within the field.
int16_t npc_word(int64_t figure);

} // namespace kelvora
