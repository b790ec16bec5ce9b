// The turns of the non-player warriors in the arena: one of them, drawn at
// random, acts against the caller at this node.
#pragma once

namespace kelvora {

// One turn: a living warrior performs an action drawn from its list with the
// local caller as target, and its record is written back. No warriors, or one
// that cannot be loaded or is dead, and the turn passes.
void NPCAction();

// The keyword of draw 0..84 of the action list; attacked chooses blows over
// challenges.
const char* npc_action_keyword(int draw, bool has_attacked);

} // namespace kelvora
