// The quick heal: the caller's missing hit points bought at once for gold, the
// purse first and the bank for the rest, as far as the money goes.
#pragma once

namespace kelvora {

// Heals player for level x 10 gold a point and prints what was spent (and what
// came from the bank). Changes player in memory only; the caller's next save
// writes it. At full hit points only says so. A level below 1 buys nothing.
void QuickHeal();

} // namespace kelvora
