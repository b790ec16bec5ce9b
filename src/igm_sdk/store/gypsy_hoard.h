// Minerva's hoard in GYPSY.DAT, shared by every node: the file and the rules of
// what goes in and what comes out. Each change holds the file exclusively from
// read to write, so deposits and robberies from many nodes never undo each other.
#pragma once

#include <cstdint>

namespace kelvora {

constexpr int32_t kGypsyGoldLimit = 10000000;
constexpr int16_t kGypsyGemsLimit = 3000;

// Adds gold and gems, creating the file when missing. Past a limit that part of
// the hoard is halved and its deposit lost. A file that cannot be opened or
// written is reported on the screen and in the log, and the hoard stays as it was.
void deposit_in_gypsy_hoard(int32_t gold, int16_t gems);

// Takes draw_gold(hoard gold) gold and draw_gems(hoard gems) gems off the hoard
// (nothing from a part below zero) and gives them to the robber: who 0 is this
// node's caller, who is told what was taken; any other who is npc. The draws
// (0..n) come from the caller, since the dice lie above the store. Failures as
// for a deposit; then nobody gains anything.
void rob_gypsy_hoard(int16_t who, int32_t (*draw_gold)(int32_t), int16_t (*draw_gems)(int16_t));

// The hoard as it stands: 0 and 0 when there is none or it cannot be read. Never
// creates the file.
void read_gypsy_hoard(int32_t* gold, int16_t* gems);

} // namespace kelvora
