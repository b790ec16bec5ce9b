// Spells by recipe: the caller types the letters of the reagents to mix, every
// reagent typed is used up, and a right recipe at a high enough level heals the
// caller, strikes the opponent, or raises defence or strength for a while (the
// timed raises go into the spell slots that the death check takes off).
#pragma once

namespace kelvora {

// The spell screen: the sixteen reagents with the counts carried, one recipe
// asked for and, unless it is empty or a reagent is missing, mixed. Takes this
// node's queue and checks for death first, so it may end the session. Changes
// player, opponent and spell in memory only.
void CastSpell();

// 1 when every character of recipe names a reagent the caller carries, after one
// piece per character was taken (a count reaching 0 empties its slot); 0 when one
// is missing, after a box saying so, with nothing taken.
int CheckReagents(const char* recipe);

} // namespace kelvora
