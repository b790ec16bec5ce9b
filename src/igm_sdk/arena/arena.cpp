// The arena's visit: entering under a handle, the polling loop that shows this
// node's chat lines and actions, gives the non-player warriors their chances and
// reads the caller's key, the chat line and slash commands, and leaving.
#include "igm_sdk/arena/arena.h"
#include "igm_sdk/store/error_report.h"

#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "door/od.h"
#include "igm_sdk/actions/dispatch.h"
#include "igm_sdk/actions/fitted_text.h"
#include "igm_sdk/arena/chat_entry.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/hub/player_screens.h"
#include "igm_sdk/nodes/node_files.h"
#include "igm_sdk/nodes/presence.h"
#include "igm_sdk/nodes/quick_heal.h"
#include "igm_sdk/nodes/received_text.h"
#include "igm_sdk/nodes/targets.h"
#include "igm_sdk/npcs/behaviour.h"
#include "igm_sdk/npcs/death.h"
#include "igm_sdk/npcs/turn_chance.h"
#include "igm_sdk/screen/art.h"
#include "igm_sdk/screen/dice.h"
#include "igm_sdk/screen/prompts.h"
#include "igm_sdk/screen/timing.h"
#include "igm_sdk/store/file_names.h"
#include "igm_sdk/store/shared_file.h"
#include "platform/share_open.h"

namespace kelvora {

namespace {

constexpr int kHandleLength = 20;
constexpr int kHandleBytes = kHandleLength + 1;
// Just long enough for ten-letter keywords such as GYPSYSTATS; a longer keyword could not be typed
// at the action prompt.
constexpr int kCommandLength = 10;
constexpr int kChatLineLength = 70;
constexpr int kLinesBeforePause = 20;
constexpr size_t kSlotsPerCall = 3; // an Announce appends three slots
constexpr int kPassesPerTurn = 10;
constexpr int kDeadMark = 5;
constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr unsigned char kDarkGreen = 0x02;
// Has to equal the number of characters in kPopupKeys, because popup_command uses it as the limit
// for its index.
constexpr int kPopupKeysCount = 15;
// The popup menu's items, counted from 1, stand for these keys; the sixteenth
// (cancel) for none.
constexpr char kPopupKeys[] = "\\ACEHLPQRSTVW? ";

// check_action searches this list: a word found here skips the target question, and the caller's
// own node serves as the target. GLOW belongs here although the social table calls it targeted,
// since its line shows only the actor.
constexpr const char* kUntargeted[] = {
    "ANGRY",     "BARK",    "BEAVIS",     "BELCH", "BLUSH",    "BONER", "BUTTHEAD", "BYE",
    "KORVASSI",  "CHEAT",   "COUGH",      "CRY",   "DROOL",    "DUNCE", "DWEEB",    "ECSTASY",
    "FOODFIGHT", "FOOL",    "GLOW",       "GNOME", "GOODBYE",  "GRIN",  "GROAN",    "GROPE",
    "GROWL",     "GRUMBLE", "GYPSYSTATS", "HAPPY", "HORNY",    "HUH",   "IGNORE",   "JOKE",
    "LAUGH",     "MEOW",    "MOAN",       "MOSH",  "MUMBLE",   "NOD",   "OUCH",     "PANT",
    "PONDER",    "POUT",    "PURR",       "QUIET", "ROBGYPSY", "ROCK",  "SAD",      "SCREAM",
    "SERIOUS",   "SHOCK",   "SING",       "SLEEP", "SLITHER",  "SMELL", "SMILE",    "SNICKER",
    "SNEEZE",    "SOB",     "TAGALL",     "UPSET", "WHISTLES", "YAWN",  "ZOO",      "ZOOM",
};

constexpr const char* kIntroduction[] = {
    "\n\r`Dark Green`You are now entering the `Bright Green`Arena of Warriors!`Dark Green` After "
    "choosing your\n\r",
    "handle, you will be in a bloodthirsty environment complete with warriors from\n\r",
    "the land of `bright magenta`K`magenta`elvora`dark green`. The Arena is a place to battle, "
    "chat and interact with\n\r",
    "other players and Kelvorans in REAL time.  If you kill a Kelvoran, you are\n\r",
    "awarded their gold, gems and 10% experience, but you can also be killed!\n\r",
    "Use `Bright Green`/?`Dark Green` for a popup menu of commands and `Bright Green`/E`Dark "
    "Green` to exit.\n\r\n\r",
};

// Shown for /? on terminals without ANSI, AVATAR or RIP, where the pop-up menu is not used.
constexpr const char* kPlainHelp[] = {
    "`Bright Green`Chat Help:\n\r",
    "     `Bright Blue`\\ `DarkBlue`- Perform Actiona!\n\r",
    "     `Bright Blue`/A `DarkBlue`- Attack!\n\r",
    "     `Bright Blue`/C`DarkBlue` - Color Help\n\r",
    "     `Bright Blue`/E`DarkBlue` - Exit the Arena\n\r",
    "     `Bright Blue`/H `DarkBlue`- Handle Change\n\r",
    "     `Bright Blue`/L`DarkBlue` - List Players On-line\n\r",
    "     `Bright Blue`/P`DarkBlue` - Page a Node\n\r",
    "     `Bright Blue`/Q`DarkBlue` - Quick Heal\n\r",
    "     `Bright Blue`/R`DarkBlue` - Repeat Attack\n\r",
    "     `Bright Blue`/S`DarkBlue` - Screen Clear\n\r",
    "     `Bright Blue`/T`DarkBlue` - Toggle chat echo\n\r",
    "     `Bright Blue`/V`DarkBlue` - View Your Information\n\r",
    "     `Bright Blue`/W`DarkBlue` - Whisper\n\r",
    "     `Bright Blue`/? `DarkBlue`- Display Help\n\r",
    "     `Bright Blue`<Spacebar>`DarkBlue` will scroll screen \n\r",
};

constexpr const char* kPopupTitle = "Arena of Warriors Command Menu (Use NumPad)";
// The order of the items is tied to kPopupKeys. The fifth item, Handle Change, works because the
// fifth key there is H; an item inserted in one list alone would shift each later choice.
constexpr const char* kPopupItems =
    " ^\\ Perform Actions | /^A Attack! | /^C Color Help | /^E Exit the Arena | /^H Handle "
    "Change | /^L List Players On-line | /^P Page Node | /^Q Quick Heal | /^R Repeat Attack| "
    "/^S Screen Clear | /^T Toggle Chat Echo| /^V View Your Information | /^W Whisper | /^? "
    "Display Menu | <Spacebar> Scroll screen | Esc to Cancel Menu";

constexpr const char* kOpenError = "\n\r`Bright Red`ERROR OPENING %s\n\rNotify your SysOp\n\r";
constexpr const char* kWriteError = "\n\r`Bright Red`ERROR WRITING %s: %s\n\rNotify your SysOp\n\r";

// The four commands that ask for a target share one pattern.
enum class Asking { attack, action, page, whisper };

struct TargetQuestion {
    const char* prompt;
    int limit;
    int arena; // CheckInput's mode
};

// Indexed by the numeric value of Asking, so the entries must keep its order: attack, action,
// page, whisper. Page alone passes mode 0 to CheckInput and accepts 21 characters, which the
// answer buffer in ask_for_target has room for.
constexpr TargetQuestion kQuestions[] = {
    {"`bright Green`Attack who? `green`Enter handle, node (`bright green`#`dark green`), "
     "(`bright green`L`dark green`)ist or (`bright green`Q`dark green`)uit?:  `Bright Green`",
     20, 1},
    {"`Dark Green`Enter handle, node (`bright green`#`dark green`), (`bright green`L`dark "
     "green`)ist or (`bright green`Q`dark green`)uit?:  `Bright Green`",
     20, 1},
    {"`Dark Green`Page which node (`bright green`#`dark green`), (`bright green`L`dark "
     "green`)ist or (`bright green`Q`dark green`)uit?:  `Bright Green`",
     21, 0},
    {"`Dark Green`Whisper to who? Enter handle, node (`bright green`#`dark green`), (`bright "
     "green`L`dark green`)ist or (`bright green`Q`dark green`)uit)?:  `Bright Green`",
     20, 1},
};

bool graphics_terminal() {
    return od_control.user_ansi || od_control.user_avatar || od_control.user_rip;
}

bool is_one_of(const char* answer, const char* short_form, const char* long_form) {
    return strcasecmp(answer, short_form) == 0 || strcasecmp(answer, long_form) == 0;
}

// node is kept as text for building file names; calls that take a number get it from here. Text
// that does not start with a number gives 0.
int this_node() {
    return std::atoi(node);
}

// The state of one visit.
struct Visit {
    char handle[kHandleBytes] = {};
    bool exit = false;
    // True while the list of players covers the chat and the saved chat screen still has to be put
    // back. Whoever restores the screen must clear it, or handle_key restores a second time.
    bool listed = false;
    // Set by the first attack, even one on a dead opponent, and not cleared again during the
    // visit.
    bool repeat_allowed = false;
    bool left_at_once = false; // the handle file was lost: out without the leaving steps
    int pass = 0;
};

// first_colour affects the left run of blanks only, since the text after it sets its own colours.
// The bar takes 23 + 30 + 23 = 76 cells, so on 80 columns the cursor stays in its row.
void draw_status_bar(const char* first_colour) {
    od_printf("%s", first_colour);
    od_repeat(' ', 23);
    od_printf("`dark blue on white`Use `bright blue on white`/?`dark blue on white` for a menu "
              "of commands.");
    od_repeat(' ', 23);
}

// Writes the handle's 21 bytes into INCHAT.<node>, which tells every node this
// caller is in the arena and under which name.
bool write_handle_file(const char* handle) {
    const std::string path = node_file("INCHAT", node);
    // Without the file the caller cannot be in the arena, so a failed open is reported, held on
    // screen until a key is pressed, and returned as false for the callers to leave.
    FILE* file = gopen(path.c_str(), kOpenBinary, kExclusive);
    if (file == nullptr) {
        report_error(kOpenError, path.c_str());
        log_refusal(path);
        od_get_key(true);
        return false;
    }
    // Zeroed first because all 21 bytes are written whatever the handle's length; a short handle
    // is padded with zeros and not with leftover memory.
    char bytes[kHandleBytes] = {};
    std::snprintf(bytes, sizeof bytes, "%s", handle);
    // Cleared so that a value found after the close belongs to this write. If it is still 0 after
    // a failure, the report says "cut short" instead of naming a system error.
    errno = 0;
    // The stream writes at its close: a full disk shows only there.
    const bool written = std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes;
    const bool closed = std::fclose(file) == 0;
    if (written && closed) {
        return true;
    }
    // A marker without its handle would draw the arena's lines to a node no
    // one can reach: it goes, and the caller stays out.
    const int error = errno;
    // errno has been copied before this call, because removing the file may overwrite it.
    std::remove(path.c_str());
    report_error(kWriteError, path.c_str(), error != 0 ? std::strerror(error) : "cut short");
    od_get_key(true);
    return false;
}

void remove_handle_file() {
    const std::string path = node_file("INCHAT", node);
    if (file_exists(path.c_str())) {
        std::remove(path.c_str());
    }
}

void scroll_chat_area() {
    if (!graphics_terminal()) {
        return;
    }
    // Rows 3 to 23 move up by one, which leaves the status bar and the row below it in place. The
    // cursor then goes up a row to stay with the text it was following.
    od_scroll(1, 3, 80, 23, 1, 0);
    od_disp_emu("\x1b[1A", true);
}

// Sets handle (kHandleBytes) to text as it may travel: a colour code it leaves
// open would swallow what follows it in every line it is shown in, and a byte
// that opens a terminal sequence would command other callers' terminals.
void take_handle(char* handle, const char* text) {
    // The cleaned text is held in a string of its own, so handle and text may be the same buffer,
    // as in some of the calls below. Anything past 20 characters is cut off.
    std::snprintf(handle, kHandleBytes, "%s", clean_for_text(text).c_str());
}

// Sends line (kComposedTextSize bytes) to every other node in the arena, made to
// fit its slot with the handles it names whole.
bool announce_fitted(char* line, const NameList& handles) {
    // rest and last start empty and take what does not fit in the first slot. The three together
    // are the three slots of one Announce.
    char rest[kComposedTextSize] = {};
    char last[kComposedTextSize] = {};
    fit_texts(line, rest, last, handles);
    return Announce(line, rest, last, kEveryNode, 0);
}

void chat_line(Visit& visit, int first_key) {
    od_printf("`bright yellow`Send: `bright green`%c", first_key);
    // The key that started the line was already read by handle_key, so it is printed and stored
    // here. The remaining bytes are zero, which keeps text terminated from the start.
    char text[kChatLineLength + 1] = {static_cast<char>(first_key)};
    int length = 1;
    // A line that reaches 70 characters ends the loop and is sent without waiting for Enter.
    while (length < kChatLineLength) {
        const int key = od_get_key(true);
        if (key == 0) {
            return; // the session is ending
        }
        if (key == kBackspace) {
            // At length 0 a backspace is ignored. Otherwise the cursor steps back, a blank covers
            // the character, and the cursor steps back again.
            if (length > 0) {
                text[--length] = '\0';
                od_printf("%c %c", kBackspace, kBackspace);
            }
        } else if (key == kEnter) {
            break;
        } else if (key >= 32 && key <= 127) {
            od_putch(key);
            text[length++] = static_cast<char>(key);
            text[length] = '\0';
        }
    }
    od_printf("\r\n");
    // The cursor has just moved to the next row; going up one and clearing removes the typed draft
    // from the chat area.
    if (od_control.user_ansi) {
        od_disp_emu("\x1b[1A", true);
        od_clr_line();
    }
    const std::string blanks(34, ' ');
    // Drops an empty line and one of up to 34 blanks, since a shorter run of blanks compares
    // lower. Such a line comes about by erasing the first key, which is not a blank when
    // handle_key starts the line.
    if (std::strcmp(text, blanks.c_str()) <= 0) {
        return;
    }
    char out[kComposedTextSize];
    compose_text(out, "`Bright Green`%s`Dark Green` : %s\n\r", Name{visit.handle}, text);
    if (!announce_fitted(out, {visit.handle})) {
        report_not_delivered("chat line");
    }
}

// Asks for a target until one is resolved (true) or the caller gives up.
bool ask_for_target(Visit& visit, Asking asking) {
    const TargetQuestion& question = kQuestions[static_cast<int>(asking)];
    for (;;) {
        od_printf("%s", question.prompt);
        char answer[kHandleBytes + 1] = {};
        od_input_str(answer, question.limit, 32, 127);
        // Listing does not use up the question: the flag records that the chat is covered, and the
        // prompt appears again.
        if (is_one_of(answer, "L", "LIST")) {
            ListOnLine();
            visit.listed = true;
            continue;
        }
        if (answer[0] == '\0' || is_one_of(answer, "Q", "QUIT")) {
            return false;
        }
        // 0 means that a target was found; the callers then work with opponent and opponent_node.
        if (CheckInput(answer, question.arena) == 0) {
            // Attacks and actions print into the chat, so the list is removed first. Page and
            // whisper keep the flag set, because they restore the screen after their lines have
            // been entered.
            if ((asking == Asking::attack || asking == Asking::action) && visit.listed) {
                od_restore_screen(screen);
                visit.listed = false;
            }
            return true;
        }
        // An answer that names nobody ends an attack or action, while page and whisper ask again.
        switch (asking) {
        case Asking::attack:
            return false;
        case Asking::action:
            // The pause lets the caller read the screen before handle_key puts the chat back over
            // the list.
            if (visit.listed) {
                od_printf("\n\r");
                pause();
            }
            return false;
        case Asking::page:
            od_printf("\n\r");
            pause();
            od_printf("\n\r");
            break;
        case Asking::whisper:
            if (visit.listed) {
                od_printf("\n\r");
                pause();
                od_printf("\n\r");
            }
            break;
        }
    }
}

void announce_death_of_opponent() {
    // Called after each blow; with an opponent still alive it does nothing. The keyword is a
    // notice of the program's own, so it goes through ChatAction and not through
    // typed_chat_action.
    if (opponent.dead == kDeadMark) {
        ChatAction(opponent.plain_name, "DEAD!USER", kEveryNode, 1, 0);
    }
}

// Steps 2 to 4 of the fight step: the deed, a death it caused, and a
// non-player warrior's answer to an attack. The keyword is the caller's: it may
// name a deed, never one of the notices the program sends.
void perform_on_target(Visit& visit, const char* keyword) {
    typed_chat_action(visit.handle, keyword, opponent_node);
    announce_death_of_opponent();
    // Compared without regard to case because the word may have been typed at the action prompt.
    // Other deeds end here: they unlock no repeat and draw no answer.
    if (strcasecmp(keyword, "ATTACK") != 0) {
        return;
    }
    visit.repeat_allowed = true;
    attacked = 1;
    // The die comes last, so it is rolled only for a non-player warrior that survived the blow; a
    // draw of 1 makes it strike back. In that call the roles are swapped: the opponent acts and
    // this node is the target.
    if (opponent_node == kNonPlayerTarget && opponent.dead != kDeadMark && g_rand(2) == 1) {
        ChatAction(opponent.plain_name, "ATTACK", static_cast<int16_t>(this_node()), 1, 0);
        announce_death_of_opponent();
    }
}

void fight_step(Visit& visit, const char* keyword) {
    // A dead target receives no deed of any kind. Choosing ATTACK still counts as having attacked,
    // so a later /R gets past its first check and reports the death itself.
    if (opponent.dead == kDeadMark) {
        od_printf("`Dark green`That player is dead!\n\r");
        if (strcasecmp(keyword, "ATTACK") == 0) {
            visit.repeat_allowed = true;
            attacked = 1;
        }
        return;
    }
    perform_on_target(visit, keyword);
}

void attack(Visit& visit) {
    if (ask_for_target(visit, Asking::attack)) {
        fight_step(visit, "ATTACK");
    }
}

void action_command(Visit& visit) {
    for (;;) {
        od_printf("`Dark Green`Enter the action command, (`bright green`H`dark green`)elp or "
                  "(`bright green`Q`dark green`)uit: `Bright Green`");
        char command[kCommandLength + 1] = {};
        od_input_str(command, kCommandLength, 32, 127);
        // The help file replaces the chat on screen, so the chat is saved before and restored
        // after, and the prompt is repeated.
        if (is_one_of(command, "H", "HELP")) {
            od_save_screen(screen);
            g_clr_scr();
            g_send_file("KELV0004");
            pause();
            od_restore_screen(screen);
            continue;
        }
        if (command[0] == '\0' || is_one_of(command, "Q", "QUIT")) {
            return;
        }
        if (check_action(command) == 0) {
            // Acted out before everybody: the target is the caller's own node.
            if (CheckInput(visit.handle, 1) == 0) {
                fight_step(visit, command);
            }
            return;
        }
        // check_action returns 1 for each word outside its list, so a misspelt word is also asked
        // for a target before typed_chat_action sees it.
        if (ask_for_target(visit, Asking::action)) {
            fight_step(visit, command);
        }
        return;
    }
}

void repeat_attack(Visit& visit) {
    if (!visit.repeat_allowed) {
        od_printf("`Dark Green`You need to attack someone first, before you can repeat!\n\r");
        return;
    }
    // The name is looked up again because the opponent may have left, or the record may have
    // changed, since the last attack.
    if (CheckInput(opp_name, 1) != 0) {
        od_printf("\n\r");
        od_printf("`Bright Red`%d`dark green` is no longer active.  Attack someone else.\n\r",
                  opponent_node);
        return;
    }
    if (opponent.dead == kDeadMark) {
        od_printf("`Dark green`That player is already dead!\n\r");
        return;
    }
    // The death check has been made with its own wording, so fight_step is passed over.
    perform_on_target(visit, "ATTACK");
}

void change_handle(Visit& visit) {
    od_printf("`Dark Green`Enter your new arena handle: `Bright Green`");
    char wanted[kHandleBytes] = {};
    od_input_str(wanted, kHandleLength, 32, 127);
    take_handle(wanted, wanted);
    // An empty or refused handle leaves the old one in force, and the handle file untouched.
    if (wanted[0] == '\0' || CheckHandle(wanted) != 0) {
        return;
    }
    char line[kComposedTextSize];
    // Composed before visit.handle is overwritten, since the line needs both names. The old one is
    // copied below so that fitting can still keep it whole.
    compose_text(line,
                 "`Bright Green`%s `Dark Green`is now known as `Bright Green`%s`Dark Green`.\n\r",
                 Name{visit.handle}, Name{wanted});
    const std::string old_handle = visit.handle;
    take_handle(visit.handle, wanted);
    announce_fitted(line, {old_handle, visit.handle});
    remove_handle_file();
    // The old file is already gone, so a failed write leaves no marker for this node. Both flags
    // are set: one ends the loop, the other skips the removal and the farewell.
    if (!write_handle_file(visit.handle)) {
        visit.exit = true;
        visit.left_at_once = true;
    }
}

void page(Visit& visit) {
    if (!ask_for_target(visit, Asking::page)) {
        return;
    }
    od_printf("`Dark Green`Send a personal page (`bright green`y`dark green` / `bright "
              "green`N`dark green`) ?:  `Bright Green`");
    const char answer = od_get_answer("YN\r");
    od_printf("\n\r");
    // Copied because opponent_node is a global that the calls made before delivery might change.
    const int16_t target = opponent_node;
    // N and Enter both send the short page, which takes no text.
    if (answer != 'Y') {
        ChatAction(visit.handle, "PAGEUSER", target, 0, 0);
        return;
    }
    // When the list is showing, screen already holds the chat; saving now would replace it with
    // the list.
    if (!visit.listed) {
        od_save_screen(screen);
    }
    const ChatLines lines =
        enter_lines_for_node("Personal Page to Node %d. Blank line to quit.", target, visit.handle);
    const bool delivered = IGMAction(lines.text[0], lines.text[1], lines.text[2], 0, 0, 0, 0, 0, 0,
                                     0, 0, 0, 0, 0, 0, 0, target, 0, 0);
    // Restored before the result is reported, so the message is not wiped out. Clearing listed
    // afterwards keeps handle_key from restoring over it.
    od_restore_screen(screen);
    if (!delivered) {
        report_not_delivered("page");
    }
    visit.listed = false;
}

void whisper(Visit& visit) {
    for (;;) {
        if (!ask_for_target(visit, Asking::whisper)) {
            return;
        }
        // A non-player warrior can be resolved as a target but has no one to read a whisper, so
        // the question is asked again.
        if (opponent_node != kNonPlayerTarget) {
            break;
        }
        od_printf("`Dark Green`Whispering to `bright green`%s`dark green` would be silly!\n\r",
                  opponent.plain_name);
        pause();
    }
    const int16_t target = opponent_node;
    if (!visit.listed) {
        od_save_screen(screen);
    }
    const ChatLines lines = enter_lines_for_node("Private Whisper to Node %d. Blank line to quit.",
                                                 target, visit.handle);
    // Restored first, so that a line saying it could not be delivered stays in view;
    // a heading that failed is reported by ChatAction itself.
    od_restore_screen(screen);
    visit.listed = false;
    const bool heading = ChatAction(visit.handle, "WHISPER", target, 0, 0);
    // Announce is the first operand and so runs even when the heading failed; testing heading
    // second keeps one failure from being reported twice.
    if (!Announce(lines.text[0], lines.text[1], lines.text[2], target, 0) && heading) {
        report_not_delivered("whisper");
    }
}

// The key of the pop-up menu's choice, 0 for none.
int popup_command() {
    od_save_screen(screen);
    const int item = od_popup_menu(kPopupTitle, kPopupItems, 1, 1, 1, MENU_ALLOW_CANCEL);
    od_restore_screen(screen);
    // Item 5 gives index 4, the key H. A cancelled menu falls outside the range and gives 0, for
    // which run_command does nothing.
    return item >= 1 && item <= kPopupKeysCount ? kPopupKeys[item - 1] : 0;
}

void run_command(Visit& visit, int key) {
    switch (key) {
    case 'A':
        attack(visit);
        break;
    case '\\':
        action_command(visit);
        break;
    case 'C':
        ColorHelp();
        break;
    case 'H':
        change_handle(visit);
        break;
    case 'E':
        visit.exit = true;
        break;
    case 'L':
        // Shows the list and puts the chat back by itself, so visit.listed is not involved.
        ListOnLine();
        pause();
        g_clr_scr();
        od_restore_screen(screen);
        break;
    case 'P':
        page(visit);
        break;
    case 'Q':
        QuickHeal();
        break;
    case 'R':
        repeat_attack(visit);
        break;
    case 'S':
        g_clr_scr();
        draw_status_bar("`dark blue on white`");
        // The bar is in row 1, and two line feeds bring the cursor to row 3, the top of the area
        // scroll_chat_area moves.
        od_printf("`green`\n\r\n\r");
        break;
    case 'T':
        echo = echo ? 0 : 1;
        od_printf("`Dark green`Your chat echo is now turned `Bright green`%s`dark green`.\n\r",
                  echo ? "On" : "Off");
        break;
    case 'V':
        PlayersInfo(player);
        break;
    case 'W':
        whisper(visit);
        break;
    case ' ':
        scroll_chat_area();
        break;
    default:
        break;
    }
}

void slash_command(Visit& visit) {
    od_printf("`Bright Yellow`%s", "Command : ");
    const int typed = od_get_key(true);
    if (typed == 0) {
        return; // the session is ending
    }
    od_printf("`Bright Yellow`%c", typed);
    // "Command : " has 10 characters and the echoed key makes 11, so this returns to the start of
    // the prompt before it is cleared.
    od_repeat(kBackspace, 11);
    od_clr_line();
    // The cast keeps a key above 127 from reaching toupper as a negative number, which is
    // undefined.
    int key = std::toupper(static_cast<unsigned char>(typed));
    if (key == '?') {
        if (graphics_terminal()) {
            key = popup_command();
        } else {
            for (const char* line : kPlainHelp) {
                od_printf("%s", line);
            }
            key = 0;
        }
    }
    run_command(visit, key);
}

void handle_key(Visit& visit, int key) {
    // The special keys are tested before the general range, because \\, / and 2 also lie between
    // 33 and 127. A chat line therefore cannot begin with one of them.
    if (key == '\\') {
        action_command(visit);
    } else if (key == '/') {
        slash_command(visit);
    } else if (key == '2' || key == ' ') {
        scroll_chat_area();
    } else if (key >= 33 && key <= 127) {
        chat_line(visit, key);
    }
    // Closes a list left open by a command that was given up, or by a page sent without text.
    if (visit.listed) {
        od_restore_screen(screen);
        visit.listed = false;
    }
}

void read_handle(Visit& visit) {
    if (graphics_terminal()) {
        // The editor opens with the name already in visit.handle, so the caller can accept it as
        // it is; typing at once replaces it.
        od_edit_str(visit.handle, "????????????????????", 9, 50, 0x03, 0x21,
                    static_cast<char>(0xB1),
                    EDIT_FLAG_EDIT_STRING | EDIT_FLAG_ALLOW_CANCEL | EDIT_FLAG_AUTO_DELETE);
    } else {
        od_input_str(visit.handle, kHandleLength, 32, 127);
    }
}

bool enter(Visit& visit) {
    g_clr_scr();
    g_send_file("KELV0003");
    pause();
    g_clr_scr();
    // These globals outlive a visit, so echo and the last opponent are set back before a new one.
    echo = 1;
    opponent_node = 0;
    take_handle(visit.handle, player.plain_name);
    for (const char* line : kIntroduction) {
        od_printf("%s", line);
    }
    od_printf("`Dark Green`Enter the handle you want to use in the arena : `Bright Green`");
    read_handle(visit);
    take_handle(visit.handle, visit.handle);
    if (visit.handle[0] == '\0') {
        // Nobody could name, page or whisper to a caller without a handle.
        take_handle(visit.handle, player.plain_name);
    }
    if (CheckHandle(visit.handle) != 0) {
        // A refused handle is replaced by the player's own name without asking again, and the
        // caller is told how to change it later.
        take_handle(visit.handle, player.plain_name);
        od_printf("\n\r`Dark Green`You may change your handle with `bright green`/H`dark green` "
                  "inside of the arena.\n\r");
        od_printf("`Dark Green`For now, your handle will be `bright green`%s`dark green`.\n\r",
                  visit.handle);
        pause();
    }
    // The marker must exist before the entry is announced; if it cannot be written, no one has
    // been told of an arrival.
    if (!write_handle_file(visit.handle)) {
        return false;
    }
    ChatAction(visit.handle, "ENTERCHAT!", kEveryNode, 0, 0);
    g_clr_scr();
    ListOnLine();
    pause();
    g_clr_scr();
    draw_status_bar("`dark green on white`");
    od_printf("`green`\n\r\n\r");
    return true;
}

void one_pass(Visit& visit) {
    // With a limit of 10 the condition holds on the eleventh pass, after which counting starts
    // again.
    if (++visit.pass > kPassesPerTurn) {
        // The bound grows with the number of callers, 2 for one and 6 for three. Each node runs
        // its own loop, so a smaller chance for each keeps the warriors from acting more often in
        // a full arena.
        if (g_rand(static_cast<int16_t>(2 * arena_callers_counted())) <= 1) {
            NPCAction();
        }
        visit.pass = 0;
    }
    visit.listed = false;
    show_chat_lines();
    // The lines just shown may end in another colour, so the default is set again before more is
    // printed, and once more after the actions.
    od_set_attrib(kDarkGreen);
    ProcessIGMAction(1);
    Alive();
    od_set_attrib(kDarkGreen);
    const int key = od_get_key(false);
    if (key != 0) {
        handle_key(visit, key);
    }
    mswait(250);
    give_time_back();
    // A polltime of 0 stands for a full second; together with the 250 ms above, it sets the
    // shortest time between two looks at the node's files.
    mswait(static_cast<uint16_t>(polltime == 0 ? 1000 : polltime));
    od_kernel();
}

// Whether the slot at index (of the file's slots, three to a call) ends with a
// text whose line goes on in the next slot of the same call: a long text's rest
// is moved there, and a pause between the two would cut its line.
bool line_goes_on(const ChatSlot& slot, size_t index) {
    const size_t length = std::strlen(slot.data());
    // A text without a line end in slot 0 or 1 of its call continues in the next slot. Slot 2 ends
    // the call, so index 2 gives false whatever its text, and index 3 begins another call.
    return length > 0 && slot[length - 1] != '\n' && slot[length - 1] != '\r' &&
           index % kSlotsPerCall != kSlotsPerCall - 1;
}

} // namespace

// The file is taken whole first, so no sender waits on a caller reading a long
// burst.
void show_chat_lines() {
    std::vector<ChatSlot> slots;
    // With nothing taken the function returns before the status bar is redrawn, so quiet passes do
    // not touch the screen.
    if (!take_chat_lines(slots)) {
        return;
    }
    int shown = 0;
    for (size_t i = 0; i < slots.size(); ++i) {
        ChatSlot& slot = slots[i];
        drop_control_bytes(slot.data(), true); // any program may write to CHAT files
        // After 20 slots have been shown, the next one is printed and followed by the pause. If
        // its line continues, it is shown without stopping and the following slot is tested
        // instead.
        if (shown >= kLinesBeforePause && !line_goes_on(slot, i)) {
            od_printf("%s", slot.data());
            pause();
            od_printf("\n\r");
            shown = 0;
        } else if (slot[0] != '\0') {
            // Empty slots are not counted, so short messages do not bring the pause nearer with
            // their unused slots.
            od_printf("%s", slot.data());
            ++shown;
        }
    }
    if (graphics_terminal()) {
        // New lines may have scrolled the bar away. The cursor is saved, the bar is drawn again at
        // the top, the row below it is cleared, and the cursor returns to the chat.
        od_disp_emu("\x1b[s\x1b[H", true);
        draw_status_bar("`dark green on white`");
        od_printf("`green`\n\r");
        od_disp_emu("\x1b[K\n\r", true);
        od_disp_emu("\x1b[u", true);
    }
}

// 0 means found and 1 not found, the reverse of a truth value; action_command depends on that.
int check_action(const char* command) {
    for (const char* keyword : kUntargeted) {
        if (strcasecmp(command, keyword) == 0) {
            return 0;
        }
    }
    return 1;
}

void IGMArena() {
    Visit visit;
    // A failed entry has left no handle file and announced nothing, so there is nothing to undo.
    if (!enter(visit)) {
        return;
    }
    while (!visit.exit) {
        one_pass(visit);
    }
    if (visit.left_at_once) {
        return;
    }
    // The marker goes before the farewell is sent, so this node is no longer marked as present
    // when the others are told.
    remove_handle_file();
    ChatAction(visit.handle, "EXITCHAT!", kEveryNode, 0, 0);
}

} // namespace kelvora
