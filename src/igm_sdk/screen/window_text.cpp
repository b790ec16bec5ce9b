// Texts fitted into one row of a window, colour codes and all.
#include "igm_sdk/screen/window_text.h"

#include <cstring>

#include "door/od.h"

namespace kelvora {

std::string fit_to_row(const char* text, int width) {
    const char code = od_control.colour_codes ? od_control.colour_char : '\0';
    std::string row;
    int shown = 0;
    for (const char* p = text; *p != '\0' && *p != '\r' && *p != '\n'; ++p) {
        if (code != '\0' && *p == code) {
            const char* close = std::strchr(p + 1, code);
            if (close != nullptr) {
                row.append(p, close + 1); // a colour change takes no room
                p = close;
            }
            continue;
        }
        const auto ch = static_cast<unsigned char>(*p);
        if (ch < 0x20 || ch == 0x7F) {
            continue;
        }
        if (shown == width) {
            break;
        }
        row += *p;
        ++shown;
    }
    return row;
}

void print_in_row(const char* text, int width) {
    od_printf("%s", fit_to_row(text, width).c_str());
}

} // namespace kelvora
