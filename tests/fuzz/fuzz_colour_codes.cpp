// Fuzzes the colour-name parser and od_printf's scan for code characters: any
// text must give an attribute byte, leave the screen model sane, and reach a plain
// caller as it shows without its colour codes. A name's shortest spelling selects
// what the name does; a text with its open code closed, or written with fewer
// colour codes, shows as the text does; what a caller's eye reads of it has one
// cell for each character it shows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "door/colour_codes.h"
#include "door/door_internal.h"
#include "door/memory_link.h"
#include "door/od.h"
#include "igm_sdk/actions/fitted_text.h"

namespace {

// The screen and the attribute in force once text is printed from a cleared
// screen in attribute start.
std::string screen_after(const std::string& text, int start) {
    od_clr_scr();
    od_set_attrib(start);
    od_printf("%s", text.c_str());
    std::string cells(OD_SCREEN_BYTES + 1, '\0');
    od_screen_model().save(reinterpret_cast<unsigned char*>(cells.data()));
    cells.back() = static_cast<char>(od_screen_model().attribute());
    memory_link_take_output();
    return cells;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const int current = data[0];
    const bool ansi = (data[1] & 1) != 0;
    const std::string_view name(reinterpret_cast<const char*>(data + 2), size - 2);

    const int attribute = colour_code_attribute(name, current);
    if (attribute < 0 || attribute > 0xFF) {
        std::abort();
    }
    // Nothing known in the name, nothing changed: a name of blanks among them.
    if (name.find_first_not_of(" \t") == std::string_view::npos && attribute != current) {
        std::abort();
    }

    door_reset_control();
    door_reset_output();
    od_use_memory_link();
    od_control.user_ansi = ansi;
    od_control.colour_char = (data[1] & 2) ? '~' : '`';
    const std::string text(name);
    od_printf("%s", text.c_str());
    const std::string sent = memory_link_take_output();
    // Plain callers never get an escape code that the text did not hold itself.
    if (!ansi && text.find('\x1b') == std::string::npos && sent.find('\x1b') != std::string::npos) {
        std::abort();
    }
    // What a plain caller is sent is the text as it shows without its colour codes
    // (escape codes of its own are the wire's to keep whole, so not compared).
    if (!ansi && text.find('\x1b') == std::string::npos &&
        sent != without_colour_codes(text.c_str(), od_control.colour_char)) {
        std::abort();
    }
    const std::optional<std::string> shortest = shortest_colour_name(name);
    if (shortest && colour_code_attribute(*shortest, current) != attribute) {
        std::abort();
    }
    const char code = od_control.colour_char;
    const std::string closed = with_closed_colour_codes(text, code);
    if (std::count(closed.begin(), closed.end(), code) % 2 != 0 ||
        without_colour_codes(closed, code) != without_colour_codes(text, code)) {
        std::abort();
    }
    if (visible_text(text, code, current).size() != without_colour_codes(text, code).size()) {
        std::abort();
    }
    // Texts between nodes are terminated and carry back-quoted names; escapes of
    // their own would be cut by a colour change between their bytes, so they are
    // left out.
    const std::string line(text.c_str());
    if (ansi && code == '`' && line.find('\x1b') == std::string::npos &&
        screen_after(kelvora::with_fewer_colour_codes(line), current) !=
            screen_after(line, current)) {
        std::abort();
    }

    const ScreenModel& screen = od_screen_model();
    if (screen.cursor_row() < 1 || screen.cursor_row() > OD_SCREEN_ROWS ||
        screen.cursor_column() < 1 || screen.cursor_column() > OD_SCREEN_COLUMNS) {
        std::abort();
    }
    door_install_link(nullptr);
    return 0;
}
