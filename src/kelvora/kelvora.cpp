// Kelvora's Arena of Warriors: the program's entry and its start-up sequence, the
// realm's main menu with the journeys to the sibling modules of the series, the
// configuration line handler, and the re-reading of the host's node information
// when a journey returns.
#include "kelvora/kelvora.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "door/config_reader.h"
#include "door/od.h"
#include "igm_sdk/arena/arena.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/config/editor.h"
#include "igm_sdk/hub/courier.h"
#include "igm_sdk/hub/player_screens.h"
#include "igm_sdk/hub/telegram.h"
#include "igm_sdk/items/inventory.h"
#include "igm_sdk/nodes/node_files.h"
#include "igm_sdk/nodes/presence.h"
#include "igm_sdk/nodes/targets.h"
#include "igm_sdk/npcs/death.h"
#include "igm_sdk/npcs/population.h"
#include "igm_sdk/screen/art.h"
#include "igm_sdk/screen/prompts.h"
#include "igm_sdk/screen/timing.h"
#include "igm_sdk/session/node_info.h"
#include "igm_sdk/session/session_start.h"
#include "igm_sdk/session/temp_files.h"
#include "igm_sdk/store/error_report.h"
#include "igm_sdk/store/file_names.h"
#include "igm_sdk/store/shared_file.h"
#include "igm_sdk/store/warrior.h"
#include "platform/paths.h"
#include "platform/regular_file.h"
#include "platform/share_open.h"

namespace kelvora {

namespace {

// The host directory as this program's command line gave it; the sibling
// modules are handed this one, whatever BBSDir says.
std::string command_line_host_dir;

// The program file as it was started, for the usage text.
std::string program_file = "kelvora";

// Whether KELVORA.CFG names the log file itself (the toolkit's LogFileName);
// otherwise the log lies in the data directory.
bool log_file_named = false;

// Where "(UNINSTALLED)" starts on the screen.
constexpr int kUninstalledColumn = 44;

// One row per module. The key picks the row, the program file is looked for under doorpath, and
// the texts serve different outcomes: menu_entry for the menu, not_installed when the file is
// absent, screen_error and log_error when the file is there but the spawn fails. Each menu_entry
// must end in the two characters \n\r, because print_sibling_entry cuts exactly two off the end.
struct SiblingModule {
    char key;
    const char* program_file;
    const char* menu_entry;
    const char* screen_error;
    const char* log_error;
    const char* not_installed;
};

// The series' other modules, in the order the menu lists 1 to 5; B is listed
// first.
constexpr SiblingModule kSiblings[] = {
    {'1', "THESSA.EXE",
     "`bright green`1`Dark green`) Southwest towards `bright red`T`dark red`hessa's `bright "
     "red`H`dark red`ostelry\n\r",
     "`bright red`ERROR: Unable to locate the Thessas IGM.\n\r",
     "ERROR: Unable to locate the Thessas IGM.",
     "`bright red`T`dark red`hessa's `bright red`H`dark red`ostelry `bright green` is not "
     "installed\n\r"},
    {'2', "ZORATH.EXE",
     "`bright green`2`Dark green`) Northeast towards `bright cyan`T`bright blue`he `bright "
     "cyan`Z`bright blue `orath `bright cyan`C`bright blue`amp\n\r",
     "`bright red`ERROR: Unable to locate the Zorath Camp IGM.\n\r",
     "ERROR: Unable to locate the Zorath Camp IGM.",
     "`bright cyan`T`bright blue`he `bright cyan`Z`bright blue `orath `bright cyan`C`bright "
     "blue`amp `bright green`is not installed\n\r"},
    {'3', "HOLLOW.EXE",
     "`bright green`3`Dark green`) Northwest towards `dark brown`T`white`he `dark "
     "brown`H`white`ollowmere `dark brown`W`white`oods\n\r",
     "`bright red`ERROR: Unable to locate The Hollowmere Woods IGM.\n\r",
     "ERROR: Unable to locate The Hollowmere Woods IGM.",
     "`bright green`T`dark green`he `bright green`H`dark green`ollowmere `bright green`W`dark "
     "green`oods `bright green`is not installed\n\r"},
    {'4', "DIVERT.EXE",
     "`bright green`4`Dark green`) North towards `bright cyan`P`dark cyan`ell's `bright "
     "cyan`D`dark cyan`iversions\n\r",
     "`bright red`ERROR: Unable to locate the Pell's Diversions IGM.\n\r",
     "ERROR: Unable to locate the Pell's Diversions IGM.",
     "`bright cyan`P`dark cyan`ell's `bright cyan`D`dark cyan`iversions `bright green`is not "
     "installed\n\r"},
    {'5', "LANTERN.EXE",
     "`bright green`5`Dark green`) East towards `bright yellow`T`bright white`he `bright "
     "yellow`L`bright white`antern `bright yellow`F`bright white`air\n\r",
     "`bright red`ERROR: Unable to locate the Lantern Fair  IGM.\n\r",
     "ERROR: Unable to locate the Lantern Fair IGM.",
     "`bright yellow`T`bright white`he `bright yellow`L`bright white`antern `bright "
     "yellow`F`bright white`air `bright green`is not installed\n\r"},
    {'B', "XREALM.EXE",
     "`bright green`B`Dark green`)attle with other realms using `bright cyan`Crossrealm\n\r",
     "`bright red`ERROR: Unable to locate the Crossrealm  IGM.\n\r",
     "ERROR: Unable to locate the Crossrealm IGM.",
     "`bright cyan`Crossrealm `bright green`is not installed\n\r"},
};

// The realm's own entries, between B and the entries 1 to 5.
constexpr const char* kRealmEntries[] = {
    "`bright green`C`Dark green`)heck your inventory\n\r",
    "`bright green`H`Dark green`)ike to the `bright green`Arena of Warriors\n\r",
    "`bright green`I`Dark green`)nformation\n\r",
    "`bright green`L`Dark green`)ORD Players List\n\r",
    "`bright green`O`Dark green`)n-line Players List\n\r",
    "`bright green`S`Dark green`)earch for a courier\n\r",
    "`bright green`T`Dark green`)elegram\n\r",
    "`bright green`Y`Dark green`)our information\n\r",
    "`bright green`V`Dark green`)iew the map of `bright magenta`K`magenta`elvora\n\r",
};

constexpr const char* kWelcome[] = {
    "`Dark green`Welcome to `bright magenta`T`magenta`he `bright magenta`R`dark "
    "magenta`ealm of `bright magenta`K`dark magenta`elvora!`dark green` This is a series of "
    "Inter-IGMs that\n\r",
    "`Dark green`bring a new dimension of multinode adventure to L.O.R.D.  Beware, many\n\r",
    ("`Dark green`dangers exist in and around the vast realm of `bright magenta`K`dark "
     "magenta`elvora.\n\r\n\r"),
};

// The realm's secret, behind a key of its own that the menu does not show.
constexpr char kSecretKey = 'K';
constexpr const char* kSecret[] = {
    "`Dark green`So you have stumbled upon one of the MANY secrets in the land of "
    "`magenta`Kelvora`dark green`!\n\r",
    "`dark green`Be sure to try robbing the gypsy occasionally in the arena, ROBGYPSY.\n\r",
    "`Dark Green`Since she carries all of her wealth with her, you may become a rich "
    "warrior\n\r",
    "`Dark Green`quickly.  However, this is sometimes a risky venture.  A warrior may be "
    "caught\n\r",
    "`Dark Green`stealing and suffer one of `bright blue`Minerva's`dark green` spells or she "
    "simply may not have\n\r",
    "`Dark Green`any wealth.  After all she only accumulates wealth by robbing and "
    "resurrecting.\n\r\n\r",
};

// Here the line break leads each line instead of ending it, so the lines answer_back_test prints
// next must begin with their own break too.
constexpr const char* kAnswerBackWarning[] = {
    "\r\n`Bright red flashing`*** ATTENTION ***`Bright white`\r\n",
    "\r\nThe Realm of Kelvora uses Ctrl-E (ENQ) or the 'club' card symbol in ANSIs.",
    "\r\nYour terminal responded to this control character with an answerback string.",
    "\r\nYou will need to disable all Ctrl-E (ENQ) answerback strings (Including the",
    "\r\nCompuserve Quick B transfers) if you wish to play this game without any",
    "\r\nproblems.  Some problems you may encounter are scrolling menus, and",
    "\r\nother erratic behavior.",
};

// Chooses in UpdateZUL_IGMS between the death notice in a window and the same notice as plain
// lines.
bool graphics_terminal() {
    return od_control.user_ansi || od_control.user_avatar || od_control.user_rip;
}

// A null answer is normal for Title, which then tries the realm's own keys. draw_menu dereferences
// the answer unchecked, so B and 1 to 5 must keep their rows in kSiblings. The match is exact,
// capitals included.
const SiblingModule* sibling_for_key(unsigned char key) {
    for (const SiblingModule& sibling : kSiblings) {
        if (sibling.key == key) {
            return &sibling;
        }
    }
    return nullptr;
}

// Looked up afresh at each call under doorpath, so DOORDIR decides where the sibling modules are
// sought, and one installed during a session shows up at the next drawing of the menu.
std::string sibling_path(const SiblingModule& sibling) {
    return find_host_file(doorpath, sibling.program_file);
}

bool sibling_installed(const SiblingModule& sibling) {
    return file_exists(sibling_path(sibling).c_str());
}

// The installed form, the uninstalled form (when shown), or nothing.
void print_sibling_entry(const SiblingModule& sibling) {
    if (sibling_installed(sibling)) {
        od_printf("%s", sibling.menu_entry);
        return;
    }
    if (showuninstalled == 0) {
        return;
    }
    std::string entry = sibling.menu_entry;
    entry.erase(entry.size() - 2); // the line end goes after the mark
    // The mark should start in column 44, so text and padding together fill 43. "1) Southwest
    // towards Thessa's Hostelry" is 38 wide and gets 5 spaces; the Crossrealm entry is 42 wide and
    // gets 1. Text of 43 or more would give zero or less, and then one space still parts it from
    // the mark.
    const int padding = kUninstalledColumn - 1 - visible_width(entry.c_str());
    entry += "`bright black`";
    entry.append(static_cast<size_t>(padding > 0 ? padding : 1), ' ');
    entry += "(UNINSTALLED)\n\r";
    od_printf("%s", entry.c_str());
}

void draw_menu() {
    g_clr_scr();
    g_send_file("KELV0001");
    // Brings the cursor back to the top left, so that the text is laid over the picture just sent.
    // Without ANSI the text simply follows it.
    if (od_control.user_ansi) {
        od_set_cursor(1, 1);
    }
    for (const char* line : kWelcome) {
        od_printf("%s", line);
    }
    print_sibling_entry(*sibling_for_key('B'));
    for (const char* entry : kRealmEntries) {
        od_printf("%s", entry);
    }
    // Relies on the digits being consecutive characters; a sixth numbered module needs this bound
    // raised as well as a row in kSiblings.
    for (char key = '1'; key <= '5'; ++key) {
        print_sibling_entry(*sibling_for_key(static_cast<unsigned char>(key)));
    }
    od_printf("\n\r`bright green`Q`Dark green`)uit back to `Bright green`L.O.R.D.\n\r");
}

// Pauses by itself, which is why its row in kRealmKeys has pause_after false.
void show_secret() {
    g_clr_scr();
    for (const char* line : kSecret) {
        od_printf("%s", line);
    }
    pause();
}

// Stores the warrior, runs the module, then takes back what the module left. The store comes first
// because the module works from the files and UpdateZUL_IGMS afterwards replaces player with what
// they hold; changes kept only in memory would be lost. The command carries, in this order, the
// module's path, the node, this program's name, the time limit, the host directory and, for
// majorbbs, MBBS.
void journey_to(const SiblingModule& sibling) {
    WritePlayerInfo(&player, lord.account, kSourceCallers);
    const std::string path = sibling_path(sibling);
    if (!file_exists(path.c_str())) {
        od_printf("%s", sibling.not_installed);
        pause();
        return;
    }
    g_clr_scr();
    // Built whole, whatever the length of the two directories in it.
    const std::string command = path + " " + node + " " + executable + " " +
                                std::to_string(od_control.user_timelimit) + " " +
                                command_line_host_dir + (majorbbs ? " MBBS" : "");
    // A failed start returns without UpdateZUL_IGMS: no module ran, so lord and player in memory
    // are still current.
    if (!od_spawn(command.c_str())) {
        od_printf("%s", sibling.screen_error);
        pause();
        od_log_write(sibling.log_error);
        return;
    }
    // May not come back: it ends the session when the warrior died on the journey or a node file
    // fails.
    UpdateZUL_IGMS();
}

void show_map() {
    g_clr_scr();
    g_send_file("KELV0002");
}

// The realm's own menu keys.
struct RealmKey {
    // Compared as it stands with what GetMenu gives, so letters are listed as capitals.
    unsigned char key;
    void (*action)();
    // Set for actions that leave a screen to be read. The next round of Title clears the screen at
    // once, so without the pause the output would vanish.
    bool pause_after;
};

void show_information() {
    Information();
}
void show_players_list() {
    ShowPlayersList();
}
// The table holds functions without arguments, so this one supplies the shared record, as it is at
// the moment the key is pressed.
void show_own_warrior() {
    PlayersInfo(player);
}
void find_courier() {
    Courier(1);
}

// Q has no row: it ends the loop in Title. A key without a row does nothing but have the menu
// drawn again. A key that is also in kSiblings would never get here, as Title asks that table
// first.
constexpr RealmKey kRealmKeys[] = {
    {'C', DropInventory, false},    {'H', IGMArena, false},
    {'I', show_information, true},  {'L', show_players_list, true},
    {'O', ListOnLine, true},        {'T', SendTelegram, false},
    {'V', show_map, true},          {'S', find_courier, false},
    {'Y', show_own_warrior, false}, {kSecretKey, show_secret, false},
};

// Sends an ENQ and watches for input nobody typed. Silence means a well-behaved terminal and the
// test ends there; any character counts as an answerback, which sets answered and brings up the
// warning.
void answer_back_test() {
    od_printf("`cyan`Beginning test for correct Terminal Setup.  Please do NOT touch the "
              "keyboard.\n\r");
    // Keys typed earlier would otherwise be taken for the terminal's answer.
    od_clear_keybuffer();
    od_putch(5);
    od_kernel(); // the terminal must have the ENQ before the wait begins
    mswait(500);
    // Does not wait: 0 means that nothing has arrived. Otherwise the first character of the answer
    // is used up here.
    if (od_get_key(false) == 0) {
        return;
    }
    // Drains the rest of the answer, which would otherwise be read as key presses by the prompt
    // below and by the menu.
    while (od_get_key(false) != 0) {
    }
    g_clr_scr();
    for (const char* line : kAnswerBackWarning) {
        od_printf("%s", line);
    }
    answered = 1;
    od_printf("\r\nThis program will attempt to slow up menus to account for");
    od_printf("\r\nyour terminal sending unwanted information.");
    od_printf("\r\n\r\n`green`Press any key to continue...");
    mswait(500);
    od_get_key(true);
}

// Used for configuration keywords and values and for the word config on the command line, so
// Nodes, NODES and nodes are the same.
bool equals_ignoring_case(const char* a, const char* b) {
    return strcasecmp(a, b) == 0;
}

// Cuts silently and always ends the text, given a capacity of at least 1. That suits names and
// titles; paths go through copy_path, which refuses to cut.
void copy_text(char* out, size_t capacity, const char* text) {
    std::snprintf(out, capacity, "%s", text);
}

// Copies path into a path field; false, with nothing copied, when it does not fit
// (a cut path would name another file).
bool copy_path(char* out, size_t capacity, const std::string& path) {
    // Equal is already too long, since the closing zero needs a byte: a field of 80 takes a path
    // of at most 79 characters.
    if (path.size() >= capacity) {
        return false;
    }
    copy_text(out, capacity, path.c_str());
    return true;
}

// Ends the start with status 1. It writes to plain standard output, because its callers run before
// the session is set up.
[[noreturn]] void path_too_long(const char* what, const std::string& path) {
    std::printf("ERROR: %s %s is longer than a path may be\n", what, path.c_str());
    std::fflush(stdout);
    std::exit(1);
}

// KELVORA.CFG's paths before anything of the caller's is read or written: the
// pack, the node files and the log live where DOORDIR says, LORD's files where
// BBSDir does. Every line reaches MyConfig, as it will again when the toolkit
// starts and reads the file once more to the same values. A file that cannot be
// read ends the start here, with nothing written.
void read_configured_paths(int node_number) {
    // MyConfig raises this flag while door_read_config runs, so it has to be cleared before the
    // call and tested only after it.
    log_file_named = false;
    if (!door_read_config(configfile)) {
        std::fputs("Unable to access configuration file.\n", stderr);
        const std::string why = refusal_sentence(configfile, refusal_of(configfile));
        if (!why.empty()) {
            std::fprintf(stderr, "%s.\n", why.c_str());
        }
        std::exit(1);
    }
    // kelvora_main has already set a log name in the program's own directory. It is replaced here
    // because doorpath may have just been changed by DOORDIR.
    if (!log_file_named) {
        char log_name[32];
        // At least three digits, padded with zeros: node 7 gives KELV007.LOG and node 1234 gives
        // KELV1234.LOG.
        std::snprintf(log_name, sizeof log_name, "KELV%3.3d.LOG", node_number);
        if (!copy_path(od_control.logfile_name, sizeof od_control.logfile_name,
                       std::string(doorpath) + log_name)) {
            path_too_long("The data directory", doorpath);
        }
    }
}

// Compared exactly, unlike the word config, which is taken in either case.
bool asks_for_help(const char* word) {
    return std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0;
}

} // namespace

// Counts the characters that take up a column. A colour code runs from one colour character to the
// next, so "`bright green`1" has width 1, and a code left open hides the rest of the text. This
// differs from strip, which drops the back-quote and just one character after it; texts in that
// short form, such as description, would be measured wrongly here.
int visible_width(const char* text) {
    int width = 0;
    bool in_code = false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == od_control.colour_char) {
            in_code = !in_code;
        } else if (!in_code && *p != '\n' && *p != '\r') {
            ++width;
        }
    }
    return width;
}

// Prints executable, od_control.program_name and program_file, so kelvora_main fills these in
// before its first check of the arguments.
void command_line() {
    std::printf("\n\nThe required line parameters are:\n\n");
    std::printf("  1- Node Number or CONFIG \n\n");
    std::printf("  2- Path to LORD directory \n\n");
    std::printf("  e.g. C:\\LORD\\KELVORA\\%s * c:\\lord\\ (in 3RDPARTY.DAT)\n", executable);
    std::printf("       %s config  (to config %s)\n\n\n", executable, od_control.program_name);
    // The same on a Linux board.
    std::printf("  On Linux: %s * /path/to/lord/ (in 3RDPARTY.DAT)\n", program_file.c_str());
    std::printf("            %s config  (to config %s)\n\n", program_file.c_str(),
                od_control.program_name);
    std::fflush(stdout);
}

// Gets one keyword with its value at a time and only assigns, never adds up, so reading the same
// file twice ends in the same state. A keyword not listed here is passed over without a message.
void MyConfig(char* keyword, char* value) {
    if (equals_ignoring_case(keyword, "DOORDIR")) {
        // The separator is added because file names are appended straight to doorpath. When the
        // path is too long the earlier doorpath stays in force.
        if (!copy_path(doorpath, sizeof doorpath, with_trailing_separator(value))) {
            std::fprintf(stderr,
                         "DOORDIR in the configuration file is longer than a path may be; not "
                         "used.\n");
        }
    } else if (equals_ignoring_case(keyword, "Nodes")) {
        // Text that is not a number gives 0, here as for TOTAL_NPCS and POLLTIME.
        nodes = static_cast<int16_t>(std::atol(value));
    } else if (equals_ignoring_case(keyword, "TOTAL_NPCS")) {
        // Kept in 8 bits (300 gives 44); a count past 127 does not fit the signed
        // count the warriors are numbered by, so it is held at 127.
        const auto kept = static_cast<uint8_t>(std::atol(value));
        // For example, 50 stays 50, while 200 fits the 8 bits but not the signed count and becomes
        // 127.
        total_npcs = static_cast<int8_t>(kept > 127 ? 127 : kept);
    } else if (equals_ignoring_case(keyword, "SHOWUNINSTALLED")) {
        // Only the word FALSE hides the missing modules; any other value, NO or 0 included, shows
        // them.
        showuninstalled = equals_ignoring_case(value, "FALSE") ? 0 : 1;
    } else if (equals_ignoring_case(keyword, "POLLTIME")) {
        polltime = static_cast<int16_t>(std::atol(value));
    } else if (equals_ignoring_case(keyword, "LOGFILENAME")) {
        // The toolkit's own; noted so that the log follows DOORDIR only by default.
        log_file_named = true;
    } else if (equals_ignoring_case(keyword, "Multitasker")) {
        if (equals_ignoring_case(value, "DV")) {
            time_op = 5;
        } else if (equals_ignoring_case(value, "WIN")) {
            time_op = 6;
        } else if (equals_ignoring_case(value, "OS2")) {
            time_op = 7;
        } else {
            // An unknown name also lands here, so a misspelt value resets time_op instead of
            // keeping the earlier one.
            time_op = 0;
        }
    }
}

// Loads the host's node information into lord again after a module has run. Without that file the
// session cannot go on, and the program ends with status 1.
void rereadlordinfo() {
    // Cleared before the file is read, so that the value from before the journey cannot linger if
    // the lines do not set it.
    lord.fairy = 0;
    const std::string path = host_node_file("INFO", node);
    FILE* file = file_exists(path.c_str()) ? gopen(path.c_str(), kOpenText, kSharedRead) : nullptr;
    if (file == nullptr) {
        // Asked again to tell the two failures apart: a file that is there but would not open also
        // gets its refusal logged, while a missing one is just reported as such.
        if (file_exists(path.c_str())) {
            report_error("\a\aERROR OPENING %s\n\r", path.c_str());
            log_refusal(path);
        } else {
            report_error("ERROR:\a\a %s Does not exist!\n\r", path.c_str());
        }
        // At once: the exit steps must not write over what the module left.
        od_control.before_exit = nullptr;
        // The lines below use file, which is null on this path, so they depend on od_exit not
        // returning.
        od_exit(1, false);
    }
    NodeInfoLines lines;
    read_node_info_lines(file, &lines);
    std::fclose(file);
    apply_node_info_to_lord(lines);
}

// Takes up the session again after a journey. The order matters: lord is refreshed first because
// its account number selects the warrior to read, and the presence file is written last, only for
// a warrior who is still alive to stay in the realm.
void UpdateZUL_IGMS() {
    rereadlordinfo();
    GetPlayerInfo(&player, lord.account, kSourceCallers);
    // Only the value 5 ends the visit here; other values of dead let the session go on.
    if (player.dead == 5) {
        g_clr_scr();
        if (graphics_terminal()) {
            OdWindow* window = od_window_create(9, 10, 71, 14, "Warning", 2, 10, 2, 0);
            od_set_cursor(11, 10);
            od_printf("`Dark Green`You have been killed in the IGM.  Therefore, you are\n\r");
            od_set_cursor(12, 10);
            od_printf("`Dark Green`being returned to LORD.  Return to `bright "
                      "magenta`Kelvora`green` soon...\n\r");
            // Row 14 is the window's bottom edge, so the prompt sits in the frame itself. Moving
            // the window means moving these cursor positions too, as they count from the screen's
            // corner.
            od_set_cursor(14, 25);
            od_printf("`Green`< `bright green`Press any key to continue`green` >");
            od_get_key(true);
            od_window_remove(window);
        } else {
            od_printf("`Dark Green`You have been killed in the IGM.  Therefore, you are\n\r");
            od_printf("`Dark Green`being returned to LORD.\n\r");
            od_printf("`Dark Green`Press any key to continue.\n\r");
            od_get_key(true);
        }
        // Status 0, since a death is an ordinary end of the visit, unlike the file errors, which
        // leave with 1.
        od_exit(0, false);
    }
    // Cleared so that a failure which sets no error number is not explained by one left over from
    // an earlier call.
    errno = 0;
    if (!write_presence_file()) {
        // Taken before any message is printed or logged, because those calls may change errno.
        const std::string advice = presence_failure_advice(errno);
        od_printf("`bright red`ERROR OPENING %s\n\r%s\n\r", node_file("ZUL_IGMS", node).c_str(),
                  advice.c_str());
        od_log_write(("ERROR Opening: " + node_file("ZUL_IGMS", node)).c_str());
        od_log_write(advice.c_str());
        log_refusal(node_file("ZUL_IGMS", node));
        od_exit(1, false);
    }
}

// Runs the menu until Q. Each round first handles pending actions and the check on the warrior,
// then draws and waits for a key, so both also run after every journey or action and before the
// next choice.
void Title() {
    unsigned char key = 0;
    while (key != 'Q') {
        ProcessIGMAction(0);
        Alive();
        draw_menu();
        key = GetMenu();
        if (const SiblingModule* sibling = sibling_for_key(key)) {
            journey_to(*sibling);
            // Goes back to the loop's test with the module's key still in key; this never ends the
            // loop, as no sibling uses Q.
            continue;
        }
        for (const RealmKey& entry : kRealmKeys) {
            if (entry.key == key) {
                entry.action();
                if (entry.pause_after) {
                    pause();
                }
                break;
            }
        }
    }
}

// The start in its required order: defaults from the program's directory, the arguments, the
// configuration, the check on the node, the session's data, then the menu. Each step uses what the
// earlier ones set, and a wrong argument or an unusable configuration ends the run before
// InitLord.
int kelvora_main(int argc, char** argv) {
    od_hold_break_keys();
    copy_text(od_control.program_name, sizeof od_control.program_name, kProgramName);
    thisigm = 0;
    copy_text(od_control.user_location, sizeof od_control.user_location, "Kelvora IGM");
    copy_text(executable, sizeof executable, "KELVORA.EXE");
    copy_text(description, sizeof description, "`#T`5he `#R`5ealm `5of `#K`5elvora");
    showuninstalled = 1;
    attacked = 0;

    // The program's own directory holds its configuration and, unless DOORDIR
    // says otherwise, its data and its log.
    const std::string program_dir = program_directory(argc > 0 ? argv[0] : "");
    // With an empty argv[0] program_file keeps its default, kelvora. Otherwise only the part after
    // the last slash is joined to program_dir, so the usage text shows a full name even for a
    // start as ./kelvora.
    if (argc > 0 && argv[0] != nullptr && argv[0][0] != '\0') {
        const char* slash = std::strrchr(argv[0], '/');
        program_file = program_dir + (slash != nullptr ? slash + 1 : argv[0]);
    }
    // Text that is not a number gives 0, so a config run logs to KELV000.LOG. Whether the text is
    // usable as a node is tested further down.
    const int node_number = argc > 1 ? std::atoi(argv[1]) : 0;
    char log_name[32];
    std::snprintf(log_name, sizeof log_name, "KELV%3.3d.LOG", node_number);
    if (!copy_path(od_control.logfile_name, sizeof od_control.logfile_name,
                   program_dir + log_name) ||
        !copy_path(configfile, sizeof configfile, program_dir + "KELVORA.CFG") ||
        !copy_path(doorpath, sizeof doorpath, program_dir)) {
        path_too_long("The program's directory", program_dir);
    }
    // Copied from configfile, so it must follow the assignment above.
    copy_text(od_control.config_file, sizeof od_control.config_file, configfile);
    od_control.config_function = MyConfig;

    // The checks below read argv[1], so the case without arguments has to be dealt with first. It
    // counts as an error, while asking for help ends with 0.
    if (argc == 1) {
        command_line();
        std::exit(1);
    }
    if (asks_for_help(argv[1])) {
        command_line();
        std::exit(0);
    }
    // Tested before the node text, as this word stands in the node's place.
    if (equals_ignoring_case(argv[1], "config")) {
        // The sysop's run: the editor on the local console, logged, no caller data.
        od_control.log_support = true;
        Config();
        od_log_write("Configured IGMs");
        od_exit(0, false);
    }
    // The text goes on to become part of file names and of the command line in journey_to, so it
    // is checked before it is copied to node.
    if (!is_valid_node_text(argv[1])) {
        command_line();
        std::exit(1);
    }
    copy_text(node, sizeof node, argv[1]);
    od_control.node = node_number; // for the log's header, whenever it is opened
    // Without a second argument the directory stays empty and no separator is added.
    const std::string host_dir = argc >= 3 ? with_trailing_separator(argv[2]) : std::string();
    if (!copy_path(od_control.info_path, sizeof od_control.info_path, host_dir)) {
        path_too_long("The LORD directory", host_dir);
    }
    command_line_host_dir = host_dir;
    // Only the number of arguments counts, not what the third one says: exactly three after the
    // program's name switch it on, and four would not.
    majorbbs = argc == 4 ? 1 : 0;

    if (!file_exists(configfile)) {
        command_line();
        std::printf("ERROR: The KELVORA.CFG file was not found, please run KELVORA CONFIG\n");
        std::printf("It was looked for as %s\n", configfile);
        std::fflush(stdout);
        std::exit(1);
    }
    // Has to come before the calls below, since it settles doorpath and the log's name.
    read_configured_paths(node_number);

    // Stands ahead of RemoveTempFiles and InitLord, so that a refused start does not get as far as
    // removing or loading anything.
    refuse_if_node_in_use();
    RemoveTempFiles();
    InitLord(1);
    InitNPC();
    exit_on_death = 1;
    answer_back_test();
    g_clr_scr();
    Title();
    // Reached when Title returns on Q.
    od_exit(0, false);
}

} // namespace kelvora
