// The colour-name parser behind od_printf's colour codes: a table of the words it
// knows and one pass over the name, word by word; and a text as it shows once its
// colour codes are taken out.
#include "door/colour_codes.h"

#include <cctype>

namespace {

// The scan in colour_code_attribute switches on this kind. "on" has a kind of its own because it
// carries no colour: it only moves the words after it to the background side.
enum class Word { colour, bright, dark, flashing, on };

struct ColourWord {
    const char* text;
    Word kind;
    int colour;          // PC colour 0-7 for Word::colour
    bool implies_bright; // yellow is bright brown
};

// Spell the words in lower case here: same_word lowers only the caller's side, so a capital in the
// table would never match.
constexpr ColourWord kWords[] = {
    {"black", Word::colour, 0, false},      {"blue", Word::colour, 1, false},
    {"green", Word::colour, 2, false},      {"cyan", Word::colour, 3, false},
    {"red", Word::colour, 4, false},        {"magenta", Word::colour, 5, false},
    {"brown", Word::colour, 6, false},      {"yellow", Word::colour, 6, true},
    {"white", Word::colour, 7, false},      {"grey", Word::colour, 7, false},
    {"gray", Word::colour, 7, false},       {"bright", Word::bright, 0, false},
    {"dark", Word::dark, 0, false},         {"flashing", Word::flashing, 0, false},
    {"blinking", Word::flashing, 0, false}, {"on", Word::on, 0, false},
};

// word is not NUL-terminated but known is, so the NUL test comes first and stops the index at the
// end of known. The final test refuses a mere beginning: "blu" is not "blue".
bool same_word(std::string_view word, const char* known) {
    size_t i = 0;
    for (; i < word.size(); ++i) {
        if (known[i] == '\0' || std::tolower(static_cast<unsigned char>(word[i])) != known[i]) {
            return false;
        }
    }
    return known[i] == '\0';
}

const ColourWord* find_word(std::string_view word) {
    for (const ColourWord& w : kWords) {
        if (same_word(word, w.text)) {
            return &w;
        }
    }
    return nullptr;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

// Collects what the words say, then builds the attribute once at the end, so order within a side
// hardly matters. "bright red on blue" gives 4 | 0x08 | (1 << 4), which is 0x1C.
int colour_code_attribute(std::string_view name, int current) {
    bool known_word = false;
    bool background_side = false;
    int foreground = -1;
    int background = -1;
    int brightness = -1; // -1 not said, 0 dark, 1 bright
    bool implied_bright = false;
    bool high_bit = false;

    size_t i = 0;
    while (i < name.size()) {
        while (i < name.size() && is_blank(name[i])) {
            ++i;
        }
        size_t start = i;
        while (i < name.size() && !is_blank(name[i])) {
            ++i;
        }
        // Only blanks were left after the last word, so there is no word to look up.
        if (start == i) {
            break;
        }
        const ColourWord* w = find_word(name.substr(start, i - start));
        if (w == nullptr) {
            continue;
        }
        known_word = true;
        switch (w->kind) {
        case Word::on:
            background_side = true;
            break;
        case Word::flashing:
            high_bit = true;
            break;
        case Word::bright:
            if (background_side) {
                high_bit = true; // a bright background takes the blink bit
            } else {
                brightness = 1;
            }
            break;
        case Word::dark:
            // After "on" the word changes nothing, and it does not undo a high bit already set.
            if (!background_side) {
                brightness = 0;
            }
            break;
        case Word::colour:
            if (background_side) {
                background = w->colour;
            } else {
                foreground = w->colour;
                // Overwritten with each foreground colour, so the last one decides: "yellow red"
                // ends as plain red.
                implied_bright = w->implies_bright;
            }
            break;
        }
    }
    if (!known_word) {
        return current;
    }
    // Only the low three bits of current survive. With current 0x1E, "on red" gives 6 | (4 << 4),
    // which is 0x46: the old brightness and background are gone.
    const int fg = foreground >= 0 ? foreground : (current & 0x07);
    // A brightness that was said outranks the one yellow implies: "yellow" is 14, "dark yellow" is
    // 6.
    const bool bright = brightness >= 0 ? brightness == 1 : implied_bright;
    const int bg = background >= 0 ? background : 0;
    return fg | (bright ? 0x08 : 0) | (bg << 4) | (high_bit ? 0x80 : 0);
}

std::string without_colour_codes(std::string_view text, char code) {
    std::string shown;
    size_t start = 0;
    while (start < text.size()) {
        const size_t open = text.find(code, start);
        if (open == std::string_view::npos) {
            shown.append(text.substr(start));
            break;
        }
        shown.append(text.substr(start, open - start));
        const size_t close = text.find(code, open + 1);
        if (close == std::string_view::npos) {
            // A code character at the very end makes open + 1 equal the size, for which substr
            // gives an empty view and does not throw.
            shown.append(text.substr(open + 1));
            break;
        }
        start = close + 1;
    }
    return shown;
}
