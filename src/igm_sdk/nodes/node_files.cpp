// The node message files: actions and chat lines appended to other nodes' files,
// this node's queue taken by rename and applied to the caller with its screens,
// and an action on a non-player warrior applied at once, with the kill settled.
#include "igm_sdk/nodes/node_files.h"
#include "igm_sdk/store/error_report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/nodes/presence.h"
#include "igm_sdk/nodes/quick_heal.h"
#include "igm_sdk/nodes/received_text.h"
#include "igm_sdk/screen/art.h"
#include "igm_sdk/screen/dice.h"
#include "igm_sdk/screen/prompts.h"
#include "igm_sdk/screen/window_text.h"
#include "igm_sdk/store/file_names.h"
#include "igm_sdk/store/gypsy_hoard.h"
#include "igm_sdk/store/record_codec.h"
#include "igm_sdk/store/shared_file.h"
#include "igm_sdk/store/warrior.h"
#include "platform/share_open.h"

namespace kelvora {

namespace {

constexpr int kDarkGreen = 0x02;
constexpr size_t kChatCallSize = 3 * kTextSlotSize;

// The window of the low hit point warning.
constexpr int kWindowLeft = 9;
constexpr int kWindowTop = 10;
constexpr int kWindowRight = 71;
constexpr int kWindowBottom = 14;

// The window of an incoming record spans the screen: a telegram's line, a name and
// 53 characters, is 76 wide. What is longer is cut at the border.
constexpr int kRecordWindowLeft = 2;
constexpr int kRecordWindowRight = 79;
constexpr int kRecordTextWidth = kRecordWindowRight - kRecordWindowLeft - 2;

constexpr const char* kWarningLine =
    "`Bright Red flashing`Warning!`Dark Green` Incoming action and your hit points are low. "
    "(`Bright green`%d `dark green`of `Bright green` %d`dark green`)\n\r";
constexpr const char* kWarningWindowLine1 =
    "`Bright Red flashing`Warning!`Dark Green` Incoming action and your hit points are low. "
    "\n\r";
constexpr const char* kWarningWindowLine2 =
    "(`Bright green`%d `dark green`of `Bright green` %d`dark green`)\n\r";
constexpr const char* kQuickHealQuestion = "`Dark Green`Do you want to Quick Heal (`Bright "
                                           "Green`Y`dark green`/`bright green`n`dark green`)? : ";
constexpr const char* kPressAnyKey =
    "`dark green`< `bright green`Press any key to continue`dark green` >";

// Which field of a warrior each change of a record is added to.
struct ShortChange {
    int16_t ActionRecord::*change;
    int16_t PlayerRecord::*field;
};
struct LongChange {
    int32_t ActionRecord::*change;
    int32_t PlayerRecord::*field;
};
constexpr ShortChange kShortChanges[] = {
    {&ActionRecord::hit_points, &PlayerRecord::hit_points},
    {&ActionRecord::hit_max, &PlayerRecord::hit_max},
    {&ActionRecord::charm, &PlayerRecord::charm},
    {&ActionRecord::lays, &PlayerRecord::lays},
    {&ActionRecord::kids, &PlayerRecord::kids},
    {&ActionRecord::strength, &PlayerRecord::strength},
    {&ActionRecord::defence, &PlayerRecord::defence},
    {&ActionRecord::forest_fights, &PlayerRecord::forest_fights},
    {&ActionRecord::player_fights, &PlayerRecord::player_fights},
    {&ActionRecord::gems, &PlayerRecord::gems},
};
constexpr LongChange kLongChanges[] = {
    {&ActionRecord::experience, &PlayerRecord::experience},
    {&ActionRecord::gold, &PlayerRecord::gold},
    {&ActionRecord::bank, &PlayerRecord::bank},
};

// Stat changes arrive from other nodes and may hold anything: a sum that leaves
// the field's range stops at the end of the range instead of overflowing.
template <typename Field>
Field add_clamped(Field field, int64_t change) {
    const int64_t sum = int64_t{field} + change;
    if (sum > std::numeric_limits<Field>::max()) {
        return std::numeric_limits<Field>::max();
    }
    if (sum < std::numeric_limits<Field>::min()) {
        return std::numeric_limits<Field>::min();
    }
    return static_cast<Field>(sum);
}

void apply_changes(const ActionRecord& action, PlayerRecord& rec) {
    for (const ShortChange& entry : kShortChanges) {
        rec.*entry.field = add_clamped(rec.*entry.field, action.*entry.change);
    }
    for (const LongChange& entry : kLongChanges) {
        rec.*entry.field = add_clamped(rec.*entry.field, action.*entry.change);
    }
}

int this_node_number() {
    return std::atoi(node);
}

bool graphics_terminal() {
    return od_control.user_ansi || od_control.user_avatar || od_control.user_rip;
}

// A text into a 120-byte slot: at most 119 characters, NUL filler after them. A
// longer text is cut so that it keeps its closing line end and never stops
// inside a back-quoted colour name, either of which would spoil the receiving
// screen.
void fill_slot(char* slot, const char* text) {
    std::memset(slot, 0, kTextSlotSize);
    if (text == nullptr) {
        return;
    }
    constexpr size_t kRoom = kTextSlotSize - 1;
    const size_t length = strnlen(text, kComposedTextSize);
    if (length <= kRoom) {
        std::memcpy(slot, text, length);
        return;
    }
    const bool ends_line = text[length - 2] == '\n' && text[length - 1] == '\r';
    size_t keep = ends_line ? kRoom - 2 : kRoom;
    size_t open_code = keep;
    bool in_code = false;
    for (size_t i = 0; i < keep; ++i) {
        if (text[i] == '`') {
            in_code = !in_code;
            open_code = i;
        }
    }
    if (in_code) {
        keep = open_code;
    }
    std::memcpy(slot, text, keep);
    if (ends_line) {
        std::memcpy(slot + keep, "\n\r", 2);
    }
}

// Appends bytes to a node file under the exclusive open with one write(2), so
// records of different senders never interleave. A write that stops part way is
// cut back (the lock is still held) so the file stays a whole number of records.
// False when the bytes did not all land (a full or read-only disk, a file held
// past the retries).
bool append_whole(const std::string& path, const uint8_t* bytes, size_t size) {
    FILE* stream = gopen(path.c_str(), kOpenBinary | kOpenAppend, kExclusive);
    if (stream == nullptr) {
        report_open_failure(path);
        return false;
    }
    const int fd = fileno(stream);
    const ssize_t written = write(fd, bytes, size);
    if (written != static_cast<ssize_t>(size)) {
        // When even the cut fails, the receiver still drops a record cut short.
        struct stat after {};
        const bool whole =
            written <= 0 || (fstat(fd, &after) == 0 && ftruncate(fd, after.st_size - written) == 0);
        od_log_write(("ERROR Writing: " + path + (whole ? "" : " (left cut short)")).c_str());
    }
    const bool closed = std::fclose(stream) == 0;
    return written == static_cast<ssize_t>(size) && closed;
}

// A node that has nobody (or only a dead session's files) gets nothing, and that
// is no failure.
bool deliver_action(int target, const uint8_t* record, int16_t arena_only) {
    const bool reached = arena_only == 1 ? node_in_arena(target) : node_present(target);
    return !reached || append_whole(node_file("ACTION", target), record, kActionRecordSize);
}

bool deliver_chat(int target, const uint8_t* slots) {
    return !node_in_arena(target) || append_whole(node_file("CHAT", target), slots, kChatCallSize);
}

// A non-player warrior has no node: the action lands on opponent at once, and
// the warrior goes back to NPC.DAT. A kill pays the caller and the gypsy only
// once the dead warrior is stored; when it cannot be, the deed is undone.
bool apply_to_non_player(const ActionRecord& action) {
    const PlayerRecord before = opponent;
    apply_changes(action, opponent);
    const bool killed = opponent.hit_points <= 0;
    const int32_t gold = opponent.gold;
    const int32_t bank = opponent.bank;
    const int16_t gems = opponent.gems;
    const int32_t experience = opponent.experience / 10;
    if (killed) {
        opponent.dead = 5;
        opponent.on_now = 0;
        opponent.gems = 0;
        opponent.gold = 0;
        opponent.bank = 0;
    }
    if (!WritePlayerInfo(&opponent, opponent.account, kSourceNpcs)) {
        opponent = before;
        // Puts back a record the failed write may have changed in part.
        WritePlayerInfo(&opponent, opponent.account, kSourceNpcs);
        return false;
    }
    if (killed) {
        od_printf("`green`You have killed `bright green`%s`green`, gaining `bright "
                  "green`%ld`green` gold, ",
                  opponent.plain_name, static_cast<long>(gold));
        od_printf("`bright green`%d`green` gems and `bright green`%ld`green` experience.\n\r", gems,
                  static_cast<long>(experience));
        player.gold = add_clamped(player.gold, gold);
        player.gems = add_clamped(player.gems, gems);
        player.experience = add_clamped(player.experience, experience);
        deposit_in_gypsy_hoard(bank, g_rand(gems));
    }
    return true;
}

// Any answer but N takes the quick heal.
bool ask_quick_heal() {
    od_printf("%s", kQuickHealQuestion);
    const char answer = od_get_answer("YN\r");
    od_printf("`Bright Green`%c\n\r", answer);
    return answer != 'N';
}

bool hit_points_low() {
    // A damaged record may hold level -2; no threshold then rather than a crash.
    const int divisor = player.level + 2;
    return divisor != 0 && player.hit_points < player.hit_max / divisor;
}

// The warning as one line with the question after it, as the arena and plain
// callers see it.
void warn_in_one_line() {
    od_printf(kWarningLine, player.hit_points, player.hit_max);
    if (ask_quick_heal()) {
        QuickHeal();
    }
}

void warn_low_hit_points(int in_arena) {
    if (in_arena == 1) {
        warn_in_one_line();
    } else if (graphics_terminal()) {
        OdWindow* window = od_window_create(kWindowLeft, kWindowTop, kWindowRight, kWindowBottom,
                                            "Warning", 0x02, 0x0A, 0x02, 0);
        od_set_cursor(11, 10);
        od_printf("%s", kWarningWindowLine1);
        od_set_cursor(12, 10);
        od_printf(kWarningWindowLine2, player.hit_points, player.hit_max);
        od_set_cursor(13, 10);
        const bool heal = ask_quick_heal();
        if (window != nullptr) {
            od_window_remove(window);
        }
        if (heal) {
            QuickHeal();
        }
    } else {
        od_save_screen(screen);
        g_clr_scr();
        warn_in_one_line();
        od_restore_screen(screen);
    }
}

// The texts come from other nodes: printed through "%s" so a '%' in them is text.
void show_record(int in_arena) {
    if (in_arena == 1) {
        od_printf("%s", act1);
        od_printf("%s", act2);
        od_printf("%s", act3);
    } else if (graphics_terminal()) {
        OdWindow* window =
            od_window_create(kRecordWindowLeft, kWindowTop, kRecordWindowRight, kWindowBottom,
                             "Incoming Inter-IGM Announcement", 0x02, 0x0A, 0x02, 0);
        const char* texts[] = {act1, act2, act3};
        for (int i = 0; i < 3; ++i) {
            od_set_cursor(kWindowTop + 1 + i, kRecordWindowLeft + 1);
            print_in_row(texts[i], kRecordTextWidth);
        }
        od_set_cursor(14, 26);
        od_printf("%s", kPressAnyKey);
        od_get_key(true);
        if (window != nullptr) {
            od_window_remove(window);
        }
    } else {
        od_save_screen(screen);
        g_clr_scr();
        od_printf("`Bright green`INCOMING INTER-IGM ACTION!\n\r\n\r");
        od_printf("%s", act1);
        od_printf("%s", act2);
        od_printf("%s", act3);
        pause();
        od_restore_screen(screen);
    }
}

// Whoever wrote the queue, only text, line ends and colour codes reach the screen.
void take_text(char* buffer, const char* slot) {
    std::memcpy(buffer, slot, kTextSlotSize);
    buffer[kTextSlotSize - 1] = '\0';
    drop_control_bytes(buffer, true);
}

// A queue this node may not take (another user's file in the sticky data
// directory, at its own name or at the name it is taken to, or one it may not
// open) would wait unseen for the whole visit: the log says why, once per visit
// and queue. told keeps the once.
void log_untaken(const std::string& path, const std::string& taken, int error, bool& told) {
    if (told) {
        return;
    }
    told = true;
    std::string line = path + " cannot be taken: " + std::strerror(error);
    for (const std::string* name : {&path, &taken}) {
        struct stat info {};
        if (lstat(name->c_str(), &info) == 0 && info.st_uid != geteuid()) {
            line += "; " + *name + " belongs to user " + std::to_string(info.st_uid) +
                    ", and every session of the realm must run as one user";
            break;
        }
    }
    od_log_write(line.c_str());
}

// A taken queue that holds more than a node takes: what lies past the first most
// records goes unread, and the log says how much.
void log_dropped_excess(const std::string& path, FILE* stream, size_t record_size, size_t most,
                        const char* what) {
    const long size = stream_size(stream);
    if (size < 0 || static_cast<unsigned long>(size) / record_size <= most) {
        return;
    }
    char line[512];
    std::snprintf(line, sizeof line,
                  "%s held %ld bytes, %lu %s; the first %zu were taken, the rest dropped",
                  path.c_str(), size, static_cast<unsigned long>(size) / record_size, what, most);
    od_log_write(line);
}

// Applies the taken queue record by record in file order, the first
// kQueueRecordsMax of them; a record cut short (a sender that stopped while
// writing) is dropped, not applied.
void apply_queue(FILE* stream, int in_arena) {
    uint8_t bytes[kActionRecordSize];
    for (size_t taken = 0;
         taken < kQueueRecordsMax && std::fread(bytes, 1, sizeof bytes, stream) == sizeof bytes;
         ++taken) {
        ActionRecord action;
        decode_action_record(bytes, action);
        take_text(act1, action.text1);
        take_text(act2, action.text2);
        take_text(act3, action.text3);
        apply_changes(action, player);
        show_record(in_arena);
    }
}

} // namespace

bool IGMAction(const char* text1, const char* text2, const char* text3, int16_t hit_points,
               int16_t hit_max, int16_t charm, int32_t experience, int32_t gold, int32_t bank,
               int16_t lays, int16_t kids, int16_t strength, int16_t defence, int16_t forest_fights,
               int16_t player_fights, int16_t gems, int16_t target_node, int16_t arena_only,
               int16_t include_self) {
    ActionRecord action;
    fill_slot(action.text1, text1);
    fill_slot(action.text2, text2);
    fill_slot(action.text3, text3);
    action.hit_points = hit_points;
    action.hit_max = hit_max;
    action.charm = charm;
    action.experience = experience;
    action.gold = gold;
    action.bank = bank;
    action.lays = lays;
    action.kids = kids;
    action.strength = strength;
    action.defence = defence;
    action.forest_fights = forest_fights;
    action.player_fights = player_fights;
    action.gems = gems;

    if (target_node == kNonPlayerTarget) {
        return apply_to_non_player(action);
    }
    uint8_t record[kActionRecordSize];
    encode_action_record(action, record);
    if (target_node == kEveryNode) {
        const int self = this_node_number();
        bool delivered = true;
        for (int i = 1; i <= nodes; ++i) {
            if (i == self && include_self == 0) {
                continue;
            }
            delivered = deliver_action(i, record, arena_only) && delivered;
        }
        return delivered;
    }
    return target_node <= 0 || deliver_action(target_node, record, arena_only);
}

bool Announce(const char* text1, const char* text2, const char* text3, int16_t target_node,
              int16_t include_self) {
    if (target_node == kNonPlayerTarget) {
        return true;
    }
    uint8_t slots[kChatCallSize];
    fill_slot(reinterpret_cast<char*>(slots), text1);
    fill_slot(reinterpret_cast<char*>(slots) + kTextSlotSize, text2);
    fill_slot(reinterpret_cast<char*>(slots) + 2 * kTextSlotSize, text3);
    if (target_node == kEveryNode) {
        const int self = this_node_number();
        bool delivered = true;
        for (int i = 1; i <= nodes; ++i) {
            if (i == self && include_self == 0 && echo == 0) {
                continue;
            }
            delivered = deliver_chat(i, slots) && delivered;
        }
        return delivered;
    }
    return target_node <= 0 || deliver_chat(target_node, slots);
}

void report_not_delivered(const char* what) {
    od_printf("`Bright red`Your %s could not be delivered.\n\r", what);
}

void ProcessIGMAction(int in_arena) {
    // Looked at on every poll of an idle menu: the path is built once for the
    // directory and node in force.
    static std::string queue_dir;
    static std::string queue_node;
    static std::string queue;
    if (queue_dir != doorpath || queue_node != node) {
        queue_dir = doorpath;
        queue_node = node;
        queue = node_file("ACTION", node);
    }
    if (!file_exists(queue.c_str())) {
        od_set_attrib(kDarkGreen);
        return;
    }
    const std::string taken = node_file("ACTTEMP", node);
    if (file_exists(taken.c_str())) {
        std::remove(taken.c_str());
    }
    static bool told_untaken = false;
    const TakeStatus take = take_by_rename(queue.c_str(), taken.c_str());
    if (take == TakeStatus::failed) {
        log_untaken(queue, taken, errno, told_untaken);
    }
    if (take != TakeStatus::taken) {
        return; // a sender holds it: the queue stays for the next call
    }

    // Made once per taken queue, before any of its damage lands.
    if (hit_points_low()) {
        warn_low_hit_points(in_arena);
    }

    FILE* stream = gopen(taken.c_str(), kOpenBinary, kSharedRead);
    if (stream == nullptr) {
        report_open_failure(taken);
    } else {
        log_dropped_excess(taken, stream, kActionRecordSize, kQueueRecordsMax, "records");
        apply_queue(stream, in_arena);
        std::fclose(stream);
    }
    std::remove(taken.c_str());
    WritePlayerInfo(&player, lord.account, kSourceCallers);
    od_set_attrib(kDarkGreen);
}

bool take_chat_lines(std::vector<ChatSlot>& slots) {
    slots.clear();
    const std::string chat = node_file("CHAT", node);
    if (!file_exists(chat.c_str())) {
        return false;
    }
    const std::string taken = node_file("CHATTEMP", node);
    if (file_exists(taken.c_str())) {
        std::remove(taken.c_str()); // left by a pass that never finished
    }
    static bool told_untaken = false;
    const TakeStatus take = take_by_rename(chat.c_str(), taken.c_str());
    if (take == TakeStatus::failed) {
        log_untaken(chat, taken, errno, told_untaken);
    }
    if (take != TakeStatus::taken) {
        return false;
    }
    FILE* stream = gopen(taken.c_str(), kOpenBinary, kSharedRead);
    if (stream == nullptr) {
        report_open_failure(taken);
        std::remove(taken.c_str());
        return false;
    }
    log_dropped_excess(taken, stream, kTextSlotSize, kChatSlotsMax, "slots");
    ChatSlot slot;
    while (slots.size() < kChatSlotsMax &&
           std::fread(slot.data(), 1, slot.size(), stream) == slot.size()) {
        slot.back() = '\0';
        slots.push_back(slot);
    }
    std::fclose(stream);
    std::remove(taken.c_str());
    return true;
}

} // namespace kelvora
