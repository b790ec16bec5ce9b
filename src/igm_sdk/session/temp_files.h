// This node's short-lived coordination files.
#pragma once

namespace kelvora {

// Removes ZUL_IGMS, INCHAT, CHAT, ACTION, ACTTEMP and INROOM of this node and
// OUT.<account> in the host directory, each only when it exists.
void RemoveTempFiles();

} // namespace kelvora
