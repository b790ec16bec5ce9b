// This node's short-lived coordination files.
#pragma once

namespace kelvora {

// Removes ZUL_IGMS, INCHAT, CHAT, CHATTEMP, ACTION, ACTTEMP and INROOM of this
// node and OUT.<account> in the host directory, each only when it exists. The
// presence this session holds is let go; one an earlier session left is locked
// first, so a node clearing it as stale cannot take the new session's files.
void RemoveTempFiles();

} // namespace kelvora
