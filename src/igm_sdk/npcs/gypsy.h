// Minerva's hoard in GYPSY.DAT, shared by every node.
#pragma once

#include <cstdint>

namespace kelvora {

constexpr int32_t kGypsyGoldLimit = 10000000;
constexpr int16_t kGypsyGemsLimit = 3000;

// mode 0 deposits gold and gems; mode 1 robs the hoard for player (who 0) or npc
// (who 1). The read-modify-write holds GYPSY.DAT exclusively from read to write.
void UpdateGypsy(int32_t gold, int16_t gems, int16_t mode, int16_t who);

// The hoard as it stands (0 and 0 when there is none).
void read_gypsy_hoard(int32_t* gold, int16_t* gems);

} // namespace kelvora
