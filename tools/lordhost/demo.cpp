// `lordhost demo`: a sample realm beside the current directory, a door
// directory linked to this build with UTF-8 output and its band of Kelvorans
// made, and a visit in this terminal on node 1, or on another node of the same
// realm for a second caller.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "args.h"
#include "commands.h"
#include "demo_band.h"
#include "door_dir.h"
#include "host_files.h"
#include "igm_sdk/config/replace_file.h"
#include "igm_sdk/store/record_codec.h"
#include "igm_sdk/store/warrior.h"
#include "run_visit.h"
#include "sample_realm.h"

namespace kelvora::lordhost {

namespace {

constexpr int kDemoPlayers = 8;
// The nodes a demo realm has: enough for a few terminals, few enough that every
// node's scan of the others stays small.
constexpr int kDemoNodes = 4;
constexpr const char* kUsage = "usage: lordhost demo [<dir>] [--node N] [--plain] [--setup]\n";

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

// What a demo caller carries on the first visit: two healing potions, a charm,
// and the reagents of the two spells a level 7 warrior can try first.
struct PackItem {
    int16_t item;
    int16_t count;
};
constexpr PackItem kDemoPack[] = {
    {-6, 2}, {1, 2}, {-21, 2}, {-20, 2}, {-25, 2}, {-19, 1}, {-18, 2},
};

// Gives the caller at account the demo's pack, unless PLAYERS.INV holds that
// warrior's inventory already (a demo played before keeps what it has). The
// record is written in place: another node of the demo may be playing.
bool fill_demo_pack(const std::string& door_dir, int account, PlayerRecord caller) {
    const std::string path = door_dir + "PLAYERS.INV";
    const off_t offset = static_cast<off_t>(account) * static_cast<off_t>(kInventoryRecordSize);
    struct stat info = {};
    if (stat(path.c_str(), &info) == 0 &&
        info.st_size >= offset + static_cast<off_t>(kInventoryRecordSize)) {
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
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool written =
        pwrite(fd, bytes, sizeof bytes, offset) == static_cast<ssize_t>(sizeof bytes);
    return close(fd) == 0 && written;
}

// A KELVORA.CFG kept from an earlier demo may scan fewer nodes than the demo
// has; its Nodes line is raised so callers on every node meet.
bool raise_nodes_line(const std::string& config_path, int nodes) {
    const std::optional<std::vector<std::string>> lines = read_lines(config_path);
    if (!lines) {
        return false;
    }
    std::string text;
    bool found = false;
    bool changed = false;
    for (const std::string& line : *lines) {
        const size_t blank = line.find_first_of(" \t");
        if (!found && strcasecmp(line.substr(0, blank).c_str(), "Nodes") == 0) {
            found = true;
            const long value =
                blank == std::string::npos ? 0 : std::strtol(line.c_str() + blank, nullptr, 10);
            if (value < nodes) {
                text += "Nodes " + std::to_string(nodes) + "\n";
                changed = true;
                continue;
            }
        }
        text += line + "\n";
    }
    if (!found) {
        text += "Nodes " + std::to_string(nodes) + "\n";
        changed = true;
    }
    return !changed || replace_file(config_path, text.data(), text.size());
}

} // namespace

int command_demo(const std::vector<std::string>& words) {
    Args args;
    std::string error;
    int node = 1;
    if (!parse_args(words, {"--node"}, {"--plain", "--setup"}, args, error) ||
        !option_number(args, "--node", 1, 1, kDemoNodes, node, error) ||
        args.positional.size() > 1) {
        std::fprintf(stderr, "%s%s%s", error.c_str(), error.empty() ? "" : "\n", kUsage);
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
    if (!make_door_dir(door) || !raise_nodes_line(door.door_dir + "KELVORA.CFG", kDemoNodes)) {
        std::fprintf(stderr, "lordhost: cannot prepare the door directory %s\n",
                     door.door_dir.c_str());
        return 1;
    }
    // The band is there before the first visit, made from node 1's caller.
    if (!make_demo_band(lord_dir, door.door_dir, 0)) {
        return 1;
    }
    if (args.switches.count("--setup") != 0) {
        return 0;
    }
    // The host writes the node information afresh before every module it starts;
    // the caller of node n is account n - 1.
    const int account = node - 1;
    std::optional<PlayerRecord> caller = read_host_record(lord_dir, account);
    // A terminal without ANSI (or --plain) plays as the host's plain callers do.
    const char* term = std::getenv("TERM");
    const bool ansi =
        args.switches.count("--plain") == 0 && term != nullptr && std::strcmp(term, "dumb") != 0;
    if (!caller || !write_info_file(lord_dir, node, account, *caller, ansi) ||
        !write_node_file(lord_dir, node) || !fill_demo_pack(door.door_dir, account, *caller)) {
        std::fprintf(stderr, "lordhost: cannot prepare node %d in %s\n", node, lord_dir.c_str());
        return 1;
    }
    std::printf("Starting node %d as %s. Press Q at the realm menu to go back to L.O.R.D.\n", node,
                caller->plain_name);
    sleep(1);
    return run_visit(lord_dir, door.door_dir, std::to_string(node));
}

} // namespace kelvora::lordhost
