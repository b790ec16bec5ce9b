// The pause, the menu key reader and the two boxed prompts. GetMenu is where a
// caller idling at a menu still receives what other nodes send: it keeps taking
// this node's queue and checking for death while it waits, and sleeps between
// polls, woken by a key.
#include "igm_sdk/screen/prompts.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/screen/timing.h"
#include "igm_sdk/screen/wait_work.h"
#include "igm_sdk/screen/window_text.h"
#include "platform/clock_ticks.h"

namespace kelvora {

namespace {

bool graphics_terminal() {
    return od_control.user_ansi || od_control.user_rip;
}

// The room for a line inside the prompts' window, from column 7 to its border.
constexpr int kPromptTextWidth = 68;

// The window of both prompts (rows 10-13, or 20-23 when low) with its first line
// written; the cursor waits at the start of the second line.
OdWindow* open_prompt_window(const char* title, const char* first_line, int low) {
    const int top = low ? 20 : 10;
    OdWindow* window = od_window_create(5, top, 75, top + 3, title, 0x09, 0x0B, 0x00, 0);
    od_set_attrib(0x03);
    od_set_cursor(top + 1, 7);
    print_in_row(first_line, kPromptTextWidth);
    od_set_attrib(0x03);
    od_set_cursor(top + 2, 7);
    return window;
}

// The passes between two polls of the queue.
constexpr unsigned kPollEvery = 3;

// Sleeps through up to `passes` passes of the menu reader, each a wait of
// polltime and the courtesy to the multitasker; returns the passes spent. A pass
// that neither polls the queue nor finds a key has nothing new to look at, so
// such passes share one sleep that a key ends with its own pass. A Windows
// courtesy is a wait of its own, so there every pass sleeps by itself.
unsigned wait_passes(unsigned passes) {
    const auto ms = static_cast<uint16_t>(polltime);
    if (time_waits_of_its_own()) {
        od_wait_ticks(ms);
        give_time_back();
        return 1;
    }
    const int spent = od_wait_ticks_until_key(ms, static_cast<int>(passes));
    give_time_back();
    return static_cast<unsigned>(spent);
}

} // namespace

void pause() {
    // The blanks only clear: in the colour last used (a blinking red "Yes") some
    // terminals would draw them as a bar.
    od_set_attrib(0x07);
    od_repeat(' ', 25);
    od_printf("`dark green`< `bright green`Press any key to continue`dark green` >");
    od_get_key(true);
    od_printf("\n\r");
}

unsigned char GetMenu() {
    while (od_get_key(false) != 0) {
    }
    int key = 0;
    if (polltime == 0) {
        key = od_get_key(true);
        take_queue_while_waiting();
        check_alive_while_waiting();
    } else {
        for (unsigned pass = 0; key == 0;) {
            key = od_get_key(false);
            if (pass % kPollEvery == 0) {
                take_queue_while_waiting();
            }
            check_alive_while_waiting();
            pass += wait_passes(key == 0 ? kPollEvery - pass % kPollEvery : 1);
        }
    }
    return static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(key)));
}

unsigned char PromptBox(const char* line1_text, const char* line2_text, const char* keys, int low) {
    const bool any = strcasecmp(keys, "ANY") == 0;
    unsigned char key = 0;
    if (graphics_terminal()) {
        OdWindow* window = open_prompt_window("Make your choice", line1_text, low);
        print_in_row(line2_text, kPromptTextWidth);
        if (any) {
            key = GetMenu();
        } else {
            do {
                key = GetMenu();
            } while (key == 0 || std::strchr(keys, key) == nullptr);
        }
        od_window_remove(window);
        return key;
    }
    od_save_screen(screen);
    od_printf("%s", line1_text);
    od_printf("%s", line2_text);
    if (any) {
        key = static_cast<unsigned char>(od_get_key(true));
    } else {
        key = static_cast<unsigned char>(od_get_answer(keys));
    }
    od_restore_screen(screen);
    return key;
}

void PromptString(const char* question, char* buffer, int max_length, int low_char, int high_char,
                  int low) {
    const auto min_char = static_cast<unsigned char>(low_char);
    const auto max_char = static_cast<unsigned char>(high_char);
    if (graphics_terminal()) {
        OdWindow* window = open_prompt_window("Answer", question, low);
        od_input_str(buffer, max_length, min_char, max_char);
        od_window_remove(window);
        return;
    }
    od_save_screen(screen);
    od_printf("%s", question);
    od_input_str(buffer, max_length, min_char, max_char);
    od_restore_screen(screen);
}

} // namespace kelvora
