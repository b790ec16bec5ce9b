// The configuration editor: the local console it runs on, the menu of settings
// with the input area below it, the installation and removal of the module's
// entry in the host's module list, and the save question that ends the run.
#include "igm_sdk/config/editor.h"
#include "igm_sdk/store/error_report.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/config/install.h"
#include "igm_sdk/screen/art.h"
#include "platform/paths.h"

namespace kelvora {

namespace {

// Single lines on the top and left, double on the bottom and right, as in a
// caller's session.
constexpr unsigned char kBoxCharacters[8] = {218, 196, 183, 179, 212, 188, 205, 186};
constexpr const char* kStatusHelp = " - [F1]=User Info [F10]=Disable Status Line";
// Each digit here is the key of one entry in kTextItems or kChoiceItems, and config_menu handles
// I, U and Q itself. A new setting needs its key here as well as in its table, or the menu will
// not accept it.
constexpr const char* kMenuKeys = "1234567890IUQ";
constexpr int kRuleLength = 79;

// A value shown on the menu: text or a one-letter choice.
struct MenuLine {
    // Takes %s when text is set and %c when letter is set, because draw_menu passes the matching
    // kind of argument.
    const char* format;
    std::string ConfigItems::*text;
    char ConfigItems::*letter;
};
// Printed in this order. The first format has no line end, so settings 1 and 2 share a row; one
// row more or less would shift the lower lines that open_input_area covers with its box.
constexpr MenuLine kMenuLines[] = {
    {"`dark green`  [`bright green`1`dark green`] SysOp Name: `yellow`%s     ",
     &ConfigItems::sysop_name, nullptr},
    {"`dark green`  [`bright green`2`dark green`] BBS Name: `yellow`%s\n\r",
     &ConfigItems::board_name, nullptr},
    {"`dark green`  [`bright green`3`dark green`] Lord Directory: `yellow`%s\n\r",
     &ConfigItems::host_dir, nullptr},
    {"`dark green`  [`bright green`4`dark green`] Use Logging: `yellow`%c\n\r", nullptr,
     &ConfigItems::logging},
    {"`dark green`  [`bright green`5`dark green`] Total Number of Nodes: `yellow`%s\n\r",
     &ConfigItems::nodes, nullptr},
    {"`dark green`  [`bright green`6`dark green`] Number of Alive NPCs: `yellow`%s\n\r",
     &ConfigItems::npcs, nullptr},
    {"`dark green`  [`bright green`7`dark green`] Show Uninstalled Inter-IGMs: `yellow`%c\n\r",
     nullptr, &ConfigItems::show_uninstalled},
    {"`dark green`  [`bright green`8`dark green`] Is this a Major BBS System: `yellow`%c\n\r",
     nullptr, &ConfigItems::major_bbs},
    {"`dark green`  [`bright green`9`dark green`] Keyboard Polling Rate (in ms): `yellow`%s\n\r",
     &ConfigItems::poll_time, nullptr},
    {"`dark green`  [`bright green`0`dark green`] Multitasker O)S/2, D)esqView, W)indows or "
     "N)one: `yellow`%c\n\r",
     nullptr, &ConfigItems::multitasker},
};

// An item typed in: its prompt on the first input line; with a second prompt
// (which may be empty) the typing is done on the second input line.
struct TextItem {
    char key;
    const char* prompt;
    // nullptr keeps the typing on the first line. An empty string still moves to the second, which
    // gives the long directory a row of its own.
    const char* second_prompt;
    int max_length;
    unsigned char min_char;
    unsigned char max_char;
    std::string ConfigItems::*field;
    bool directory; // ends in a separator
};
// A host directory may be as long as the host allows, with room for the
// separator that is added.
constexpr int kLongestInput = PATH_MAX - 2;
constexpr TextItem kTextItems[] = {
    {'1', "`bright green`Enter the SysOp Name: `yellow`", nullptr, 80, 32, 127,
     &ConfigItems::sysop_name, false},
    {'2', "`bright green`Enter the BBS Name: `yellow`", nullptr, 80, 32, 127,
     &ConfigItems::board_name, false},
    {'3', "`bright green`Enter the Lord Directory: `yellow`", "", kLongestInput, 32, 127,
     &ConfigItems::host_dir, true},
    {'5', "`bright green`Enter the Total Number of Nodes: `yellow`", nullptr, 4, '0', '9',
     &ConfigItems::nodes, false},
    {'6', "`bright green`Enter the Total Number of NPCs to be alive at once: `yellow`", nullptr, 4,
     '0', '9', &ConfigItems::npcs, false},
    {'9', "`bright green`Higher poll times reduce CPU usage (0 - wait for user input)`yellow`",
     "`bright green`Enter poll time in milliseconds (50 default): `yellow`", 10, '0', '9',
     &ConfigItems::poll_time, false},
};

// An item stepped through its choices, one step per key.
struct ChoiceItem {
    char key;
    char ConfigItems::*field;
    // The order of the letters is the order of the steps, with the last leading back to the first.
    const char* choices;
};
constexpr ChoiceItem kChoiceItems[] = {
    {'4', &ConfigItems::logging, "YN"},
    {'7', &ConfigItems::show_uninstalled, "YN"},
    {'8', &ConfigItems::major_bbs, "YN"},
    {'0', &ConfigItems::multitasker, "NODW"},
};

bool graphics() {
    return od_control.user_ansi || od_control.user_avatar || od_control.user_rip;
}

// The first variable that is set and not empty decides alone, in the locale system's own order of
// precedence: LC_ALL=C gives false even when LANG is en_US.UTF-8.
bool locale_wants_utf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return strcasestr(value, "UTF-8") != nullptr || strcasestr(value, "UTF8") != nullptr;
        }
    }
    return false;
}

// The sysop's console is the terminal this process runs in.
void use_local_console() {
    od_control.local_mode = true;
    const char* term = std::getenv("TERM");
    // Output sent to a file or pipe is no terminal, so it gets no escape sequences whatever TERM
    // says.
    od_control.user_ansi =
        isatty(STDOUT_FILENO) && term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
    od_control.char_set = locale_wants_utf8() ? OdCharSet::utf8 : OdCharSet::cp437;
}

// Runs again before each key is read, so a changed value shows at once and the box and messages of
// the last action are wiped.
void draw_menu(const ConfigItems& items) {
    g_clr_scr();
    od_printf("`bright red`                    %s Configuration\n\r", od_control.program_name);
    od_printf("`dark red`");
    // 196 is the single horizontal line of code page 437; without ANSI or AVATAR a plain hyphen
    // stands in.
    od_repeat(od_control.user_ansi || od_control.user_avatar ? 196 : '-', kRuleLength);
    od_printf("\n\r`dark green`");
    for (const MenuLine& line : kMenuLines) {
        if (line.text != nullptr) {
            od_printf(line.format, (items.*line.text).c_str());
        } else {
            od_printf(line.format, items.*line.letter);
        }
    }
    od_printf("\n\r`dark green`  [`bright green`I`dark green`] Install %s\n\r",
              od_control.program_name);
    od_printf("`dark green`  [`bright green`U`dark green`] Uninstall %s\n\r",
              od_control.program_name);
    // No line end here: without graphics, open_input_area supplies it before the first prompt.
    od_printf("`dark green`  [`bright green`Q`dark green`] Quit Configuration");
}

// A box over the lower menu lines with graphics, the next line without.
void open_input_area() {
    if (graphics()) {
        // The box takes columns before rows, the cursor the row before the column. The box spans
        // columns 5 to 75 and rows 12 to 16, so the two input lines at rows 14 and 15 lie inside
        // it.
        od_draw_box(5, 12, 75, 16);
        od_set_cursor(14, 7);
    } else {
        od_printf("\n\r");
    }
}

void to_second_input_line() {
    if (graphics()) {
        od_set_cursor(15, 7);
    } else {
        od_printf("\n\r");
    }
}

// Enter alone leaves the item as it was.
void edit_text(ConfigItems& items, const TextItem& item) {
    od_printf("%s", item.prompt);
    if (item.second_prompt != nullptr) {
        to_second_input_line();
        od_printf("%s", item.second_prompt);
    }
    // Sized for the longest max_length in kTextItems plus the NUL. With a PATH_MAX of 4096 that is
    // 4094 characters typed, 4095 once the separator is added, and 4096 with its NUL.
    char typed[kLongestInput + 1];
    od_input_str(typed, item.max_length, item.min_char, item.max_char);
    if (typed[0] == '\0') {
        return;
    }
    // Keeps the rule that host_dir ends in a separator, which module_command_line relies on when
    // it writes the directory into the entry.
    items.*item.field = item.directory ? with_trailing_separator(typed) : std::string(typed);
}

void step_choice(ConfigItems& items, const ChoiceItem& item) {
    char& value = items.*item.field;
    const char* at = std::strchr(item.choices, value);
    // A letter that is not among the choices starts again at the first, as does the last one: with
    // "NODW", 'O' gives 'D' and 'W' gives 'N'.
    const char* next = at == nullptr || at[1] == '\0' ? item.choices : at + 1;
    value = *next;
}

// install, uninstall and quit follow this with their own message on the screen.
void log_open_error(const std::string& path) {
    const std::string text = "ERROR Opening: " + path;
    od_log_write(text.c_str());
    log_refusal(path);
}

// Works on the settings as they stand in the menu, saved or not. The module list changes at once,
// but the marker changes only in items and reaches KELVORA.CFG when quit saves it.
void install(ConfigItems& items) {
    const std::string path = module_list_path(items.host_dir);
    const ModuleListChange change =
        add_module_entry(path, module_command_line(items, program_file_name()), description);
    // Unchanged means the list already holds exactly one entry in its current form. An older form
    // or a duplicate is rewritten and counts as changed.
    if (change == ModuleListChange::changed || change == ModuleListChange::unchanged) {
        items.marker = ";TRUE";
        od_printf(change == ModuleListChange::changed ? "`bright red`%s has been installed!\n\r"
                                                      : "`bright red`%s is already installed!\n\r",
                  od_control.program_name);
        to_second_input_line();
        od_printf("Hit a key\n\r");
    } else {
        // The marker stays as it was. A list that does not exist yet is no failure in itself,
        // since add_module_entry starts from an empty one.
        log_open_error(path);
        od_printf("`bright red`Unable to open %s.\n\r", path.c_str());
        to_second_input_line();
        od_printf("Didn't install %s, Hit any key\n\r", od_control.program_name);
    }
    // Holds the message on the screen until a key comes; the next draw_menu clears it.
    od_get_key(true);
}

// False when the run ends here: the module list holds no line at all.
bool uninstall(ConfigItems& items) {
    const std::string path = module_list_path(items.host_dir);
    switch (remove_module_entry(path, module_command_line(items, program_file_name()))) {
    // The caller leaves the menu without the save question, so edits made in this run are not
    // written.
    case ModuleListChange::empty:
        return false;
    // Unlike an installation, a removal also gets this answer when the list does not exist.
    case ModuleListChange::cannot_read:
        log_open_error(path);
        od_printf("`bright red`Unable to open %s.\n\r", path.c_str());
        to_second_input_line();
        od_printf("Didn't uninstall %s, Press any key\n\r", od_control.program_name);
        break;
    case ModuleListChange::no_memory:
        report_error("`bright red`Insufficient memory available to load 3RDPARTY.DAT file.\n\r");
        od_printf("Hit a key\n\r");
        break;
    case ModuleListChange::no_memory_for_rest:
        report_error("`bright red`Insufficient memory available to load remainder of "
                     "3RDPARTY.DAT.\n\r");
        od_printf("Didn't uninstall IGM.\n\rHit a key\n\r");
        break;
    case ModuleListChange::cannot_write:
        log_open_error(path);
        od_printf("`bright red`Unable to open %s.\n\r", path.c_str());
        od_printf("Didn't uninstall %s\n\r", od_control.program_name);
        break;
    case ModuleListChange::changed:
    // Unchanged means no entry was found. The module is out of the list either way, so the marker
    // says so in both cases.
    case ModuleListChange::unchanged:
        items.marker = ";FALSE";
        od_printf("`bright red`%s has been uninstalled!\n\r", od_control.program_name);
        to_second_input_line();
        od_printf("Hit a key\n\r");
        break;
    }
    od_get_key(true);
    return true;
}

[[noreturn]] void quit(const ConfigItems& items) {
    od_printf("`green`Save any changes (Choose `bright green`Y`green` if you Installed or "
              "Uninstalled)? (`bright green`Y`green`/`bright green`N`green`) ");
    // Only Y reaches the save. After N the file keeps its old marker, even though an installation
    // or removal has already changed the module list.
    if (od_get_answer("YN") == 'Y' && !save_config_items(configfile, items)) {
        log_open_error(configfile);
        od_printf("\n\r`bright red`Unable to open %s.\n\r", configfile);
    }
    od_exit(0, false);
}

} // namespace

// With doorpath "/lord/arena/", file "kelvora" and host directory "/lord/" this gives
// "/lord/arena/kelvora * /lord/", plus " MBBS" on a Major BBS host. The list is searched for this
// same text, with or without the last word, so a change of format would leave entries already
// written unrecognised.
std::string module_command_line(const ConfigItems& items, const std::string& program_file) {
    return std::string(doorpath) + program_file + " * " + items.host_dir +
           (items.major_bbs == 'Y' ? " MBBS" : "");
}

std::string program_file_name() {
    char exe[PATH_MAX];
    // readlink adds no NUL, so one byte is held back for the terminator set below.
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (length <= 0) {
        return "kelvora";
    }
    exe[length] = '\0';
    const char* slash = std::strrchr(exe, '/');
    return slash == nullptr ? exe : slash + 1;
}

void config_menu() {
    ConfigItems items = read_config_items(configfile);
    log_refusal(configfile); // the run then starts from the defaults
    for (;;) {
        draw_menu(items);
        // The tests below compare with capitals, so they count on the answer coming back as it is
        // written in kMenuKeys.
        const char key = od_get_answer(kMenuKeys);
        if (key == 0) {
            return; // the exit path is running: nothing more can be typed
        }
        open_input_area();
        // A digit matches one entry across the two tables and a letter matches none, so a single
        // action runs for each key.
        for (const TextItem& item : kTextItems) {
            if (item.key == key) {
                edit_text(items, item);
            }
        }
        for (const ChoiceItem& item : kChoiceItems) {
            if (item.key == key) {
                step_choice(items, item);
            }
        }
        if (key == 'I') {
            install(items);
        } else if (key == 'U' && !uninstall(items)) {
            return;
        } else if (key == 'Q') {
            quit(items);
        }
    }
}

// The console is the sysop's own terminal: it gets its own colours back, however
// the run ends.
void restore_console_colours() {
    if (od_control.user_ansi) {
        od_disp_emu("\x1b[0m", true);
    }
}

void Config() {
    // The console settings and the exit hook go in ahead of od_init, so that both are in place
    // from the toolkit's start.
    use_local_console();
    od_control.before_exit = restore_console_colours;
    od_init();
    std::snprintf(od_control.status_help, sizeof od_control.status_help, "%s", kStatusHelp);
    // Copies eight bytes without a NUL. This must come before config_menu, whose input area draws
    // its box with them.
    std::memcpy(od_control.box_chars, kBoxCharacters, sizeof kBoxCharacters);
    config_menu();
}

} // namespace kelvora
