// Splitting the simulator's command-line words into positional arguments,
// valued options and switches.
#include "args.h"

#include <algorithm>
#include <cstdlib>

namespace kelvora::lordhost {

namespace {

bool listed(const std::vector<std::string>& names, const std::string& word) {
    return std::find(names.begin(), names.end(), word) != names.end();
}

} // namespace

// A word shorter than three characters or without a leading "--" is positional, so "--" alone is
// too. Switches are looked up first, so a name in both lists takes no value. On failure args keeps
// what the earlier words put in.
bool parse_args(const std::vector<std::string>& words,
                const std::vector<std::string>& value_options,
                const std::vector<std::string>& switch_options, Args& args, std::string& error) {
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.size() < 3 || word.compare(0, 2, "--") != 0) {
            args.positional.push_back(word);
        } else if (listed(switch_options, word)) {
            args.switches.insert(word);
        } else if (listed(value_options, word)) {
            if (i + 1 == words.size()) {
                error = word + " needs a value";
                return false;
            }
            // Takes the next word even when it starts with "--", and steps i past it so that it is
            // not read as an option itself.
            args.values[word] = words[++i];
        } else {
            error = "unknown option " + word;
            return false;
        }
    }
    return true;
}

bool option_number(const Args& args, const std::string& name, int fallback, int low, int high,
                   int& out, std::string& error) {
    const auto found = args.values.find(name);
    if (found == args.values.end()) {
        out = fallback;
        return true;
    }
    const char* text = found->second.c_str();
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // strtol stops at the first character it cannot use, so "12x" leaves end at the x. An empty
    // text needs its own test, as end is then at the terminator too. Once the range test passes,
    // the cast below loses nothing.
    if (*text == '\0' || *end != '\0' || value < low || value > high) {
        error = name + " wants a number from " + std::to_string(low) + " to " +
                std::to_string(high) + ", not \"" + found->second + "\"";
        return false;
    }
    out = static_cast<int>(value);
    return true;
}

} // namespace kelvora::lordhost
