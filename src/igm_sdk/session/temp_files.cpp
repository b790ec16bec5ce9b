// This node's coordination files, removed when a session starts (leftovers of the
// node's previous caller, taken over under the presence lock) and when it ends.
#include "igm_sdk/session/temp_files.h"

#include <cstdio>
#include <string>

#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/nodes/presence.h"
#include "igm_sdk/store/file_names.h"
#include "platform/share_open.h"

namespace kelvora {

namespace {

// ARENACNT is the node's share of the board's arena count, left by a session
// killed while it wrote it.
constexpr const char* kNodeFileStems[] = {"ZUL_IGMS", "INCHAT",  "CHAT",   "CHATTEMP",
                                          "ACTION",   "ACTTEMP", "INROOM", "ARENACNT"};

void remove_if_present(const std::string& path) {
    if (file_exists(path.c_str())) {
        std::remove(path.c_str());
    }
}

} // namespace

void RemoveTempFiles() {
    remove_node_files(kNodeFileStems);
    // Before the caller's record is read the account is unknown; OUT.0 may then
    // belong to another caller, so it is left alone.
    if (read_lord != 0) {
        char name[32];
        std::snprintf(name, sizeof name, "OUT.%d", player.account);
        remove_if_present(host_directory() + name);
    }
}

} // namespace kelvora
