// Every deed of one warrior before others passes through ChatAction: it looks the
// keyword up (system kinds first, then the social kinds), composes the arena
// line, the private lines with their stat changes and the actor's own lines, and
// hands them to the node message files.
#pragma once

#include <cstdint>

namespace kelvora {

// True when everything composed was delivered (or there was nothing to send).
// When the local caller acts and something could not be delivered, the caller is
// told in one line, and what the deed costs the caller is not taken.
bool ChatAction(const char* actor_name, const char* action, int16_t target_node,
                int16_t actor_remote, int16_t npc_turn);

// A command the caller at this node typed in the arena, against target_node:
// ChatAction(actor_name, command, target_node, 0, 0), except that a notice or
// message kind (ALLDEAD, DEAD!USER, ENTERCHAT!, EXITCHAT!, FAIRYALIVE,
// LOGOFFNOW!, LOGONNOW!, NEEDHEALTH, NEW!NPC!, REVIVEUSER, PAGEUSER, WHISPER),
// which only the program itself sends, composes nothing and the caller reads
// "What?!?!". The fights (ATTACK, HEAL, WANTTOF) and the social kinds may be typed.
// The result is ChatAction's.
bool typed_chat_action(const char* actor_name, const char* command, int16_t target_node);

} // namespace kelvora
