// The callers in the arena as the chance of a Kelvoran turn weighs them: the
// nodes with an arena marker, counted once for the whole board every few seconds
// and shared in ARENA.CNT, so that what an idle node pays for its chance does not
// grow with the number of nodes.
#pragma once

namespace kelvora {

// How old the shared count may be before a node counts the markers again.
constexpr int kArenaCountSeconds = 5;

// The nodes 1..nodes with an INCHAT marker, this node included: ARENA.CNT's
// count while it is at most kArenaCountSeconds old, else the markers counted
// here and written there for the others (through a file of this node's own and a
// rename, so no reader sees half a count). A count that cannot be read or
// written is this node's own. Always 1..nodes; the markers are not judged for
// liveness, since only a chance hangs on them.
int arena_callers_counted();

} // namespace kelvora
