// Liveness through the shared directory: a session holds a shared lock on its
// own presence file ZUL_IGMS.<node> for its whole life, so any node, on this
// machine or another one sharing the directory, can tell a live caller from the
// files a killed session left behind, and clears those files.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kelvora {

enum class NodeState {
    absent, // no presence file
    live,   // held by a live session, or not ours to judge (a sibling module's, not
            // yet written, unreadable)
    stale,  // this program's presence that no session holds: its node is gone
};

// Publishes this node's presence: removes what lies at ZUL_IGMS.<node>, creates
// the file anew, takes the shared lock and only then writes record, so the file
// never shows this program's name unlocked. A presence held before is let go
// once the new one is in place. False when the file cannot be made or written
// (nothing is left at the path then).
bool publish_presence(std::span<const uint8_t> record);

// Whether this session holds its presence file.
bool presence_held();

// Removes this node's files named by stems (ZUL_IGMS among them). A presence
// this session holds goes first and is let go after the rest; one left behind by
// an earlier session is first locked exclusively (waiting a little for a node
// that is clearing it) and goes last, so the clearing of a dead session's files
// can never take the files of a new one.
void remove_node_files(std::span<const char* const> stems);

// The state of node n's presence. This node's own is live whenever it exists. A
// verdict on another node is remembered for up to a second while its file stays
// the same; a stale one has its node's files removed (ZUL_IGMS, INCHAT, CHAT,
// CHATTEMP, ACTION, ACTTEMP) under an exclusive lock on the stale file itself.
NodeState presence_state(int n);

// Node n has a caller in one of the series' modules: its presence is live.
bool node_present(int n);

// Node n's caller is in the arena: INCHAT.<n> exists and the presence beside it
// is not stale.
bool node_in_arena(int n);

// --- For tests -----------------------------------------------------------------

// The clock verdicts are timed by (steady_clock::now by default; nullptr puts it
// back). Setting it forgets every verdict.
void presence_set_clock(std::chrono::steady_clock::time_point (*now)());
// The descriptor holding this node's presence, -1 when none is held.
int presence_descriptor();

} // namespace kelvora
