// Texts that travel to other nodes: composed from a format with the names of
// warriors in them, each name kept whole and its colours kept to itself, and made
// to fit their 120-byte slots by writing their colour names shorter or, failing
// that, by moving the rest of a text to the next slot.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "igm_sdk/common/types.h"

namespace kelvora {

using NameList = std::vector<std::string>;

// The most characters a text slot holds.
constexpr size_t kSlotTextLength = kTextSlotSize - 1;

// text as it may go into a text for other nodes: without control bytes, without
// the bytes that open a sequence on an 8-bit terminal, and with a colour code left
// open closed, so that it cannot swallow what the text says after it.
std::string clean_for_text(const char* text);

// Marks an argument of compose_text as a warrior's name or handle: its colour
// codes colour the name only, the text's own colour coming back after it.
struct Name {
    const char* text;
};

using TextArgument = std::variant<long long, const char*, Name>;

inline TextArgument text_argument(const char* text) {
    return text;
}
inline TextArgument text_argument(Name name) {
    return name;
}
template <std::integral Number>
TextArgument text_argument(Number number) {
    return static_cast<long long>(number);
}

// format (printf conversions s, d, i, u, x, c with their flags, widths and the l
// length) filled with arguments; every text argument as clean_for_text gives it.
std::string composed_text(const char* format, std::span<const TextArgument> arguments);

// composed_text into out, a buffer of kComposedTextSize bytes; the text may be
// longer than a slot holds (fit_texts makes it fit).
template <typename... Args>
void compose_text(char* out, const char* format, const Args&... args) {
    const std::array<TextArgument, sizeof...(Args)> arguments{text_argument(args)...};
    const std::string text = composed_text(format, arguments);
    text.copy(out, std::min(text.size(), size_t{kComposedTextSize - 1}));
    out[std::min(text.size(), size_t{kComposedTextSize - 1})] = '\0';
}

// text with its colour names written as short as they read alike, the names that
// change nothing taken out and every code that the next one overrides at once.
// Shows exactly as before, from any attribute.
std::string with_fewer_colour_codes(const std::string& text);

// Makes the three texts of one record (buffers of kComposedTextSize bytes) fit
// their slots, in order: a text too long is written with fewer colour codes, and
// when it is still too long its rest moves to the next text, the later ones
// moving down, if the last one is free. The cut falls at a blank where it can,
// never inside a colour name nor inside any of names as it shows. A text that
// finds no room is left to the slot's own cut.
void fit_texts(char* first, char* second, char* third, const NameList& names);

} // namespace kelvora
