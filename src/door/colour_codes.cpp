// The colour-name parser behind od_printf's colour codes: a table of the words it
// knows and one pass over the name, word by word; the shortest spelling of a name;
// and a text as it shows once its colour codes are taken out.
#include "door/colour_codes.h"

#include <vector>

namespace {

// What a word of the table tells parse_name to do. The kind on alone moves the parser from the
// foreground to the background side; the others set one part of the ParsedName.
enum class Word { colour, bright, dark, flashing, on };

// One entry of the table. The colour and implies_bright are read only when kind is Word::colour,
// so the other kinds carry 0 and false there.
struct ColourWord {
    std::string_view text;
    Word kind;
    int colour;          // PC colour 0-7 for Word::colour
    bool implies_bright; // yellow is bright brown
};

// find_word lowers the word it is given but not these, so an entry must be in lower case to be
// found. Words with the same meaning, such as grey and white, are separate entries with the same
// values.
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

// The shortest word for each PC colour, and for bright brown.
constexpr const char* kColourNames[] = {"black", "blue",    "green", "cyan",
                                        "red",   "magenta", "brown", "white"};
// Foreground 6 with the bright bit has this name of its own, 6 letters against the 12 of "bright
// brown".
constexpr const char* kBrightBrown = "yellow";

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The words are ASCII: compared in ASCII's cases whatever the locale, the length
// and first letter first, since every colour change of every screen is parsed
// here.
const ColourWord* find_word(std::string_view word) {
    if (word.empty()) {
        return nullptr;
    }
    const char first = ascii_lower(word[0]);
    for (const ColourWord& w : kWords) {
        // Only words of the right length come further, so the loop below can index both texts by
        // the same i without running past the shorter one.
        if (w.text.size() != word.size() || w.text[0] != first) {
            continue;
        }
        size_t i = 1;
        while (i < word.size() && ascii_lower(word[i]) == w.text[i]) {
            ++i;
        }
        if (i == word.size()) {
            return &w;
        }
    }
    return nullptr;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// What a name says, word by word.
struct ParsedName {
    // Stays false when no word was in the table. Callers then leave the colour alone instead of
    // reading the unset fields below.
    bool known_word = false;
    int foreground = -1; // -1: not said
    int background = -1;
    int brightness = -1; // -1 not said, 0 dark, 1 bright
    // Kept apart from brightness so that a spoken "dark" or "bright" wins wherever it stands:
    // "dark yellow" and "yellow dark" both give plain brown.
    bool implied_bright = false;
    // Bit 7 of the attribute, set by a flashing word on either side of "on" or by "bright" after
    // it.
    bool high_bit = false;
};

// One pass from left to right. When a side names two colours the later one holds, so "red blue"
// has foreground 1. Once "on" is met the rest of the name belongs to the background.
ParsedName parse_name(std::string_view name) {
    ParsedName parsed;
    bool background_side = false;
    size_t i = 0;
    while (i < name.size()) {
        while (i < name.size() && is_blank(name[i])) {
            ++i;
        }
        const size_t start = i;
        while (i < name.size() && !is_blank(name[i])) {
            ++i;
        }
        // Nothing but blanks was left, so the name is at its end.
        if (start == i) {
            break;
        }
        const ColourWord* w = find_word(name.substr(start, i - start));
        if (w == nullptr) {
            continue;
        }
        parsed.known_word = true;
        switch (w->kind) {
        case Word::on:
            background_side = true;
            break;
        case Word::flashing:
            parsed.high_bit = true;
            break;
        case Word::bright:
            if (background_side) {
                parsed.high_bit = true; // a bright background takes the blink bit
            } else {
                parsed.brightness = 1;
            }
            break;
        case Word::dark:
            // After "on" the word is known but changes nothing: a background is dark unless
            // "bright" sets the high bit.
            if (!background_side) {
                parsed.brightness = 0;
            }
            break;
        case Word::colour:
            if (background_side) {
                parsed.background = w->colour;
            } else {
                parsed.foreground = w->colour;
                // Assigned with every foreground colour, so in "yellow red" the red takes back the
                // brightness yellow implied.
                parsed.implied_bright = w->implies_bright;
            }
            break;
        }
    }
    return parsed;
}

// A spoken brightness goes first; only without one does the colour's own count, as for yellow.
bool bright_foreground(const ParsedName& parsed) {
    return parsed.brightness >= 0 ? parsed.brightness == 1 : parsed.implied_bright;
}

// The pairs of code characters in text, from the left: [open, close] of each.
struct CodeSpan {
    size_t open;
    size_t close;
};

// Pairs are taken without overlap. In "a`red`b`c" with '`' as the code, the only span is {1, 5};
// the code character at 7 finds no partner and is left to the caller.
std::vector<CodeSpan> code_spans(std::string_view text, char code) {
    std::vector<CodeSpan> spans;
    size_t at = text.find(code);
    while (at != std::string_view::npos) {
        const size_t close = text.find(code, at + 1);
        if (close == std::string_view::npos) {
            break;
        }
        spans.push_back({at, close});
        at = text.find(code, close + 1);
    }
    return spans;
}

} // namespace

// "yellow on blue" gives 6 | 8 | 0x10 = 0x1E. From that attribute "flashing" gives 0x86:
// foreground 6 is kept, while its bright bit and the blue background are not, since neither was
// said.
int colour_code_attribute(std::string_view name, int current) {
    const ParsedName parsed = parse_name(name);
    if (!parsed.known_word) {
        return current;
    }
    const int fg = parsed.foreground >= 0 ? parsed.foreground : (current & 0x07);
    const int bg = parsed.background >= 0 ? parsed.background : 0;
    return fg | (bright_foreground(parsed) ? 0x08 : 0) | (bg << 4) | (parsed.high_bit ? 0x80 : 0);
}

bool colour_name_sets_all(std::string_view name) {
    return parse_name(name).foreground >= 0;
}

std::optional<std::string> shortest_colour_name(std::string_view name) {
    const ParsedName parsed = parse_name(name);
    if (!parsed.known_word) {
        return std::nullopt;
    }
    if (parsed.foreground < 0) {
        return std::string(name);
    }
    const bool bright = bright_foreground(parsed);
    std::string shortest;
    if (parsed.foreground == 6 && bright) {
        shortest = kBrightBrown;
    } else {
        shortest = bright ? "bright " : "";
        shortest += kColourNames[parsed.foreground];
    }
    if (parsed.high_bit) {
        shortest = "flashing " + shortest;
    }
    // Black is what a missing "on" means, so it is left out: "red on black" comes back as "red". A
    // background's "bright" was folded into the high bit, so "red on bright blue" becomes
    // "flashing red on blue", which selects the same 0xC4 | 0x10 bits, 0x94.
    if (parsed.background > 0) {
        shortest += " on ";
        shortest += kColourNames[parsed.background];
    }
    // On equal length the caller's own spelling is returned, so "RED" stays "RED".
    return shortest.size() < name.size() ? shortest : std::string(name);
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
            // No partner follows: the code character is skipped and the text after it is kept as
            // plain text.
            shown.append(text.substr(open + 1));
            break;
        }
        start = close + 1;
    }
    return shown;
}

std::string with_closed_colour_codes(std::string_view text, char code) {
    std::string closed(text);
    size_t count = 0;
    for (char c : text) {
        count += c == code ? 1 : 0;
    }
    // Codes pair from the left, so with an odd count the last one is alone: "a`b`c`d" becomes
    // "a`b`cd". An odd count also means there is at least one, so rfind finds a position to erase.
    if (count % 2 == 1) {
        closed.erase(closed.rfind(code), 1);
    }
    return closed;
}

// One known word in any closed pair is enough. The attribute in force is not looked at, so a name
// that selects the colour already set counts too.
bool changes_colour(std::string_view text, char code) {
    for (const CodeSpan& span : code_spans(text, code)) {
        if (parse_name(text.substr(span.open + 1, span.close - span.open - 1)).known_word) {
            return true;
        }
    }
    return false;
}

// Walks the spans in order, showing the text before each one in the attribute so far and then
// applying its name. The order matters because a name without a foreground builds on the attribute
// before it.
std::string visible_text(std::string_view text, char code, int start) {
    std::string visible;
    int attribute = start;
    // A character drawn in its own background's colour leaves an empty cell.
    const auto show = [&](char c) {
        // The foreground is compared with all four bits and the background with three, bit 7 left
        // out. So 0x44 and 0xC4 hide their text, while 0x08, bright black on black, shows it.
        const bool unseen = (attribute & 0x0F) == ((attribute >> 4) & 0x07);
        visible.push_back(unseen ? ' ' : c);
    };
    size_t at = 0;
    for (const CodeSpan& span : code_spans(text, code)) {
        for (; at < span.open; ++at) {
            show(text[at]);
        }
        attribute = colour_code_attribute(text.substr(span.open + 1, span.close - span.open - 1),
                                          attribute);
        at = span.close + 1;
    }
    // The text after the last pair, drawn in the last attribute; with no pairs this is the whole
    // text.
    for (; at < text.size(); ++at) {
        if (text[at] != code) { // one without a partner is dropped
            show(text[at]);
        }
    }
    return visible;
}
