// One visit as the host game makes it: the module started on a node with the
// caller's terminal, waited for, and what the visit changed printed afterwards.
#pragma once

#include <string>

namespace kelvora::lordhost {

// Starts door_dir's kelvora for node with lord_dir (both ending in '/') in the
// current terminal, waits for it, then prints the changes to the caller's record
// (PLAYER.DAT and PLAYERS.INV) and to INFO.<node>, and the exit status.
// Returns the module's exit code, 128 + the signal when a signal ended it, or 1
// when it could not be started.
int run_visit(const std::string& lord_dir, const std::string& door_dir, const std::string& node);

} // namespace kelvora::lordhost
