// The SGR rewriter: sequences followed byte by byte, the parameters of an SGR
// split into codes the way the screen model reads them (the arguments of the
// extended colours 38 and 48 skipped), and the explicit colours put in.
#include "door/wire_colours.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace {

constexpr char kEsc = 0x1B;
// What the screen model reads of one sequence.
constexpr size_t kMostParameterBytes = 32;
constexpr size_t kMostParameters = 16;
// A sequence's codes with the two defaults put in.
constexpr size_t kMostCodes = kMostParameters + 2;

// A code's value as the model reads it; anything past 999 is as good as 999 to
// every comparison made here.
long code_value(std::string_view text) {
    long value = 0;
    for (const char digit : text) {
        value = std::min(value * 10 + (digit - '0'), 999L);
    }
    return value;
}

// Appends ESC [ codes[from..to) joined by ';' m.
void append_sequence(std::string& out, const std::string_view* codes, size_t from, size_t to) {
    out += "\x1b[";
    for (size_t i = from; i < to; ++i) {
        if (i > from) {
            out.push_back(';');
        }
        out += codes[i];
    }
    out.push_back('m');
}

} // namespace

void WireColours::feed(const char* bytes, size_t size, std::string& out) {
    for (size_t i = 0; i < size; ++i) {
        const char c = bytes[i];
        const auto b = static_cast<unsigned char>(c);
        switch (state_) {
        case State::text: {
            // Text up to the next escape goes out as one piece.
            const void* escape = std::memchr(bytes + i, kEsc, size - i);
            const size_t run =
                escape == nullptr ? size - i : static_cast<const char*>(escape) - (bytes + i);
            out.append(bytes + i, run);
            i += run;
            if (i < size) {
                held_.assign(1, kEsc);
                state_ = State::escape;
            }
            break;
        }
        case State::escape:
            if (c == '[') {
                held_.push_back(c);
                state_ = State::csi;
            } else if (c == kEsc) {
                out += held_; // the first escape is cancelled; the second begins
            } else {
                out += held_;
                out.push_back(c);
                held_.clear();
                state_ = State::text;
            }
            break;
        case State::csi:
            held_.push_back(c);
            if (b >= 0x40 && b <= 0x7E) {
                state_ = State::text;
                if (c == 'm') {
                    finish_sgr(out);
                } else {
                    out += held_;
                }
                held_.clear();
            } else if (b < 0x20 || b > 0x3F || held_.size() > kMostParameterBytes + 3) {
                // Ended unperformed, or longer than any the model reads: as it came.
                out += held_;
                held_.clear();
                state_ = State::text;
            }
            break;
        }
    }
}

// held_ is ESC [ parameters m. Built on the stack: every colour change of every
// screen comes through here.
void WireColours::finish_sgr(std::string& out) {
    const std::string_view parameters = std::string_view(held_).substr(2, held_.size() - 3);
    if (parameters.size() > kMostParameterBytes ||
        parameters.find_first_not_of("0123456789;") != std::string_view::npos) {
        out += held_;
        return;
    }
    // The codes, each as its text and its value; an empty one is 0.
    std::array<std::string_view, kMostParameters> texts;
    std::array<long, kMostParameters> values;
    size_t count = 0;
    for (size_t start = 0;;) {
        if (count == kMostParameters) {
            out += held_; // more codes than the model reads
            return;
        }
        const size_t end = parameters.find(';', start);
        texts[count] = parameters.substr(start, end == std::string_view::npos ? end : end - start);
        values[count] = code_value(texts[count]);
        ++count;
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    // Codes that are codes, not the arguments of 38 and 48; the last reset. A
    // reset is written "0" where the sequence stays whole, but kept as it came
    // (empty, or "00") where it is split: each part is then no longer than the
    // sequence that came, which the model read.
    size_t last_reset = count;
    std::array<bool, kMostParameters> is_reset = {};
    for (size_t i = 0; i < count; ++i) {
        if (values[i] == 38 || values[i] == 48) {
            if (i + 1 < count && values[i + 1] == 5) {
                i += 2;
            } else if (i + 1 < count && values[i + 1] == 2) {
                i += 4;
            }
            continue;
        }
        if (values[i] == 0) {
            last_reset = i;
            is_reset[i] = true;
        } else if (values[i] == 39) {
            texts[i] = "37";
        } else if (values[i] == 49) {
            texts[i] = "40";
        }
    }
    if (last_reset == count) {
        append_sequence(out, texts.data(), 0, count);
        return;
    }
    // What the sequence sets itself after its last reset needs no default.
    bool sets_foreground = false;
    bool sets_background = false;
    for (size_t i = last_reset + 1; i < count; ++i) {
        const long v = values[i];
        sets_foreground |= (v >= 30 && v <= 39) || (v >= 90 && v <= 97);
        sets_background |= (v >= 40 && v <= 49) || (v >= 100 && v <= 107);
        if ((v == 38 || v == 48) && i + 1 < count) {
            i += values[i + 1] == 5 ? 2 : values[i + 1] == 2 ? 4 : 0;
        }
    }
    std::array<std::string_view, 2> defaults;
    size_t default_count = 0;
    if (!sets_foreground) {
        defaults[default_count++] = "37";
    }
    if (!sets_background) {
        defaults[default_count++] = "40";
    }
    // Up to the reset, the defaults, then the rest: in one sequence where the
    // model reads it whole, else in three.
    std::array<std::string_view, kMostCodes> whole;
    size_t whole_count = 0;
    size_t whole_bytes = 0;
    auto add = [&](std::string_view code) {
        whole_bytes += code.size() + (whole_count > 0 ? 1 : 0);
        whole[whole_count++] = code;
    };
    for (size_t i = 0; i <= last_reset; ++i) {
        add(is_reset[i] ? std::string_view("0") : texts[i]);
    }
    for (size_t i = 0; i < default_count; ++i) {
        add(defaults[i]);
    }
    for (size_t i = last_reset + 1; i < count; ++i) {
        add(is_reset[i] ? std::string_view("0") : texts[i]);
    }
    if (whole_bytes <= kMostParameterBytes && whole_count <= kMostParameters) {
        append_sequence(out, whole.data(), 0, whole_count);
        return;
    }
    append_sequence(out, texts.data(), 0, last_reset + 1);
    if (default_count > 0) {
        append_sequence(out, defaults.data(), 0, default_count);
    }
    if (last_reset + 1 < count) {
        append_sequence(out, texts.data(), last_reset + 1, count);
    }
}
