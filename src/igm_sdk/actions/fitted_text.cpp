// Composing the texts that travel between nodes and fitting them to their slots:
// a small printf of our own, so that each name is known as it goes in, and the
// two ways a long text is made to fit without losing a name's letters.
#include "igm_sdk/actions/fitted_text.h"

#include <cstdio>
#include <cstring>

#include "door/colour_codes.h"
#include "igm_sdk/nodes/received_text.h"

namespace kelvora {

namespace {

// Texts travel with the back-quoted colour names.
constexpr char kColourCode = '`';

// One printf conversion of the format, from its '%' to its conversion character.
struct Conversion {
    std::string spec;     // flags, width and length as written, '*' resolved
    char kind = '\0';     // s, d, i, u, x, X or c; '\0' for one we do not fill
    bool is_long = false; // the l (or ll) length
    const char* end = nullptr;
};

bool is_one_of(char c, const char* set) {
    return c != '\0' && std::strchr(set, c) != nullptr;
}

std::string printed_number(const Conversion& c, long long value) {
    char text[64];
    if (c.kind == 'c') {
        std::snprintf(text, sizeof text, c.spec.c_str(), static_cast<int>(value));
    } else if (c.is_long) {
        std::snprintf(text, sizeof text, c.spec.c_str(), static_cast<long>(value));
    } else {
        std::snprintf(text, sizeof text, c.spec.c_str(), static_cast<int>(value));
    }
    return text;
}

std::string printed_text(const Conversion& c, const std::string& value) {
    const int size = std::snprintf(nullptr, 0, c.spec.c_str(), value.c_str());
    std::string text(static_cast<size_t>(std::max(size, 0)) + 1, '\0');
    std::snprintf(text.data(), text.size(), c.spec.c_str(), value.c_str());
    text.resize(text.size() - 1);
    return text;
}

// Reads the conversion at at (just past its '%'); a '*' width takes the next
// argument.
Conversion read_conversion(const char* at, std::span<const TextArgument> arguments, size_t& next) {
    Conversion c;
    c.spec = "%";
    while (is_one_of(*at, "-+ #0")) {
        c.spec += *at++;
    }
    if (*at == '*') {
        ++at;
        if (next < arguments.size() && std::holds_alternative<long long>(arguments[next])) {
            c.spec += std::to_string(std::get<long long>(arguments[next]));
        }
        ++next;
    }
    while (is_one_of(*at, "0123456789.")) {
        c.spec += *at++;
    }
    while (is_one_of(*at, "hl")) {
        c.is_long = c.is_long || *at == 'l';
        ++at;
    }
    if (c.is_long) {
        c.spec += 'l';
    }
    if (is_one_of(*at, "sdiuxXc")) {
        c.kind = *at;
        c.spec += *at;
    }
    c.end = *at == '\0' ? at : at + 1;
    return c;
}

// A name's own colour codes are closed, and when they colour anything the text's
// colour before the name comes back after it, unless the text goes on with a
// colour of its own at once.
std::string filled_in(const Conversion& c, const TextArgument& argument,
                      const std::string& colour_before) {
    if (const long long* number = std::get_if<long long>(&argument)) {
        return c.kind == 's' ? "" : printed_number(c, *number);
    }
    if (c.kind != 's') {
        return "";
    }
    const Name* name = std::get_if<Name>(&argument);
    const char* text = name != nullptr ? name->text : std::get<const char*>(argument);
    const std::string clean = clean_for_text(text == nullptr ? "" : text);
    std::string filled = printed_text(c, clean);
    if (name != nullptr && *c.end != '\0' && *c.end != kColourCode &&
        changes_colour(clean, kColourCode)) {
        filled += colour_before;
    }
    return filled;
}

// The text as a list of pieces, each a colour code (both code characters with
// the name between) or plain text. A code character without a partner is text.
struct Piece {
    std::string text;
    bool code;
};

std::vector<Piece> pieces_of(const std::string& text) {
    std::vector<Piece> pieces;
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find(kColourCode, at);
        const size_t close =
            open == std::string::npos ? std::string::npos : text.find(kColourCode, open + 1);
        if (close == std::string::npos) {
            pieces.push_back({text.substr(at), false});
            break;
        }
        if (open > at) {
            pieces.push_back({text.substr(at, open - at), false});
        }
        pieces.push_back({text.substr(open, close - open + 1), true});
        at = close + 1;
    }
    return pieces;
}

std::string name_of(const Piece& code) {
    return code.text.substr(1, code.text.size() - 2);
}

// Whether a cut before text[at] leaves a colour code whole on both sides.
std::vector<bool> cuts_outside_codes(const std::string& text) {
    std::vector<bool> allowed(text.size() + 1, true);
    size_t at = 0;
    for (const Piece& piece : pieces_of(text)) {
        if (piece.code) {
            for (size_t i = at + 1; i < at + piece.text.size(); ++i) {
                allowed[i] = false;
            }
        }
        at += piece.text.size();
    }
    return allowed;
}

// Forbids the cuts between the first and the last shown character of every
// place where one of names shows in text.
void forbid_cuts_in_names(const std::string& text, const NameList& names,
                          std::vector<bool>& allowed) {
    std::string shown;
    std::vector<size_t> place; // where each shown character lies in text
    size_t at = 0;
    for (const Piece& piece : pieces_of(text)) {
        if (!piece.code) {
            for (size_t i = 0; i < piece.text.size(); ++i) {
                if (piece.text[i] != kColourCode) {
                    shown.push_back(piece.text[i]);
                    place.push_back(at + i);
                }
            }
        }
        at += piece.text.size();
    }
    for (const std::string& name : names) {
        const std::string shown_name = without_colour_codes(name, kColourCode);
        if (shown_name.size() < 2) {
            continue;
        }
        for (size_t found = shown.find(shown_name); found != std::string::npos;
             found = shown.find(shown_name, found + 1)) {
            for (size_t i = place[found] + 1; i <= place[found + shown_name.size() - 1]; ++i) {
                allowed[i] = false;
            }
        }
    }
}

// Where to cut text so that its first part fits a slot: after a blank where one
// may, else as late as one may; 0 when no cut is allowed.
size_t cut_for_slot(const std::string& text, const NameList& names) {
    std::vector<bool> allowed = cuts_outside_codes(text);
    forbid_cuts_in_names(text, names, allowed);
    size_t latest = 0;
    for (size_t at = std::min(kSlotTextLength, text.size() - 1); at > 0; --at) {
        if (!allowed[at]) {
            continue;
        }
        if (text[at - 1] == ' ') {
            return at;
        }
        if (latest == 0) {
            latest = at;
        }
    }
    return latest;
}

} // namespace

std::string clean_for_text(const char* text) {
    std::string clean(text);
    drop_control_bytes(clean.data(), false);
    clean.resize(std::strlen(clean.c_str()));
    return with_closed_colour_codes(clean, kColourCode);
}

std::string composed_text(const char* format, std::span<const TextArgument> arguments) {
    std::string text;
    std::string colour_before; // the format's last colour code so far
    const char* code_open = nullptr;
    size_t next = 0;
    const char* at = format;
    while (*at != '\0') {
        if (*at != '%') {
            if (*at == kColourCode) {
                if (code_open == nullptr) {
                    code_open = at;
                } else {
                    colour_before.assign(code_open, at + 1);
                    code_open = nullptr;
                }
            }
            text += *at++;
            continue;
        }
        if (at[1] == '%') {
            text += '%';
            at += 2;
            continue;
        }
        const Conversion c = read_conversion(at + 1, arguments, next);
        if (c.kind != '\0' && next < arguments.size()) {
            text += filled_in(c, arguments[next], code_open == nullptr ? colour_before : "");
        }
        if (c.kind != '\0') {
            ++next;
        }
        at = c.end;
    }
    return text;
}

std::string with_fewer_colour_codes(const std::string& text) {
    std::vector<Piece> pieces;
    for (Piece& piece : pieces_of(text)) {
        if (!piece.code) {
            pieces.push_back(std::move(piece));
            continue;
        }
        const std::optional<std::string> shortest = shortest_colour_name(name_of(piece));
        if (shortest) {
            pieces.push_back({kColourCode + *shortest + kColourCode, true});
        }
    }
    std::string fewer;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const bool overridden = pieces[i].code && i + 1 < pieces.size() && pieces[i + 1].code &&
                                colour_name_sets_all(name_of(pieces[i + 1]));
        if (!overridden) {
            fewer += pieces[i].text;
        }
    }
    return fewer;
}

void fit_texts(char* first, char* second, char* third, const NameList& names) {
    char* const buffers[] = {first, second, third};
    std::array<std::string, 3> texts{first, second, third};
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].size() <= kSlotTextLength) {
            continue;
        }
        texts[i] = with_fewer_colour_codes(texts[i]);
        if (texts[i].size() <= kSlotTextLength || i + 1 == texts.size() || !texts.back().empty()) {
            continue;
        }
        const size_t cut = cut_for_slot(texts[i], names);
        if (cut == 0) {
            continue;
        }
        for (size_t j = texts.size() - 1; j > i + 1; --j) {
            texts[j] = texts[j - 1];
        }
        texts[i + 1] = texts[i].substr(cut);
        texts[i].resize(cut);
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        const size_t length = std::min(texts[i].size(), size_t{kComposedTextSize - 1});
        texts[i].copy(buffers[i], length);
        buffers[i][length] = '\0';
    }
}

} // namespace kelvora
