// The start of a caller's visit: session defaults, the host's node information
// and the caller's record, the toolkit with the configuration file, the
// information screen, the arrival announcement and the daily reset.
#include "igm_sdk/session/session_start.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "door/od.h"
#include "igm_sdk/actions/dispatch.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/hub/courier.h"
#include "igm_sdk/nodes/node_files.h"
#include "igm_sdk/screen/art.h"
#include "igm_sdk/screen/timing.h"
#include "igm_sdk/session/exit_handler.h"
#include "igm_sdk/session/node_info.h"
#include "igm_sdk/session/session_waits.h"
#include "igm_sdk/store/roster.h"
#include "igm_sdk/store/warrior.h"
#include "platform/random15.h"

namespace kelvora {

namespace {

// Single lines on the top and left, double on the bottom and right.
constexpr unsigned char kBoxCharacters[8] = {218, 196, 183, 179, 212, 188, 205, 186};

void set_session_defaults() {
    answered = 0;
    time_op = 0;
    std::memset(spell, 0, sizeof spell);
    polltime = 50;
    total_npcs = 10;
    free_players_list();
    max_resurrections = 3;
    exit_on_death = 1;
    read_lord = 0;

    od_control.config_support = true;
    od_control.no_dropfile_function = lordinfo;
    od_control.multiple_personality = true;
    od_control.log_support = true;
    od_control.before_exit = BeforeExitFunction;
    od_control.disable_flags = DIS_INFOFILE;
}

// The toolkit's start reads KELVORA.CFG again. The paths the visit began with
// stay in force: its presence and its record are already where they named, so a
// file changed meanwhile must not move the rest of the visit elsewhere.
void keep_the_first_paths(const std::string& data_dir, const std::string& host_dir) {
    if (data_dir == doorpath && host_dir == od_control.info_path) {
        return;
    }
    od_log_write("KELVORA.CFG changed while the session started; the directories it named "
                 "first are kept for this visit");
    std::snprintf(doorpath, sizeof doorpath, "%s", data_dir.c_str());
    std::snprintf(od_control.info_path, sizeof od_control.info_path, "%s", host_dir.c_str());
}

// A node the realm does not scan is seen by no node, itself included.
void warn_if_not_scanned() {
    const int this_node = std::atoi(node);
    if (this_node <= nodes) {
        return;
    }
    char line[200];
    std::snprintf(line, sizeof line,
                  "Node %d lies above Nodes %d of KELVORA.CFG: no node, this one included, "
                  "lists or reaches its caller; set Nodes to %d or more",
                  this_node, nodes, this_node);
    od_log_write(line);
}

} // namespace

void InitLord(int show_info) {
    hand_waits_their_work();
    set_session_defaults();
    seed_random15(static_cast<uint32_t>(std::time(nullptr)));

    read_lord = 0;
    lordinfo();

    const std::string data_dir = doorpath;
    const std::string host_dir = od_control.info_path;
    od_init();
    keep_the_first_paths(data_dir, host_dir);
    warn_if_not_scanned();
    std::snprintf(od_control.status_help, sizeof od_control.status_help, "%s",
                  " - [F1]=User Info [F10]=Disable Status Line");
    od_control.page_pausing = false;
    od_control.rip_reset_on_clear = true;
    od_control.colour_codes = true;

    if (read_lord == 0) {
        lordinfo();
    }
    std::memcpy(od_control.box_chars, kBoxCharacters, sizeof kBoxCharacters);

    g_clr_scr();
    od_printf("`bright green`");
    if (show_info == 1) {
        Information();
        mswait(500);
    }

    ChatAction(player.plain_name, "LOGONNOW!", kEveryNode, 0, 0);

    // The host game has moved the warrior to a new day since the last visit here.
    if (player.last_reset_day != player.stat_day) {
        player.resurrections = 0;
    }
    player.last_reset_day = player.stat_day;
    WritePlayerInfo(&player, player.account, kSourceCallers);
}

} // namespace kelvora
