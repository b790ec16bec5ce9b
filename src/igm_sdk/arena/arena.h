// The Arena of Warriors: the real-time room where the callers of every node who
// entered it and the non-player warriors chat, act on each other and fight.
#pragma once

namespace kelvora {

// One visit to the arena, from the handle asked for on entry to /E.
void IGMArena();

// 0 when command (without regard to case) is one of the actions performed
// without a target; 1 when the action needs one.
int check_action(const char* command);

// Shows the chat lines waiting for this node (without control bytes, whoever
// wrote them) and removes them, pausing after every twenty shown; empty slots are
// passed over. On graphics terminals the status bar on the top row is drawn again
// afterwards.
void show_chat_lines();

} // namespace kelvora
