// Output to the caller: the one funnel door_write (screen model, character set,
// queue for the link), attribute changes as minimal SGR codes, and the od_*
// operations that print, clear, move the cursor, scroll and draw boxes.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "door/charset.h"
#include "door/colour_codes.h"
#include "door/door_internal.h"
#include "door/od.h"
#include "door/runtime.h"
#include "door/screen_paint.h"
#include "door/wire_colours.h"
#include "platform/formatted.h"
#include "platform/regular_file.h"

namespace {

// Bytes queued beyond this are sent at once, so a long art file never piles up.
constexpr size_t kFlushThreshold = 8192;
// A caller who reads slowly may fall this far behind before the program waits for
// them; meanwhile the kernel keeps its clocks and signals.
constexpr size_t kBacklogLimit = 32768;
constexpr int kOutputWaitRoundMs = 250;
// Set while door_flush waits for the caller to read: the kernel's work done
// meanwhile prints too, and that only joins the backlog.
bool g_waiting_for_output = false;

ScreenModel g_screen;
std::string g_queue;
// False until the first SGR has gone out: the terminal's colours are unknown then,
// so the first change resets them whatever the model says.
bool g_attribute_sent = false;
// The terminal's own colours and cursor given back, once per session.
bool g_terminal_reset_sent = false;

// What blanks that only clear are written in: whatever the program's colour, a
// cleared cell shows no colour, and no blink (which some terminals draw as a
// bright background).
constexpr int kClearAttribute = 0x07;

// Where the UTF-8 translation stands in an escape sequence: its bytes go out
// untranslated.
enum : int { kText, kEscape, kCsi };
int g_escape_state = kText;

// Resets and default colours go out to callers as white on black. The sysop's
// own console (a local session) keeps its own colours, which the configuration
// editor gives back when it ends.
WireColours g_wire_colours;
// What the rewriting gave of the bytes being queued; kept between calls so that
// a screen's many small writes reuse one buffer.
std::string g_explicit_colours;

// PC colours to ANSI colour numbers (its own inverse).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The bytes go out as they stand, past the colour rewriting and the character set:
// the terminal's own reset at the end.
void queue_verbatim(const char* bytes, size_t size) {
    if (door_link() == nullptr) {
        return;
    }
    g_queue.append(bytes, size);
    if (g_queue.size() >= kFlushThreshold) {
        door_flush();
    }
}

// Queues bytes with their colours made explicit and, for a UTF-8 caller, their
// characters translated; as_controls leaves bytes below 0x20 untranslated (controls
// sent as controls), in their place behind whatever the colour rewriting holds.
void queue_for_link(const char* raw_bytes, size_t raw_size, bool as_controls = false) {
    if (door_link() == nullptr) {
        return;
    }
    const char* bytes = raw_bytes;
    size_t size = raw_size;
    if (!od_control.local_mode) {
        g_explicit_colours.clear();
        g_wire_colours.feed(raw_bytes, raw_size, g_explicit_colours);
        bytes = g_explicit_colours.data();
        size = g_explicit_colours.size();
    }
    if (od_control.char_set != OdCharSet::utf8) {
        g_queue.append(bytes, size);
    } else {
        for (size_t i = 0; i < size; ++i) {
            const unsigned char b = static_cast<unsigned char>(bytes[i]);
            if (g_escape_state == kEscape) {
                g_escape_state = b == '[' ? kCsi : kText;
                g_queue.push_back(static_cast<char>(b));
            } else if (g_escape_state == kCsi) {
                if (b >= 0x40 && b <= 0x7E) {
                    g_escape_state = kText;
                }
                g_queue.push_back(static_cast<char>(b));
            } else if (as_controls && b < 0x20) {
                g_queue.push_back(static_cast<char>(b));
            } else {
                if (b == 0x1B) {
                    g_escape_state = kEscape;
                }
                g_queue.append(cp437_to_utf8(b));
            }
        }
    }
    if (g_queue.size() >= kFlushThreshold) {
        door_flush();
    }
}

// The SGR sequence that takes the terminal from attribute from to attribute to.
// Bright and blink can only be switched off by a reset (ANSI.SYS knows no 22/25).
std::string sgr_sequence(int from, int to, bool reset) {
    std::string codes;
    auto add = [&codes](int code) {
        if (!codes.empty()) {
            codes.push_back(';');
        }
        codes += std::to_string(code);
    };
    if ((from & 0x08 && !(to & 0x08)) || (from & 0x80 && !(to & 0x80))) {
        reset = true;
    }
    if (reset) {
        add(0);
        from = 0x07;
    }
    if (to & 0x08 && !(from & 0x08)) {
        add(1);
    }
    if (to & 0x80 && !(from & 0x80)) {
        add(5);
    }
    if ((to & 0x07) != (from & 0x07)) {
        add(30 + kPcToAnsi[to & 0x07]);
    }
    if ((to & 0x70) != (from & 0x70)) {
        add(40 + kPcToAnsi[(to >> 4) & 0x07]);
    }
    return "\x1b[" + codes + "m";
}

void write_text(const std::string& text) {
    door_write(text.data(), text.size());
}

// Prints text with its colour names interpreted: a name between two code
// characters changes the attribute (nothing for plain callers); a code character
// without a partner is dropped and the rest printed as it stands.
void print_with_colour_codes(const char* text, size_t size) {
    const char code = od_control.colour_char;
    if (!od_control.colour_codes || code == '\0') {
        door_write(text, size);
        return;
    }
    size_t start = 0;
    while (start < size) {
        const char* open = static_cast<const char*>(std::memchr(text + start, code, size - start));
        if (open == nullptr) {
            door_write(text + start, size - start);
            return;
        }
        const size_t open_at = static_cast<size_t>(open - text);
        door_write(text + start, open_at - start);
        const char* close =
            static_cast<const char*>(std::memchr(open + 1, code, size - open_at - 1));
        if (close == nullptr) {
            door_write(open + 1, size - open_at - 1);
            return;
        }
        const std::string_view name(open + 1, static_cast<size_t>(close - open - 1));
        door_change_attribute(colour_code_attribute(name, g_screen.attribute()));
        start = static_cast<size_t>(close - text) + 1;
    }
}

} // namespace

ScreenModel& door_screen() {
    return g_screen;
}

bool door_ansi_caller() {
    return od_control.user_ansi || od_control.user_avatar || od_control.user_rip;
}

void door_write(const char* bytes, size_t size) {
    if (bytes == nullptr || size == 0) {
        return;
    }
    const unsigned scrolls = g_screen.scroll_count();
    g_screen.feed(bytes, size);
    queue_for_link(bytes, size);
    if (g_screen.scroll_count() != scrolls) {
        door_notice_scrolled(static_cast<int>(g_screen.scroll_count() - scrolls));
    }
}

void door_send_unmodelled(const char* bytes, size_t size) {
    queue_for_link(bytes, size);
}

std::string door_attribute_codes(int attribute) {
    return sgr_sequence(0x07, attribute & 0xFF, true);
}

void door_forget_attribute() {
    g_attribute_sent = false;
}

namespace {

// Sends what was queued, then waits while more than limit bytes wait for the
// caller, the kernel still at work.
void flush_down_to(size_t limit) {
    Link* link = door_link();
    if (link == nullptr) {
        g_queue.clear();
        return;
    }
    if (!g_queue.empty()) {
        std::string pending;
        pending.swap(g_queue);
        link->write(reinterpret_cast<const unsigned char*>(pending.data()), pending.size());
    }
    if (g_waiting_for_output || link->backlog() <= limit) {
        return;
    }
    g_waiting_for_output = true;
    while (link->carrier() && link->backlog() > limit && !door_exit_output_spent()) {
        link->drain(kOutputWaitRoundMs);
        door_kernel_duties();
    }
    g_waiting_for_output = false;
}

} // namespace

void door_flush() {
    flush_down_to(kBacklogLimit);
}

void door_flush_all() {
    flush_down_to(0);
}

void door_change_attribute(int attribute) {
    if (!door_ansi_caller()) {
        return;
    }
    attribute &= 0xFF;
    if (g_attribute_sent && attribute == g_screen.attribute()) {
        return;
    }
    write_text(sgr_sequence(g_screen.attribute(), attribute, !g_attribute_sent));
    g_attribute_sent = true;
}

void door_send_terminal_reset() {
    if (g_terminal_reset_sent || !door_ansi_caller()) {
        return;
    }
    g_terminal_reset_sent = true;
    // SGR 0 alone, not the explicit white on black every other reset becomes: what
    // the client shows after the visit is in the terminal's own colours.
    static const char kReset[] = "\x1b[0m\x1b[?25h";
    queue_verbatim(kReset, sizeof kReset - 1);
    g_attribute_sent = false;
}

void door_reset_output() {
    g_waiting_for_output = false;
    g_screen = ScreenModel();
    g_queue.clear();
    g_attribute_sent = false;
    g_terminal_reset_sent = false;
    g_escape_state = kText;
    g_wire_colours = WireColours();
}

void od_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformatted(format, args);
    va_end(args);
    if (!text.empty()) {
        print_with_colour_codes(text.data(), text.size());
    }
}

void od_disp_emu(const char* text, bool remote_echo) {
    if (text == nullptr) {
        return;
    }
    if (remote_echo) {
        door_write(text, std::strlen(text));
    } else {
        g_screen.feed(text, std::strlen(text));
    }
}

bool od_send_file(const char* path) {
    if (path == nullptr) {
        return false;
    }
    // Only a regular file, opened without blocking, through no link but the
    // sysop's own or root's, and no more of it than its size at the open.
    FILE* file = fopen_regular_file(path, "rb", Links::owned_by_user_or_root);
    if (file == nullptr) {
        return false;
    }
    long long left = open_file_size(fileno(file));
    char buffer[4096];
    while (left > 0) {
        const size_t wanted = left < static_cast<long long>(sizeof buffer)
                                  ? static_cast<size_t>(left)
                                  : sizeof buffer;
        const size_t got = std::fread(buffer, 1, wanted, file);
        if (got == 0) {
            break;
        }
        left -= static_cast<long long>(got);
        // Ctrl-Z ends the text; a SAUCE record after it is never shown.
        const char* end = static_cast<const char*>(std::memchr(buffer, 0x1A, got));
        if (end != nullptr) {
            door_write(buffer, static_cast<size_t>(end - buffer));
            break;
        }
        door_write(buffer, got);
    }
    std::fclose(file);
    return true;
}

void od_putch(int ch) {
    const auto byte = static_cast<unsigned char>(ch);
    const char c = static_cast<char>(byte);
    if (byte < 0x20 && !is_text_control(byte)) {
        // A control the terminal is asked to act on (the ENQ of the terminal test),
        // never its glyph: nothing shows, so the model does not change.
        queue_for_link(&c, 1, true);
        return;
    }
    door_write(&c, 1);
}

void od_repeat(int ch, unsigned char times) {
    write_text(std::string(times, static_cast<char>(ch)));
}

void od_clr_scr() {
    if (!door_ansi_caller()) {
        od_putch(0x0C);
        return;
    }
    if (od_control.user_rip && od_control.rip_reset_on_clear) {
        // RIP's reset of its text windows; a RIP terminal does not show the line, so
        // the screen model never sees it either.
        static const char kRipReset[] = "\r\n!|*\r\n";
        queue_for_link(kRipReset, sizeof kRipReset - 1);
    }
    door_change_attribute(0x07);
    write_text("\x1b[2J\x1b[H");
}

void od_clr_line() {
    if (door_ansi_caller()) {
        const int attribute = g_screen.attribute();
        door_change_attribute(kClearAttribute);
        write_text("\x1b[K");
        door_change_attribute(attribute);
        return;
    }
    // Blanks up to column 79 and back: a plain terminal has no erase, and column 80
    // would wrap.
    const int count = std::max(0, OD_SCREEN_COLUMNS - g_screen.cursor_column());
    write_text(std::string(count, ' ') + std::string(count, '\b'));
}

bool od_set_cursor(int row, int column) {
    if (!door_ansi_caller()) {
        return false;
    }
    door_move_cursor(row, column);
    return true;
}

void od_set_attrib(int attribute) {
    if (attribute < 0) {
        return;
    }
    door_change_attribute(attribute);
}

bool od_scroll(int left, int top, int right, int bottom, int distance, unsigned flags) {
    (void)flags;
    if (!door_ansi_caller()) {
        return false;
    }
    if (left < 1 || top < 1 || right > OD_SCREEN_COLUMNS || bottom > OD_SCREEN_ROWS ||
        left > right || top > bottom) {
        return false;
    }
    if (distance == 0) {
        return true;
    }
    g_screen.scroll(left, top, right, bottom, distance, kClearAttribute);
    door_repaint(left, top, right, bottom);
    return true;
}

bool od_draw_box(int left, int top, int right, int bottom) {
    if (!door_ansi_caller()) {
        return false;
    }
    if (left < 1 || top < 1 || right > OD_SCREEN_COLUMNS || bottom > OD_SCREEN_ROWS ||
        right - left < 1 || bottom - top < 1) {
        return false;
    }
    const unsigned char* box = od_control.box_chars;
    const unsigned char attribute = static_cast<unsigned char>(g_screen.attribute());
    const int width = right - left + 1;
    ScreenCell cells[OD_SCREEN_COLUMNS];
    auto paint_row = [&](int row, unsigned char first, unsigned char middle, unsigned char last) {
        cells[0] = ScreenCell{first, attribute};
        for (int i = 1; i < width - 1; ++i) {
            cells[i] = ScreenCell{middle, attribute};
        }
        cells[width - 1] = ScreenCell{last, attribute};
        door_paint_cells(row, left, cells, width);
    };
    paint_row(top, box[0], box[1], box[2]);
    for (int row = top + 1; row < bottom; ++row) {
        paint_row(row, box[3], ' ', box[7]);
    }
    paint_row(bottom, box[4], box[6], box[5]);
    return true;
}
