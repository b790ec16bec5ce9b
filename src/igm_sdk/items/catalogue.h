// The item catalogues: TREASURE.DAT (item numbers above 0) and SPECIAL.DAT (below
// 0), each a 16-bit count followed by 701-byte records, shipped with the program
// in its data directory.
#pragma once

#include <cstdint>

namespace kelvora {

// Loads item's catalogue record into current_treasure. 1 when loaded; 0 after a
// message on the screen and in the log when the catalogue is missing or cannot be
// opened (current_treasure then keeps what it held); 0 also, with a log line only,
// when the record lies wholly or partly beyond the end of the file. Never called
// with 0.
int GetTreasureData(int16_t item);

// The first inventory slot (0..19) of player holding item, -1 when none does.
int CheckInventoryItem(int16_t item);

} // namespace kelvora
