// The demo's band: the kit's own upkeep makes it, in this process, from the
// settings a visit would read. A newcomer's first visit then goes to the realm
// menu instead of meeting one announcement window per new Kelvoran; a realm a
// board makes itself still gets its band, and the windows, on its first visit.
#include "demo_band.h"

#include <cstdio>
#include <ctime>

#include "door/config_reader.h"
#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/npcs/population.h"
#include "igm_sdk/store/file_names.h"
#include "kelvora/kelvora.h"
#include "platform/random15.h"
#include "platform/share_open.h"

namespace kelvora::lordhost {

bool make_demo_band(const std::string& lord_dir, const std::string& door_dir, int account) {
    // What a visit holds before KELVORA.CFG is read: its own directory, ten
    // Kelvorans and one node.
    std::snprintf(doorpath, sizeof doorpath, "%s", door_dir.c_str());
    std::snprintf(od_control.info_path, sizeof od_control.info_path, "%s", lord_dir.c_str());
    std::snprintf(node, sizeof node, "1");
    nodes = 1;
    total_npcs = 10;
    od_control.config_function = MyConfig;
    const std::string config = door_dir + "KELVORA.CFG";
    if (!door_read_config(config.c_str())) {
        std::fprintf(stderr, "lordhost: cannot read %s\n", config.c_str());
        return false;
    }
    const std::string band = data_file("NPC.DAT");
    if (file_exists(band.c_str())) {
        return true;
    }
    seed_random15(static_cast<uint32_t>(std::time(nullptr)));
    lord.account = static_cast<int16_t>(account);
    InitNPC();
    if (total_npcs > 0 && !file_exists(band.c_str())) {
        std::fprintf(stderr, "lordhost: cannot make the Kelvorans in %s\n", doorpath);
        return false;
    }
    return true;
}

} // namespace kelvora::lordhost
