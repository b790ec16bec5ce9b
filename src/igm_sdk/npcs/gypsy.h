// Minerva's hoard as the game speaks of it: one operation for every deposit and
// robbery. The hoard's file and its rules lie in the store, where the layers below
// the gypsy reach them too.
#pragma once

#include <cstdint>

#include "igm_sdk/store/gypsy_hoard.h"

namespace kelvora {

// mode 0 deposits gold and gems; mode 1 robs the hoard for player (who 0) or npc
// (who 1). The read-modify-write holds GYPSY.DAT exclusively from read to write.
void UpdateGypsy(int32_t gold, int16_t gems, int16_t mode, int16_t who);

} // namespace kelvora
