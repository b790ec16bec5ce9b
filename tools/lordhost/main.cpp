// lordhost, the host simulator: stands in for LORD so the module can be run,
// and tested, without the host game. This file picks the subcommand.
#include <cstdio>
#include <cstring>

#include "commands.h"

namespace {

// Matches the first command-line word against a table of names and hands the words after it to
// that row's function, whose result becomes the exit status. The same table supplies the usage
// text, printed to stderr with status 2 when no word is given or none matches.
struct Command {
    const char* name;
    int (*run)(const std::vector<std::string>& words);
    const char* usage;
};

// A new subcommand needs a row here to be reachable; the usage strings are only printed, so each
// handler's option checks must be kept in step by hand.
const Command kCommands[] = {
    {"make", kelvora::lordhost::command_make, "make <lord-dir> [--players N] [--nodes N]"},
    {"door", kelvora::lordhost::command_door,
     "door <door-dir> <build-dir> [--nodes N] [--npcs N] [--utf8] [--lord <lord-dir>]"},
    {"run", kelvora::lordhost::command_run, "run <lord-dir> <door-dir> <node>"},
    {"show", kelvora::lordhost::command_show, "show <lord-dir> <account> [<door-dir>]"},
    {"demo", kelvora::lordhost::command_demo, "demo [<dir>] [--node N] [--plain] [--setup]"},
    {"serve", kelvora::lordhost::command_serve,
     "serve <lord-dir> <door-dir> <node> [--port P] [--all]"},
};

void print_usage() {
    std::fprintf(stderr, "usage:\n");
    for (const Command& command : kCommands) {
        std::fprintf(stderr, "  lordhost %s\n", command.usage);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2) {
        for (const Command& command : kCommands) {
            if (std::strcmp(argv[1], command.name) == 0) {
                // argv + 2 skips the program and subcommand names; with argc 2 the range is empty.
                return command.run(std::vector<std::string>(argv + 2, argv + argc));
            }
        }
    }
    print_usage();
    return 2;
}
