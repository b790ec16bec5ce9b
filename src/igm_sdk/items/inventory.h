// The inventory menu: the caller's twenty pack slots (A to T) with the money on
// hand, an item's picture and description, using an item, and the way to spell
// casting. Changes only the in-memory player; the caller's next save stores it.
#pragma once

#include <cstdint>

namespace kelvora {

// The pack menu, redrawn after every key until Enter. Takes this node's queue and
// checks for death before each drawing, so it may end the session through Alive.
void DropInventory();

// The money line and the twenty slots in two columns of 35 columns each.
void DisplayInventory();

// Shows item (an item number, not 0) with its picture and description lines 1-6,
// then waits for a key.
void ViewObject(int16_t item);

// Uses the item in slot (0..19, the slot must hold an item): a refusal box when it
// cannot be used, otherwise its dice are rolled into player, one use is spent
// (the last one empties the slot) and the item's own message is shown.
void UseObject(int slot);

// The check made before a special item (negative number) is used: 1 when the use
// is refused and the caller has been told why, 0 to go on.
int UseSpecialObject(int16_t item);

} // namespace kelvora
