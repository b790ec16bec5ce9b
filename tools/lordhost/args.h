// The simulator's command-line words: positional arguments, options that take a
// value (--nodes 4) and switches (--utf8).
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace kelvora::lordhost {

struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> values;
    std::set<std::string> switches;
};

// Splits words into args. value_options take the following word; switch_options
// stand alone. Returns false with error set on an unknown option or a missing
// value.
bool parse_args(const std::vector<std::string>& words,
                const std::vector<std::string>& value_options,
                const std::vector<std::string>& switch_options, Args& args, std::string& error);

// The option's value as a whole number from low to high, fallback when absent.
// Returns false with error set when the value is not such a number.
bool option_number(const Args& args, const std::string& name, int fallback, int low, int high,
                   int& out, std::string& error);

} // namespace kelvora::lordhost
