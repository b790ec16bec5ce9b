// Handles, targets and the on-line list, all read from the presence files of the
// other nodes (ZUL_IGMS.<n>, INCHAT.<n>) and from a freshly built roster. Those
// files come and go as callers arrive and leave, so each is read in one short
// open-read-close and one that is gone by then counts as absent.
#include "igm_sdk/nodes/targets.h"
#include "igm_sdk/store/error_report.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "door/colour_codes.h"
#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/nodes/node_files.h"
#include "igm_sdk/nodes/presence.h"
#include "igm_sdk/nodes/received_text.h"
#include "igm_sdk/screen/art.h"
#include "igm_sdk/screen/prompts.h"
#include "igm_sdk/store/file_names.h"
#include "igm_sdk/store/record_codec.h"
#include "igm_sdk/store/roster.h"
#include "igm_sdk/store/shared_file.h"
#include "igm_sdk/store/warrior.h"
#include "platform/share_open.h"

namespace kelvora {

namespace {

constexpr size_t kHandleSize = 21; // INCHAT.<n>: a NUL-terminated handle
static_assert(sizeof(PlayerRecord::plain_name) == kHandleSize, "a handle is shown as a name");
constexpr int kLinesPerPage = 18;
constexpr int kRuleLength = 79;
constexpr int kLineDrawingHorizontal = 0xC4;
// Handles and names travel between nodes with the back-quoted colour names.
constexpr char kColourCode = '`';

constexpr const char* kOfferHandle = "`Dark green`Do you mean `bright green`%s `dark "
                                     "green`(`bright green`Y`dark green`/`bright green`n`dark "
                                     "green`) ?\n\r";
constexpr const char* kOfferName = "`Dark green`Do you mean `bright green`%s`dark green` "
                                   "(`bright green`Y`dark green`/`bright green`n`dark green`) "
                                   "?\n\r";
constexpr const char* kInvalidNode = "`Bright Red`%s is an Invalid Node Number!  `dark "
                                     "green`List on-line players for valid nodes.\n\r";
constexpr const char* kInvalidName = "`Bright Red`%s is an Invalid Name!  `dark green`List "
                                     "on-line players for valid nodes.\n\r";

// text without its control bytes and with a colour code it leaves open closed,
// which would swallow the text after it in every line it is put in.
std::string fit_to_show(const char* text) {
    std::string shown(text);
    drop_control_bytes(shown.data(), false);
    return with_closed_colour_codes(shown.c_str(), kColourCode);
}

// A text from another node's file (size bytes, terminated) made fit to show and
// to copy into lines, in place.
void clean_received(char* text, size_t size) {
    std::snprintf(text, size, "%s", fit_to_show(text).c_str());
}

// Up to size bytes of another node's file, 0 when it is absent. The open never
// creates the file: one that vanished after the existence test (its caller left)
// must not come back as an empty ghost that makes the node look occupied.
size_t read_node_file(const std::string& path, uint8_t* bytes, size_t size) {
    if (!file_exists(path.c_str())) {
        return 0;
    }
    FILE* stream = gopen(path.c_str(), kOpenBinary | kOpenExisting, kSharedRead);
    if (stream == nullptr) {
        if (file_exists(path.c_str())) {
            report_open_failure(path); // held past the retries, or unreadable
        }
        return 0;
    }
    const size_t got = std::fread(bytes, 1, size, stream);
    std::fclose(stream);
    return got;
}

// Node i's presence. False when nobody is there; a record cut short (a writer
// that has created the file but not yet written it) counts as nobody too, and so
// does a session that is gone.
bool read_presence(int i, PresenceRecord& presence) {
    uint8_t bytes[kPresenceRecordSize];
    if (!node_present(i) ||
        read_node_file(node_file("ZUL_IGMS", i), bytes, sizeof bytes) != sizeof bytes) {
        return false;
    }
    decode_presence_record(bytes, presence);
    clean_received(presence.plain_name, sizeof presence.plain_name);
    clean_received(presence.module_name, sizeof presence.module_name);
    return true;
}

// Node i's arena handle into handle (kHandleSize bytes). False when node i's
// caller is not in the arena, or its session is gone.
bool read_handle(int i, char* handle) {
    uint8_t bytes[kHandleSize] = {};
    if (!node_in_arena(i) || read_node_file(node_file("INCHAT", i), bytes, sizeof bytes) == 0) {
        return false;
    }
    std::memcpy(handle, bytes, kHandleSize);
    handle[kHandleSize - 1] = '\0';
    clean_received(handle, kHandleSize);
    return true;
}

// Handles show in bright green in most lines (chat, notices, the on-line list):
// whether one shows nothing, or a number, is judged there.
constexpr int kHandleColour = 0x0A;
// A colour name without a foreground colour of its own takes the line's ("Vic`on
// red`x" is red on red in a red line), so a handle may show differently in the
// lines of another colour: it is compared in each foreground colour.
constexpr int kLineColours[] = {0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F};

// CP437's blank, its no-break space and NUL all show as an empty cell.
constexpr unsigned char kBlankLooking[] = {' ', 0xFF, '\0'};

bool looks_blank(unsigned char c) {
    return std::find(std::begin(kBlankLooking), std::end(kBlankLooking), c) !=
           std::end(kBlankLooking);
}

// A name as a caller's eye reads it in a line of line_colour: its colour codes
// and control bytes make no difference there, a character drawn in its own
// background's colour is an empty cell, and every run of empty cells reads as one
// blank, or as nothing at either end: "Vi``c", "`red`Vic" and "Vic`black`." read
// as Vic, "Lady<0xFF>Rowena" and "Lady  Rowena" as "Lady Rowena".
std::string shown_name(const char* name, int line_colour) {
    std::string text(name);
    drop_control_bytes(text.data(), false);
    text.resize(std::strlen(text.c_str()));
    std::string shown;
    bool gap = false;
    for (const char c : visible_text(text, kColourCode, line_colour)) {
        if (looks_blank(static_cast<unsigned char>(c))) {
            gap = true;
            continue;
        }
        if (gap && !shown.empty()) {
            shown.push_back(' ');
        }
        gap = false;
        shown.push_back(c);
    }
    return shown;
}

std::string shown_name(const char* name) {
    return shown_name(name, kHandleColour);
}

// The names look alike, letter case aside, in a line of any colour. A name that
// shows nothing is nobody's.
bool same_name(const char* a, const char* b) {
    if (std::strchr(a, kColourCode) == nullptr && std::strchr(b, kColourCode) == nullptr) {
        const std::string shown = shown_name(a); // the same in a line of any colour
        return !shown.empty() && strcasecmp(shown.c_str(), shown_name(b).c_str()) == 0;
    }
    for (const int colour : kLineColours) {
        const std::string shown = shown_name(a, colour);
        if (!shown.empty() && strcasecmp(shown.c_str(), shown_name(b, colour).c_str()) == 0) {
            return true;
        }
    }
    return false;
}

// Whether part, as it shows, occurs in name as it shows, letter case aside.
bool name_contains(const char* name, const char* part) {
    const std::string shown_part = shown_name(part);
    return !shown_part.empty() && g_strstr(shown_name(name).c_str(), shown_part.c_str());
}

// Offers name for the answer; any reply but N takes it. The reply is not echoed.
bool offer_taken(const char* format, const char* name) {
    od_printf(format, fit_to_show(name).c_str());
    return od_get_answer("YN\r") != 'N';
}

// The node a node number names, or 0 when no node could carry it.
int node_of_number(const char* text) {
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    if (errno != 0 || value < 1 || value > INT16_MAX) {
        return 0;
    }
    return static_cast<int>(value);
}

int resolve_node_number(const char* answer, int arena) {
    const int n = node_of_number(answer);
    PresenceRecord presence;
    if (n == 0 || !read_presence(n, presence)) {
        od_printf(kInvalidNode, fit_to_show(answer).c_str());
        return -1;
    }
    GetPlayerInfo(&opponent, presence.account, kSourceCallers);
    opponent_node = static_cast<int16_t>(n);
    if (arena == 0) {
        return 0;
    }
    char handle[kHandleSize];
    if (!read_handle(n, handle)) {
        od_printf(kInvalidNode, fit_to_show(answer).c_str());
        return -1;
    }
    std::memcpy(opponent.plain_name, handle, kHandleSize);
    return 0;
}

// The first non-player warrior of the roster the answer names.
int resolve_non_player(const char* answer) {
    GetPlayersList(1);
    for (const RosterEntry* entry = list; entry != nullptr; entry = entry->next) {
        if (entry->is_npc != 1) {
            continue;
        }
        if (same_name(entry->name, answer) ||
            (name_contains(entry->name, answer) && offer_taken(kOfferName, entry->name))) {
            GetPlayerInfo(&opponent, entry->account, kSourceNpcs);
            opponent_node = kNonPlayerTarget;
            return 0;
        }
    }
    return -1;
}

// The first caller inside the arena whose handle the answer names, loaded into
// opponent (and opponent_node); with shown_by_handle the target shows under its
// handle. False when no node was taken.
bool take_arena_handle(const char* answer, bool shown_by_handle) {
    for (int i = 1; i <= nodes; ++i) {
        char handle[kHandleSize];
        if (!read_handle(i, handle)) {
            continue;
        }
        const bool candidate = same_name(handle, answer) ||
                               (name_contains(handle, answer) && offer_taken(kOfferHandle, handle));
        PresenceRecord presence;
        if (!candidate || !read_presence(i, presence)) {
            continue;
        }
        GetPlayerInfo(&opponent, presence.account, kSourceCallers);
        if (shown_by_handle) {
            std::memcpy(opponent.plain_name, handle, kHandleSize);
        }
        opponent_node = static_cast<int16_t>(i);
        return true;
    }
    return false;
}

// Callers inside the arena by handle, then the non-player warriors by name.
int resolve_arena_name(const char* answer) {
    if (take_arena_handle(answer, true) || resolve_non_player(answer) == 0) {
        return 0;
    }
    od_printf(kInvalidName, fit_to_show(answer).c_str());
    return -1;
}

// Callers inside any of the series' modules by warrior name; then, as a caller
// paging from the arena knows the others by their handles, callers inside the
// arena by handle. The target keeps its warrior name.
int resolve_module_name(const char* answer) {
    for (int i = 1; i <= nodes; ++i) {
        PresenceRecord presence;
        if (!read_presence(i, presence)) {
            continue;
        }
        if (same_name(presence.plain_name, answer) ||
            (name_contains(presence.plain_name, answer) &&
             offer_taken(kOfferName, presence.plain_name))) {
            GetPlayerInfo(&opponent, presence.account, kSourceCallers);
            opponent_node = static_cast<int16_t>(i);
            return 0;
        }
    }
    if (take_arena_handle(answer, false)) {
        return 0;
    }
    od_printf(kInvalidName, fit_to_show(answer).c_str());
    return -1;
}

// IBM line drawing for ANSI and AVATAR callers, dashes for the rest.
void print_rule() {
    od_printf("`dark green`");
    const bool line_drawing = od_control.user_ansi || od_control.user_avatar;
    od_repeat(line_drawing ? kLineDrawingHorizontal : '-', kRuleLength);
    od_printf("\n\r");
}

void next_page(const char* head) {
    pause();
    g_clr_scr();
    od_printf("%s", head);
    print_rule();
}

void list_node(int i) {
    PresenceRecord presence;
    if (!read_presence(i, presence)) {
        od_printf("     `Dark Green`Node `Bright Green`%3d`Dark Green` : `Bright Red`Nobody\n\r",
                  i);
        return;
    }
    od_printf("     `Dark Green`Node `Bright green`%3d`Dark Green` : `Bright Green`%s `Dark "
              "Green`at`Bright Green` %s\n\r",
              i, presence.plain_name, presence.module_name);
    char handle[kHandleSize];
    if (read_handle(i, handle)) {
        od_printf("                 `Dark Green`(In the Arena as `Bright Green`%s`Dark Green`)\n\r",
                  handle);
    }
}

// True when GetPlayerInfo filled the record: a filled name is always terminated,
// and the record starts out with none.
bool record_was_read(const PlayerRecord& record) {
    return std::memchr(record.name, '\0', sizeof record.name) != nullptr;
}

} // namespace

bool is_node_number(const char* text) {
    const char* digits = text[0] == '-' ? text + 1 : text;
    if (digits[0] < '1' || digits[0] > '9') {
        return false; // empty, a leading zero, or not a digit
    }
    for (const char* at = digits; *at != '\0'; ++at) {
        if (!std::isdigit(static_cast<unsigned char>(*at))) {
            return false;
        }
    }
    return true;
}

int CheckHandle(const char* handle) {
    // Judged as the others will read it: "1`red`2" answers as node 12.
    const std::string shown = shown_name(handle);
    if (is_node_number(shown.c_str())) {
        od_printf("\n\r`Dark Green`You can not use handles that are numbers!\n\r");
        return -1;
    }
    // Nobody could name, page or whisper to it.
    if (shown.empty()) {
        od_printf("\n\r`Dark Green`You can not use a handle that shows nothing!\n\r");
        return -1;
    }
    if (same_name(handle, player.plain_name)) {
        return 0;
    }
    // This node's own INCHAT counts too: re-taking one's handle names one's node.
    for (int i = 1; i <= nodes; ++i) {
        char taken[kHandleSize];
        if (read_handle(i, taken) && same_name(taken, handle)) {
            od_printf("\n\r`bright green`%s`dark green` is already in use on node`bright green` "
                      "%d`dark green`.\n\r",
                      fit_to_show(handle).c_str(), i);
            return -1;
        }
    }
    GetPlayersList(1);
    for (const RosterEntry* entry = list; entry != nullptr; entry = entry->next) {
        if (!same_name(entry->name, handle)) {
            continue;
        }
        if (entry->is_npc == 1) {
            od_printf("`bright green`%s`dark green` is already in use by a `magenta`Kelvoran`dark "
                      "green`.\n\r",
                      fit_to_show(handle).c_str());
        } else {
            od_printf("`bright green`%s`dark green` is already in use by a player.\n\r",
                      fit_to_show(handle).c_str());
        }
        return -1;
    }
    return 0;
}

int CheckInput(const char* answer, int arena) {
    if (is_node_number(answer)) {
        return resolve_node_number(answer, arena);
    }
    return arena == 1 ? resolve_arena_name(answer) : resolve_module_name(answer);
}

void ListOnLine() {
    od_save_screen(screen);
    g_clr_scr();
    od_printf("`Bright white`List of Players and NPCs On-line : \n\r");
    print_rule();
    for (int i = 1; i <= nodes; ++i) {
        list_node(i);
        if (i % kLinesPerPage == 0) {
            next_page("`Bright Green`List of Players On-line: \n\r");
        }
    }

    GetPlayersList(1);
    int count = nodes + 1;
    for (const RosterEntry* entry = list; entry != nullptr; entry = entry->next) {
        if (entry->is_npc != 1) {
            continue;
        }
        PlayerRecord record;
        std::memset(&record, 0xFF, sizeof record);
        if (GetPlayerInfo(&record, entry->account, kSourceNpcs) == 0 && record_was_read(record) &&
            record.dead != 5) {
            od_printf("     `Bright green`Kelvoran`Dark Green` : `Bright Green`%s `Dark Green`at "
                      "`magenta`Kelvora's Arena of Warriors`dark green`.\n\r",
                      fit_to_show(record.plain_name).c_str());
        }
        // The dead take their place in the count all the same.
        ++count;
        if (count % kLinesPerPage == 0) {
            next_page("`bright white`List of Players On-line.\n\r");
        }
    }
}

} // namespace kelvora
