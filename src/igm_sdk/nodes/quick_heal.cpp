// QuickHeal: prices the caller's missing hit points, takes the gold from the
// purse and then the bank, and heals what was paid for.
#include "igm_sdk/nodes/quick_heal.h"

#include <algorithm>
#include <cstdint>

#include "door/od.h"
#include "igm_sdk/common/globals.h"

namespace kelvora {

void QuickHeal() {
    if (player.hit_points >= player.hit_max) {
        od_printf("`Dark Green`You look healthy to me!\n\r");
        return;
    }

    // Computed wide: a damaged record must not wrap the price or the purse sum.
    const int64_t per_point = int64_t{player.level} * 10;
    const int64_t missing = int64_t{player.hit_max} - player.hit_points;
    const int64_t price = per_point * missing;
    // Money owed (a negative balance) pays for nothing and is left as it is.
    const int64_t purse = std::max<int64_t>(player.gold, 0);
    const int64_t account = std::max<int64_t>(player.bank, 0);

    int64_t from_purse = 0;
    int64_t from_bank = 0;
    int64_t healed = 0;
    if (per_point <= 0) {
        // A level below 1 has no price per point to divide by: nothing is bought.
    } else if (purse >= price) {
        from_purse = price;
        healed = missing;
    } else if (purse + account >= price) {
        from_purse = purse;
        from_bank = price - purse;
        healed = missing;
    } else {
        // What is left over after the division is spent too.
        from_purse = purse;
        from_bank = account;
        healed = (purse + account) / per_point;
    }

    player.gold = static_cast<int32_t>(player.gold - from_purse);
    player.bank = static_cast<int32_t>(player.bank - from_bank);
    player.hit_points = static_cast<int16_t>(player.hit_points + healed);

    od_printf("`Dark Green`You spent`Bright Green` %ld `dark green`gold to heal `Bright green`%d "
              "`dark green`hit points. (`Bright green` %d`Dark green` of `Bright "
              "green`%d`Dark Green`).\n\r",
              static_cast<long>(from_purse + from_bank), static_cast<int>(healed),
              player.hit_points, player.hit_max);
    if (from_bank > 0) {
        od_printf("`Bright Green`%ld`dark green` gold was withdrawn from your bank account for "
                  "the healing.\n\r",
                  static_cast<long>(from_bank));
    }
}

} // namespace kelvora
