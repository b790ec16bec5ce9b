// The SGR rewriter: sequences followed byte by byte, the parameters of an SGR
// split into codes the way the screen model reads them (the arguments of the
// extended colours 38 and 48 skipped), and the explicit colours put in.
#include "door/wire_colours.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr char kEsc = 0x1B;
// What the screen model reads of one sequence.
constexpr size_t kMostParameterBytes = 32;
constexpr size_t kMostParameters = 16;

} // namespace

void WireColours::feed(const char* bytes, size_t size, std::string& out) {
    for (size_t i = 0; i < size; ++i) {
        const char c = bytes[i];
        const auto b = static_cast<unsigned char>(c);
        switch (state_) {
        case State::text:
            if (c == kEsc) {
                held_.assign(1, c);
                state_ = State::escape;
            } else {
                out.push_back(c);
            }
            break;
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

// held_ is ESC [ parameters m.
void WireColours::finish_sgr(std::string& out) {
    const std::string parameters = held_.substr(2, held_.size() - 3);
    if (parameters.size() > kMostParameterBytes ||
        parameters.find_first_not_of("0123456789;") != std::string::npos) {
        out += held_;
        return;
    }
    // The codes, each as its text and its value; an empty one is 0.
    std::vector<std::string> texts;
    size_t start = 0;
    for (;;) {
        const size_t end = parameters.find(';', start);
        texts.push_back(parameters.substr(start, end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    if (texts.size() > kMostParameters) {
        out += held_;
        return;
    }
    std::vector<long> values;
    for (const std::string& text : texts) {
        values.push_back(std::strtol(text.c_str(), nullptr, 10));
    }
    // Codes that are codes, not the arguments of 38 and 48; the last reset. A
    // reset is written "0" where the sequence stays whole, but kept as it came
    // (empty, or "00") where it is split: each part is then no longer than the
    // sequence that came, which the model read.
    size_t last_reset = texts.size();
    std::vector<size_t> resets;
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] == 38 || values[i] == 48) {
            if (i + 1 < values.size() && values[i + 1] == 5) {
                i += 2;
            } else if (i + 1 < values.size() && values[i + 1] == 2) {
                i += 4;
            }
            continue;
        }
        if (values[i] == 0) {
            last_reset = i;
            resets.push_back(i);
        } else if (values[i] == 39) {
            texts[i] = "37";
        } else if (values[i] == 49) {
            texts[i] = "40";
        }
    }
    auto sequence = [](const std::vector<std::string>& codes, size_t from, size_t to) {
        std::string text = "\x1b[";
        for (size_t i = from; i < to; ++i) {
            text += (i > from ? ";" : "") + codes[i];
        }
        return text + "m";
    };
    if (last_reset == texts.size()) {
        out += sequence(texts, 0, texts.size());
        return;
    }
    std::vector<std::string> written = texts;
    for (const size_t i : resets) {
        written[i].assign(1, '0');
    }
    // What the sequence sets itself after its last reset needs no default.
    bool sets_foreground = false;
    bool sets_background = false;
    for (size_t i = last_reset + 1; i < values.size(); ++i) {
        const long v = values[i];
        sets_foreground |= (v >= 30 && v <= 39) || (v >= 90 && v <= 97);
        sets_background |= (v >= 40 && v <= 49) || (v >= 100 && v <= 107);
        if ((v == 38 || v == 48) && i + 1 < values.size()) {
            i += values[i + 1] == 5 ? 2 : values[i + 1] == 2 ? 4 : 0;
        }
    }
    std::vector<std::string> defaults;
    if (!sets_foreground) {
        defaults.push_back("37");
    }
    if (!sets_background) {
        defaults.push_back("40");
    }
    // Up to the reset, the defaults, then the rest: in one sequence where the
    // model reads it whole, else in three.
    std::vector<std::string> explicit_codes(written.begin(), written.begin() + last_reset + 1);
    explicit_codes.insert(explicit_codes.end(), defaults.begin(), defaults.end());
    explicit_codes.insert(explicit_codes.end(), written.begin() + last_reset + 1, written.end());
    const std::string whole = sequence(explicit_codes, 0, explicit_codes.size());
    if (whole.size() - 3 <= kMostParameterBytes && explicit_codes.size() <= kMostParameters) {
        out += whole;
        return;
    }
    out += sequence(texts, 0, last_reset + 1);
    if (!defaults.empty()) {
        out += sequence(defaults, 0, defaults.size());
    }
    if (last_reset + 1 < texts.size()) {
        out += sequence(texts, last_reset + 1, texts.size());
    }
}
