// Arbitrary bytes as this node's taken action queue: whatever another node (or a
// broken disk) left there, taking and applying it must neither crash, overflow a
// field nor read past a text slot, and must always remove the queue.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "door/memory_link.h"
#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/nodes/node_files.h"
#include "igm_sdk/store/record_codec.h"
#include "platform/share_open.h"

using namespace kelvora;

namespace {

std::string directory;

void remove_directory() {
    const std::string command = "rm -rf '" + directory + "'";
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "could not remove %s\n", directory.c_str());
    }
}

void set_up_once() {
    if (!directory.empty()) {
        return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvora-fuzz-XXXXXX").string();
    directory = mkdtemp(pattern.data());
    directory += "/";
    std::atexit(remove_directory);
    od_reset_for_tests();
    od_use_memory_link();
    std::snprintf(od_control.info_path, sizeof od_control.info_path, "%s", directory.c_str());
    std::snprintf(doorpath, sizeof doorpath, "%s", directory.c_str());
    std::snprintf(node, sizeof node, "1");
    nodes = 1;
}

// A caller near the ends of some ranges, so garbage changes meet the clamps.
void reset_player(uint8_t seed) {
    std::memset(&player, 0, sizeof player);
    std::snprintf(player.name, sizeof player.name, "Fuzz");
    std::snprintf(player.real_name, sizeof player.real_name, "Fuzz Tester");
    player.level = static_cast<int16_t>(seed % 4 == 0 ? -2 : seed % 14);
    player.hit_points = static_cast<int16_t>(seed & 1 ? 32000 : -32000);
    player.hit_max = 100;
    player.gold = seed & 2 ? 2147483000 : -2147483000;
    player.bank = 1000;
    player.experience = 2147483600;
    uint8_t record[kHostRecordSize] = {};
    encode_host_record(player, record);
    FILE* file = std::fopen((directory + "PLAYER.DAT").c_str(), "wb");
    std::fwrite(record, 1, sizeof record, file);
    std::fclose(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    set_up_once();
    const uint8_t seed = size > 0 ? data[size - 1] : 0;
    reset_player(seed);
    // The three presentations: in the arena, the window form and the plain form.
    const int form = seed % 3;
    od_control.user_ansi = form == 1;
    const int in_arena = form == 0 ? 1 : 0;

    const std::string queue = directory + "ACTION.1";
    FILE* file = std::fopen(queue.c_str(), "wb");
    if (size > 0) {
        std::fwrite(data, 1, size, file);
    }
    std::fclose(file);
    // One key for the warning's question and one for each record's window or pause.
    memory_link_type(std::string(size / kActionRecordSize + 2, 'n'));
    ProcessIGMAction(in_arena);
    od_clear_keybuffer();
    memory_link_take_output();

    if (file_exists(queue.c_str()) || file_exists((directory + "ACTTEMP.1").c_str())) {
        __builtin_trap();
    }
    for (const char* text : {act1, act2, act3}) {
        if (strnlen(text, kTextSlotSize) >= static_cast<size_t>(kTextSlotSize)) {
            __builtin_trap();
        }
    }
    return 0;
}
