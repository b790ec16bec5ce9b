// send_action: sends actions or chat lines into a door directory the way another
// node would, through the kit's own IGMAction and Announce, so end-to-end and
// stress tests can reach a running node from outside.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "igm_sdk/common/globals.h"
#include "igm_sdk/common/types.h"
#include "igm_sdk/nodes/node_files.h"
#include "platform/paths.h"

using namespace kelvora;

namespace {

// Turns the command line into one Options value, sets the globals doorpath, node and nodes, and
// then runs a counted loop of sends. Backslash escapes are decoded once while parsing, but {i}
// stays in the texts until send_once expands it, because its value differs per send. Bad arguments
// print the usage text and exit with 2 before a global is written or anything is sent; after the
// loop the exit status is 0.
constexpr const char* kUsage =
    "usage: send_action <door-dir> <nodes> <target-node> <text1> [options]\n"
    "  target-node     a node number, or all (every node)\n"
    "  --text2 T, --text3 T        the other two texts\n"
    "  --hit-points N, --hit-max N, --charm N, --experience N, --gold N, --bank N,\n"
    "  --lays N, --kids N, --strength N, --defence N, --forest-fights N,\n"
    "  --player-fights N, --gems N  the stat changes (0 when not given)\n"
    "  --from N        the sending node's number (default 0: no node of the board)\n"
    "  --arena-only    reach only nodes inside the arena\n"
    "  --include-self  let a broadcast reach the sending node too\n"
    "  --count N       send N times; {i} in a text becomes the send's number from 0\n"
    "  --chat          append the three texts as chat lines (Announce) instead\n"
    "Texts may hold \\n, \\r and \\\\.\n";

struct Options {
    // Held with escapes already decoded and {i} still unexpanded; index 0 is the required text, 1
    // and 2 stay empty unless given.
    std::string texts[3];
    // Zeroed, so a stat that no option names goes out as a change of 0.
    ActionRecord changes = {};
    int16_t target = 0;
    int from = 0;
    int16_t arena_only = 0;
    int16_t include_self = 0;
    long count = 1;
    bool chat = false;
};

// The stat options and the change each one fills.
struct ShortOption {
    const char* name;
    // A pointer to member lets one loop in parse_options write whichever field the matching row
    // names.
    int16_t ActionRecord::*field;
};
// Kept apart from ShortOption because the member pointer's type fixes the field's width, and the
// width sets the accepted range: --gold 40000 passes, while --charm 40000 is refused.
struct LongOption {
    const char* name;
    int32_t ActionRecord::*field;
};
// parse_options finds stat options by searching these two tables, so a new one needs a row here
// and a line in kUsage, but no new branch.
constexpr ShortOption kShortOptions[] = {
    {"--hit-points", &ActionRecord::hit_points},
    {"--hit-max", &ActionRecord::hit_max},
    {"--charm", &ActionRecord::charm},
    {"--lays", &ActionRecord::lays},
    {"--kids", &ActionRecord::kids},
    {"--strength", &ActionRecord::strength},
    {"--defence", &ActionRecord::defence},
    {"--forest-fights", &ActionRecord::forest_fights},
    {"--player-fights", &ActionRecord::player_fights},
    {"--gems", &ActionRecord::gems},
};
constexpr LongOption kLongOptions[] = {
    {"--experience", &ActionRecord::experience},
    {"--gold", &ActionRecord::gold},
    {"--bank", &ActionRecord::bank},
};

// Accepts text only if all of it is one decimal number within low to high, both included. On
// failure *out keeps its old value.
bool parse_number(const char* text, long low, long high, long* out) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a leftover error would
    // reject a good number.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // end == text catches input without digits, such as an empty string, and *end catches trailing
    // characters, as in 12x.
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high) {
        return false;
    }
    *out = value;
    return true;
}

std::string unescape(const char* text) {
    std::string out;
    for (const char* p = text; *p != '\0'; ++p) {
        // Reading p[1] stays inside the string because *p is not the terminator. An unknown pair
        // keeps its backslash, so \t stays two characters.
        if (*p == '\\' && (p[1] == 'n' || p[1] == 'r' || p[1] == '\\')) {
            // Steps over the backslash so the pair is consumed as a unit: backslash, backslash, n
            // gives a backslash and the letter n, not a line feed.
            ++p;
            out += *p == 'n' ? '\n' : *p == 'r' ? '\r' : '\\';
        } else {
            out += *p;
        }
    }
    return out;
}

std::string numbered(const std::string& text, long i) {
    std::string out = text;
    const std::string mark = "{i}";
    for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at)) {
        const std::string number = std::to_string(i);
        out.replace(at, mark.size(), number);
        // The search resumes behind the inserted number. With i = 12, {i}/{i} first becomes 12/{i}
        // with at = 2, and the next find replaces the second mark, giving 12/12.
        at += number.size();
    }
    return out;
}

// Reads the options after the four positional arguments. False on anything unknown.
bool parse_options(int argc, char** argv, Options* options) {
    // Indexes 0 to 4 hold the program name and the positional arguments. A repeated option
    // overwrites the earlier value, so the last one wins.
    for (int i = 5; i < argc; ++i) {
        const std::string name = argv[i];
        const bool has_value = i + 1 < argc;
        long value = 0;
        if (name == "--arena-only") {
            options->arena_only = 1;
        } else if (name == "--include-self") {
            options->include_self = 1;
        } else if (name == "--chat") {
            options->chat = true;
        } else if ((name == "--text2" || name == "--text3") && has_value) {
            // The next argument is taken as the text whatever it looks like, even if it starts
            // with two dashes.
            options->texts[name == "--text2" ? 1 : 2] = unescape(argv[++i]);
        } else if (name == "--from" && has_value && parse_number(argv[i + 1], 0, 9999, &value)) {
            options->from = static_cast<int>(value);
            ++i;
        } else if (name == "--count" && has_value &&
                   parse_number(argv[i + 1], 0, std::numeric_limits<int32_t>::max(), &value)) {
            options->count = value;
            ++i;
        } else {
            bool known = false;
            for (const ShortOption& option : kShortOptions) {
                if (name == option.name && has_value &&
                    parse_number(argv[i + 1], INT16_MIN, INT16_MAX, &value)) {
                    options->changes.*option.field = static_cast<int16_t>(value);
                    known = true;
                }
            }
            for (const LongOption& option : kLongOptions) {
                if (name == option.name && has_value &&
                    parse_number(argv[i + 1], INT32_MIN, INT32_MAX, &value)) {
                    options->changes.*option.field = static_cast<int32_t>(value);
                    known = true;
                }
            }
            // Unknown names, missing values and values out of range all end here. i has not moved
            // yet, so the message shows the option's name, not its value.
            if (!known) {
                std::fprintf(stderr, "send_action: bad option %s\n", argv[i]);
                return false;
            }
            ++i;
        }
    }
    return true;
}

void send_once(const Options& o, long i) {
    const std::string t1 = numbered(o.texts[0], i);
    const std::string t2 = numbered(o.texts[1], i);
    const std::string t3 = numbered(o.texts[2], i);
    // Chat uses just the texts, the target and include_self; stat changes and arena_only given
    // along with it have no effect.
    if (o.chat) {
        Announce(t1.c_str(), t2.c_str(), t3.c_str(), o.target, o.include_self);
        return;
    }
    const ActionRecord& c = o.changes;
    // The stat arguments are positional and many share a type, so two swapped ones would still
    // compile. Keep this order in step with IGMAction's parameters.
    IGMAction(t1.c_str(), t2.c_str(), t3.c_str(), c.hit_points, c.hit_max, c.charm, c.experience,
              c.gold, c.bank, c.lays, c.kids, c.strength, c.defence, c.forest_fights,
              c.player_fights, c.gems, o.target, o.arena_only, o.include_self);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    Options options;
    long node_count = 0;
    long target = 0;
    const std::string dir = with_trailing_separator(argv[1]);
    const bool every = std::strcmp(argv[3], "all") == 0;
    // A directory that would not fit with its terminator is refused here, so the snprintf below
    // cannot cut it. The options are parsed last, and only when the positional arguments are good.
    if (dir.size() >= sizeof doorpath || !parse_number(argv[2], 1, 9999, &node_count) ||
        (!every && !parse_number(argv[3], 1, 9999, &target)) ||
        !parse_options(argc, argv, &options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    options.texts[0] = unescape(argv[4]);
    // The cast loses nothing, since target is at most 9999.
    options.target = every ? kEveryNode : static_cast<int16_t>(target);

    std::snprintf(doorpath, sizeof doorpath, "%s", dir.c_str());
    std::snprintf(node, sizeof node, "%d", options.from);
    nodes = static_cast<int16_t>(node_count);
    for (long i = 0; i < options.count; ++i) {
        send_once(options, i);
    }
    return 0;
}
