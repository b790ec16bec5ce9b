// The toolkit's own notices to the caller: on an ANSI screen written over the
// bottom row, outside the screen model, and painted back from the model a few
// seconds later, so that the screen the program drew is whole again whatever it
// does meanwhile; on a plain screen a line of its own.
#include <cstdio>
#include <cstring>
#include <string>

#include "door/door_internal.h"
#include "door/od.h"
#include "door/runtime.h"
#include "door/screen_paint.h"

namespace {

constexpr int kNoticeAttribute = 0x4F; // bright white on red
constexpr int64_t kNoticeShowMs = 5000;
// The bottom-right cell is never written: some terminals scroll on it.
constexpr int kNoticeWidth = OD_SCREEN_COLUMNS - 1;

struct Notice {
    bool showing = false;
    int row = OD_SCREEN_ROWS; // where it stands on the caller's screen now
    int64_t until_ms = 0;
};
Notice g_notice;

} // namespace

void door_show_notice(const char* text, bool last) {
    if (!door_ansi_caller()) {
        // Bright red, the caller's colour kept.
        ScreenModel& screen = door_screen();
        const int attribute = screen.attribute();
        door_change_attribute(0x0C);
        door_write("\a\n\r", 3);
        door_write(text, std::strlen(text));
        door_write("\n\r", 2);
        door_change_attribute(attribute);
        door_flush();
        return;
    }
    std::string line(1, ' ');
    line += text;
    line.resize(kNoticeWidth, ' ');
    char place[16];
    std::snprintf(place, sizeof place, "\a\x1b[%d;1H", OD_SCREEN_ROWS);
    std::string bytes = place;
    bytes += door_attribute_codes(kNoticeAttribute);
    bytes += line;
    door_send_unmodelled(bytes.data(), bytes.size());
    // Back where the program's screen was: cursor and colours as the model has them.
    const ScreenModel& screen = door_screen();
    door_forget_attribute();
    door_move_cursor(screen.cursor_row(), screen.cursor_column());
    door_change_attribute(screen.attribute());
    g_notice = Notice{!last, OD_SCREEN_ROWS, door_now_ms() + kNoticeShowMs};
    door_flush();
}

void door_notice_tick(int64_t now_ms) {
    if (!g_notice.showing || now_ms < g_notice.until_ms) {
        return;
    }
    g_notice.showing = false;
    if (g_notice.row >= 1) {
        door_repaint(1, g_notice.row, OD_SCREEN_COLUMNS, g_notice.row);
        door_flush();
    }
}

void door_notice_scrolled(int lines) {
    if (g_notice.showing) {
        g_notice.row -= lines;
    }
}

void door_reset_notice() {
    g_notice = Notice{};
}
