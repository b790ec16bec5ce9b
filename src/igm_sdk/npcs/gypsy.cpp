// Minerva's one operation on her hoard: a deposit, or a robbery with the game's
// draws of how much is taken.
#include "igm_sdk/npcs/gypsy.h"

#include "igm_sdk/screen/dice.h"

namespace kelvora {

namespace {

constexpr int16_t kModeDeposit = 0;

} // namespace

void UpdateGypsy(int32_t gold, int16_t gems, int16_t mode, int16_t who) {
    if (mode == kModeDeposit) {
        deposit_in_gypsy_hoard(gold, gems);
    } else {
        rob_gypsy_hoard(who, l_rand, g_rand);
    }
}

} // namespace kelvora
