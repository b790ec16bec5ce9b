// Liveness through the shared directory: a session holds a shared lock on its
// own presence file ZUL_IGMS.<node> for its whole life and keeps the file's time
// fresh, so any node, on this machine or another one sharing the directory, can
// tell a live caller from the files a killed session left behind, and clears
// those files. Where the mount keeps locks on one machine, the time decides.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/mount_locks.h"
#include "platform/share_open.h"

namespace kelvora {

enum class NodeState {
    absent, // no presence file
    live,   // held by a live session, or not ours to judge (a sibling module's, not
            // yet written, unreadable), or kept fresh where locks stay local
    stale,  // this program's presence that no session holds: its node is gone
};

// A session refreshes its presence's time this often; where the mount keeps
// locks local, a presence whose time another node has watched stand still for
// the mount's attribute cache plus kClearingMargin is stale (90 s with NFS's
// default cache of 60 s).
constexpr auto kPresenceRefresh = std::chrono::seconds(5);
constexpr auto kClearingMargin = std::chrono::seconds(30);

// Publishes this node's presence: removes what lies at ZUL_IGMS.<node>, creates
// the file anew, takes the shared lock and only then writes record, so the file
// never shows this program's name unlocked. A presence held before is let go
// once the new one is in place. While it is held, the toolkit's kernel keeps its
// time fresh (od_control.kernel_function), and child programs find it named in
// the environment. False when the file cannot be made or written (nothing is
// left at the path then).
bool publish_presence(std::span<const uint8_t> record);

// Whether this session holds its presence file.
bool presence_held();

// Refreshes the held presence's time when kPresenceRefresh has passed since the
// last refresh; otherwise costs one look at the clock. Each refresh sets a time
// later than the one before, so a watcher always sees it change.
void keep_presence_alive();

// Removes this node's files named by stems (ZUL_IGMS among them). A presence
// this session holds goes first and is let go after the rest; one left behind by
// an earlier session is first locked exclusively (waiting a little for a node
// that is clearing it) and goes last, so the clearing of a dead session's files
// can never take the files of a new one.
void remove_node_files(std::span<const char* const> stems);

// The caller's name in node n's presence in the data directory dir when a live
// session of program holds it; nullopt when the node may be taken: no presence,
// one no session holds (a dead session's), a sibling module's (a sibling may
// start this program as its child on its own node), an incomplete one, the one
// this process holds, or the one of the session that started this process
// through a sibling module. Only this machine's locks are seen.
std::optional<std::string> node_holder(const std::string& dir, int n, const char* program);

// "Node <n> is in use by <holder>.", the holder's name fit for a console (control
// bytes, and those that start a sequence on an 8-bit terminal, shown as '?').
std::string node_in_use_line(int n, const std::string& holder);

// A node is one caller's: when this node's presence in doorpath is held by a
// live session of this program, says "Node <n> is in use by <name>." on standard
// output (the toolkit does not run yet) and in the log, and ends the process with
// errorlevel 1 before anything is written. Returns when the node is free.
void refuse_if_node_in_use();

// The state of node n's presence. This node's own is live whenever it exists. A
// verdict on another node is remembered for up to a second while its file stays
// the same; a stale one has its node's files removed (ZUL_IGMS, INCHAT, CHAT,
// CHATTEMP, ACTION, ACTTEMP) under an exclusive lock on the stale file itself.
// Where the mount keeps locks on one machine (or a lock cannot be probed), an
// unheld presence is stale only once its time has stood still for the clearing
// delay, as this process watched it.
NodeState presence_state(int n);

// Node n has a caller in one of the series' modules: its presence is live.
bool node_present(int n);

// Node n's caller is in the arena: INCHAT.<n> exists and the presence beside it
// is not stale.
bool node_in_arena(int n);

// --- For tests -----------------------------------------------------------------

// The clock verdicts, watches and refreshes are timed by (steady_clock::now by
// default; nullptr puts it back). Setting it forgets every verdict and watch.
void presence_set_clock(std::chrono::steady_clock::time_point (*now)());
// What the data directory's mount is taken to tell of its locks (nullptr: ask
// the mount). Forgets every verdict and watch.
void presence_set_mount_locks(const MountLocks* locks);
// How another node's lock is probed (probe_lock by default; nullptr puts it
// back): a probe that never sees a lock stands for a mount whose locks stay on
// the machine that took them.
void presence_set_lock_probe(LockProbe (*probe)(int fd));
// The descriptor holding this node's presence, -1 when none is held.
int presence_descriptor();

} // namespace kelvora
