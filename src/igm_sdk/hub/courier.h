// The Royal Couriers, who carry gold between the caller's hand and the host's
// bank for a fee of one per cent each way, and the information screen.
#pragma once

#include <cstdint>

namespace kelvora {

void Courier(int courier);
void Information();

// What reaches the bank of a deposit of amount (and the hand, when everything is
// withdrawn), and what leaves the bank for a withdrawal of amount.
int32_t courier_keep(int32_t amount);
int32_t courier_cost(int32_t amount);

} // namespace kelvora
