// `lordhost demo`: a sample realm beside the current directory, a door
// directory linked to this build with UTF-8 output, and a visit on node 1 in
// this terminal.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fstream>
#include <iterator>

#include "args.h"
#include "commands.h"
#include "door_dir.h"
#include "host_files.h"
#include "igm_sdk/store/record_codec.h"
#include "igm_sdk/store/warrior.h"
#include "run_visit.h"
#include "sample_realm.h"

namespace kelvora::lordhost {

namespace {

constexpr int kDemoPlayers = 8;
constexpr int kDemoNodes = 1;

// The directory of the running lordhost: the build directory with the program.
std::string own_build_dir() {
    char exe[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) {
        return "";
    }
    exe[length] = '\0';
    std::string dir(exe);
    return dir.substr(0, dir.rfind('/') + 1);
}

// What the demo's caller carries on the first visit: two healing potions, a
// charm, and the reagents of the two spells a level 7 warrior can try first.
struct PackItem {
    int16_t item;
    int16_t count;
};
constexpr PackItem kDemoPack[] = {
    {-6, 2}, {1, 2}, {-21, 2}, {-20, 2}, {-25, 2}, {-19, 1}, {-18, 2},
};

// Gives the caller of record 0 the demo's pack, unless the door directory holds
// inventories already (a demo played before keeps what it has).
bool fill_demo_pack(const std::string& door_dir, PlayerRecord caller) {
    const std::string path = door_dir + "PLAYERS.INV";
    if (access(path.c_str(), F_OK) == 0) {
        return true;
    }
    reset_inventory(caller, "A lonely warrior.");
    int slot = 0;
    for (const PackItem& entry : kDemoPack) {
        caller.items[slot] = entry.item;
        caller.item_counts[slot] = entry.count;
        ++slot;
    }
    uint8_t bytes[kInventoryRecordSize];
    encode_inventory_record(caller, bytes);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return static_cast<bool>(out);
}

} // namespace

int command_demo(const std::vector<std::string>& words) {
    Args args;
    std::string error;
    if (!parse_args(words, {}, {"--plain"}, args, error) || args.positional.size() > 1) {
        std::fprintf(stderr, "%s%susage: lordhost demo [<dir>] [--plain]\n", error.c_str(),
                     error.empty() ? "" : "\n");
        return 2;
    }
    const std::string root = absolute_dir(args.positional.empty() ? "demo" : args.positional[0]);
    const std::string lord_dir = root + "lord/";
    DoorSettings door;
    door.door_dir = root + "door/";
    door.build_dir = own_build_dir();
    door.lord_dir = lord_dir;
    door.nodes = kDemoNodes;
    door.utf8 = true;
    door.keep_config = true; // a sysop's edits survive the next demo
    if (door.build_dir.empty()) {
        std::fprintf(stderr, "lordhost: cannot find the build directory\n");
        return 1;
    }
    if (count_host_records(lord_dir) == 0 && !make_lord_dir(lord_dir, kDemoPlayers, kDemoNodes)) {
        return 1;
    }
    if (!make_door_dir(door)) {
        return 1;
    }
    // The host writes the node information afresh before every module it starts.
    std::optional<PlayerRecord> caller = read_host_record(lord_dir, 0);
    // A terminal without ANSI (or --plain) plays as the host's plain callers do.
    const char* term = std::getenv("TERM");
    const bool ansi =
        args.switches.count("--plain") == 0 && term != nullptr && std::strcmp(term, "dumb") != 0;
    if (!caller || !write_info_file(lord_dir, 1, 0, *caller, ansi) ||
        !fill_demo_pack(door.door_dir, *caller)) {
        std::fprintf(stderr, "lordhost: cannot prepare node 1 in %s\n", lord_dir.c_str());
        return 1;
    }
    std::printf("Starting node 1 as %s. Press Q at the realm menu to go back to L.O.R.D.\n",
                caller->plain_name);
    sleep(1);
    return run_visit(lord_dir, door.door_dir, "1");
}

} // namespace kelvora::lordhost
