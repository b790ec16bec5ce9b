// A sample LORD directory: a PLAYER.DAT of named warriors, INFO.<node> and
// NODE<node>.DAT for each node, and an empty 3RDPARTY.DAT, as the host game
// leaves them for a module it starts.
#pragma once

#include <string>

#include "igm_sdk/common/types.h"

namespace kelvora::lordhost {

// The sample warrior at account (the named ones first, then numbered ones).
PlayerRecord sample_warrior(int account);

// Makes lord_dir (ending in '/') with players warriors and nodes 1..nodes, the
// caller of node n being account n - 1 (players is raised to nodes when lower).
// Prints what it made; false with a message on stderr when a file fails.
bool make_lord_dir(const std::string& lord_dir, int players, int nodes);

// Writes NODE<node>.DAT in lord_dir as the host's set-up leaves it.
bool write_node_file(const std::string& lord_dir, int node);

// Writes INFO.<node> in lord_dir for rec's caller at account, as the host does
// before it starts a module: graphics 3, 60 minutes, a local session.
bool write_info_file(const std::string& lord_dir, int node, int account, const PlayerRecord& rec,
                     bool ansi = true);

} // namespace kelvora::lordhost
