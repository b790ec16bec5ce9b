// Every deed of one warrior before others passes through ChatAction: it looks the
// keyword up (system kinds first, then the social kinds), composes the arena
// line, the private lines with their stat changes and the actor's own lines, and
// hands them to the node message files.
#pragma once

#include <cstdint>

namespace kelvora {

void ChatAction(const char* actor_name, const char* action, int16_t target_node,
                int16_t actor_remote, int16_t npc_turn);

} // namespace kelvora
