// bench_arena_load: scripted callers, each a real kelvora on a pseudo-terminal, in
// the arena of one realm: 16, 64 and 255 of them chatting for a minute with the
// non-player warriors taking turns, then 32 with callers killed, hung up and ended
// by the sysop at random moments and newcomers taking the free nodes; on request a
// busy board, most of its callers at the realm menu and callers coming and going.
// Prints, for each run, the lines lost, doubled, torn and reordered, the delivery
// delay beside the arena's pass, CPU and memory per node and for the whole board,
// where the way in went and how every session ended.
//   bench_arena_load [--sizes 16,64,255] [--seconds 60] [--idle 10] [--interval 5]
//                    [--window 3] [--faults 32] [--fault-seconds 60] [--fault-every 1.5]
//                    [--busy 0] [--busy-menu N] [--churn-every 1]
//                    [--seed 1] [--inactivity S] [--keep]
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run.h"

using kelvora::bench::RunOptions;
using kelvora::bench::RunVerdict;

namespace {

// Turns the command line into a list of load runs, carries them out one after another and sums
// them up in a table. parse fills the options, check_limits reads once what the machine allows,
// and main builds the plain runs, then the one with faults, then the busy board. Before each run
// shortfall compares its nodes with those limits, and a run the machine cannot hold is skipped
// while the others go on. The exit status is 0 when each run met its marks, 1 when one did not or
// was not carried out, and 2 for a bad command line.
struct Options {
    std::vector<int> sizes = {16, 64, 255};
    double seconds = 60;
    double idle = 10;
    double interval = 5;
    double window = 3;
    int fault_size = 32;
    double fault_seconds = 60;
    double fault_every = 1.5;
    int busy_size = 0;
    int busy_menu = -1; // -1: nine in ten
    double churn_every = 1;
    unsigned seed = 1;
    int inactivity = 0;
    bool keep = false;
};

void usage() {
    std::fprintf(stderr,
                 "usage: bench_arena_load [--sizes 16,64,255] [--seconds 60] [--idle 10] "
                 "[--interval 5]\n"
                 "                        [--window 3] [--faults 32] [--fault-seconds 60] "
                 "[--fault-every 1.5]\n"
                 "                        [--busy 0] [--busy-menu N] [--churn-every 1]\n"
                 "                        [--seed 1] [--inactivity S] [--keep]\n"
                 "  --sizes        callers of the plain runs (none: --sizes 0)\n"
                 "  --faults       callers of the run with faults (0: no such run)\n"
                 "  --busy         callers of a busy board's run (0: no such run), of whom\n"
                 "  --busy-menu    sit at the realm menu (default nine in ten), while one\n"
                 "  --churn-every  leaves and a newcomer arrives every so many seconds\n"
                 "  --inactivity   the realm's InactivityTimeout (default: longer than the "
                 "run)\n");
}

// Reads words in pairs, an option and its value, except --keep, which stands alone. On false the
// options may already be partly changed, so the caller must not go on with them.
bool parse(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--keep") {
            options->keep = true;
            continue;
        }
        // Each option from here on needs a value, so one that ends the command line is refused.
        if (i + 1 >= argc) {
            return false;
        }
        const char* value = argv[++i];
        char* end = nullptr;
        const double number = std::strtod(value, &end);
        // The whole word must be a number: for "60s" the reading stops at the s and the value is
        // refused. An empty or negative value is refused too.
        const bool numeric = *value != '\0' && *end == '\0' && number >= 0;
        if (word == "--sizes") {
            // Tested before the numeric check, because "16,64,255" is not one number. The given
            // list replaces the default sizes instead of adding to them.
            options->sizes.clear();
            std::stringstream list(value);
            std::string item;
            while (std::getline(list, item, ',')) {
                const int size = std::atoi(item.c_str());
                if (size < 0 || size > 9999) {
                    return false;
                }
                // A 0 is dropped, not stored, so "--sizes 0" leaves the list empty and no plain
                // run is made.
                if (size > 0) {
                    options->sizes.push_back(size);
                }
            }
        } else if (!numeric) {
            return false;
        } else if (word == "--seconds") {
            options->seconds = number;
        } else if (word == "--idle") {
            options->idle = number;
        } else if (word == "--interval" && number > 0) {
            options->interval = number;
        } else if (word == "--window" && number > 0) {
            options->window = number;
        } else if (word == "--faults") {
            // The cast drops a fraction: 32.9 gives 32 callers.
            options->fault_size = static_cast<int>(number);
        } else if (word == "--fault-seconds") {
            options->fault_seconds = number;
        } else if (word == "--fault-every" && number > 0) {
            options->fault_every = number;
        } else if (word == "--busy") {
            options->busy_size = static_cast<int>(number);
        } else if (word == "--busy-menu") {
            // A value given here is 0 or more, so -1 can only mean that the option was absent.
            options->busy_menu = static_cast<int>(number);
        } else if (word == "--churn-every" && number > 0) {
            options->churn_every = number;
        } else if (word == "--inactivity") {
            options->inactivity = static_cast<int>(number);
        } else if (word == "--seed") {
            options->seed = static_cast<unsigned>(number);
        } else {
            // Reached by unknown options, and also by a 0 for --interval, --window, --fault-every
            // or --churn-every, whose branches ask for more than 0.
            return false;
        }
    }
    return true;
}

long read_number(const char* path) {
    std::ifstream in(path);
    // A file that cannot be opened leaves the stream failed before anything is read, so -1 comes
    // back.
    long value = -1;
    in >> value;
    return value;
}

struct Limits {
    // -1 means the number is not known, and shortfall then leaves ptys out of its comparison.
    long ptys_free = -1;
    rlim_t files = 0;
    rlim_t processes = 0;
};

// What the machine allows, with the open-file limit raised as far as it goes.
Limits check_limits() {
    Limits limits;
    const long pty_max = read_number("/proc/sys/kernel/pty/max");
    const long pty_used = read_number("/proc/sys/kernel/pty/nr");
    // Both figures are needed: with a maximum of 4096 and 10 in use, 4086 are free.
    limits.ptys_free = pty_max >= 0 && pty_used >= 0 ? pty_max - pty_used : -1;
    rlimit files = {};
    getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_cur < files.rlim_max) {
        // A process may raise its soft limit up to the hard one without privileges.
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
        // Read again so that the limit reported and compared later is the one in force, even if
        // the raise was refused.
        getrlimit(RLIMIT_NOFILE, &files);
    }
    limits.files = files.rlim_cur;
    rlimit processes = {};
    getrlimit(RLIMIT_NPROC, &processes);
    limits.processes = processes.rlim_cur;
    std::ifstream load("/proc/loadavg");
    std::string one, five, fifteen;
    load >> one >> five >> fifteen;
    // rlim_t has no printf format of its own, hence the casts for %llu.
    std::printf("machine: %ld processors online, load %s %s %s; free ptys %ld, open files %llu, "
                "processes %llu\n",
                sysconf(_SC_NPROCESSORS_ONLN), one.c_str(), five.c_str(), fifteen.c_str(),
                limits.ptys_free, static_cast<unsigned long long>(limits.files),
                static_cast<unsigned long long>(limits.processes));
    return limits;
}

// What the machine lacks for a run on nodes nodes (each session a pty, a
// descriptor here and a process), or "" when it has it all.
std::string shortfall(const Limits& limits, int nodes) {
    // Leaves 64 to spare beyond one per node: 255 nodes need 319 open files and 319 processes, and
    // 259 free ptys by the smaller margin below.
    const auto needed = static_cast<rlim_t>(nodes + 64);
    std::string lacking;
    auto lack = [&lacking](const std::string& what) {
        // The comma goes before each item but the first, so an empty string still means that
        // nothing is lacking.
        lacking += (lacking.empty() ? "" : ", ") + what;
    };
    if (limits.ptys_free >= 0 && limits.ptys_free < nodes + 4) {
        lack(std::to_string(nodes + 4) + " free ptys (" + std::to_string(limits.ptys_free) +
             " free of /proc/sys/kernel/pty/max)");
    }
    if (limits.files < needed) {
        lack(std::to_string(needed) + " open files (the limit is " + std::to_string(limits.files) +
             ")");
    }
    if (limits.processes < needed) {
        lack(std::to_string(needed) + " processes (the limit is " +
             std::to_string(limits.processes) + ")");
    }
    return lacking;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, &options)) {
        usage();
        return 2;
    }
    // Writing to a pipe or socket whose other end has closed would otherwise end the whole bench;
    // now the write fails with EPIPE instead.
    signal(SIGPIPE, SIG_IGN);
    // Has to come before the first output to stdout, which check_limits makes.
    setvbuf(stdout, nullptr, _IOLBF, 0); // a long run's report shows as it comes
    const Limits limits = check_limits();

    std::vector<RunOptions> runs;
    for (const int size : options.sizes) {
        RunOptions run;
        run.build_dir = KELVORA_BUILD_DIR;
        run.callers = size;
        // As many nodes as callers: a plain run has no room for newcomers.
        run.nodes = size;
        run.idle_seconds = options.idle;
        run.chat_seconds = options.seconds;
        run.interval_seconds = options.interval;
        run.window_seconds = options.window;
        // Each size gets its own seed, with the default 17, 65 and 256, and the same --seed gives
        // the same ones again.
        run.seed = options.seed + static_cast<unsigned>(size);
        run.inactivity_seconds = options.inactivity;
        run.keep_realm = options.keep;
        runs.push_back(run);
    }
    if (options.fault_size > 0) {
        // Starts from the first plain run if there is one. Each field the plain loop sets is set
        // again below, so the result does not depend on --sizes.
        RunOptions run = runs.empty() ? RunOptions{} : runs.front();
        run.build_dir = KELVORA_BUILD_DIR;
        run.callers = options.fault_size;
        run.nodes = options.fault_size + 16; // room for newcomers
        run.idle_seconds = options.idle;
        run.chat_seconds = options.fault_seconds;
        run.interval_seconds = options.interval;
        run.window_seconds = options.window;
        run.faults = true;
        run.fault_every_seconds = options.fault_every;
        // The offset keeps this seed apart from those of the default sizes.
        run.seed = options.seed + 7919;
        run.inactivity_seconds = options.inactivity;
        run.keep_realm = options.keep;
        runs.push_back(run);
    }
    if (options.busy_size > 0) {
        RunOptions run;
        run.build_dir = KELVORA_BUILD_DIR;
        run.callers = options.busy_size;
        run.nodes = options.busy_size + 16; // room for newcomers
        // A given number is capped at one below the callers, so at least one is not at the menu.
        // By default 60 callers give 60 * 9 / 10 = 54 there and 6 elsewhere; multiplying first
        // matters, as 9 / 10 is 0 in whole numbers.
        run.menu_callers = options.busy_menu >= 0
                               ? std::min(options.busy_menu, options.busy_size - 1)
                               : options.busy_size * 9 / 10;
        run.churn_every_seconds = options.churn_every;
        run.idle_seconds = options.idle;
        run.chat_seconds = options.seconds;
        run.interval_seconds = options.interval;
        run.window_seconds = options.window;
        run.seed = options.seed + 104729;
        run.inactivity_seconds = options.inactivity;
        run.keep_realm = options.keep;
        runs.push_back(run);
    }
    double bound = 0;
    for (const RunOptions& run : runs) {
        // Runs that are skipped later are counted too, so the sum remains an upper bound.
        bound += kelvora::bench::run_bound_seconds(run);
    }
    std::printf("runs: %zu; the whole takes at most %.0f s\n", runs.size(), bound);
    std::fflush(stdout);

    std::vector<std::pair<RunOptions, RunVerdict>> verdicts;
    for (const RunOptions& run : runs) {
        // Judged by nodes, not callers, so room for newcomers is included: 32 callers with faults
        // are checked as 48 nodes.
        const std::string lacking = shortfall(limits, run.nodes);
        if (!lacking.empty()) {
            std::printf("\n== %d callers: skipped, the run needs %s\n", run.callers,
                        lacking.c_str());
            // The skipped run still gets an entry, so the table has a row for each planned run.
            verdicts.emplace_back(run, RunVerdict{});
            continue;
        }
        verdicts.emplace_back(run, kelvora::bench::run_arena_load(run));
        std::fflush(stdout);
    }

    std::printf("\n%-26s %-9s %-9s %-9s %-9s %-9s %-9s\n", "run", "lines", "delay", "cpu", "memory",
                "exits", "killed");
    bool all = true;
    for (const auto& [run, verdict] : verdicts) {
        char name[64];
        std::snprintf(name, sizeof name, "%d callers%s", run.callers,
                      run.faults             ? " with faults"
                      : run.menu_callers > 0 ? ", busy board"
                                             : "");
        if (!verdict.completed) {
            std::printf("%-26s not carried out\n", name);
            all = false;
            continue;
        }
        auto mark = [](bool ok) { return ok ? "met" : "NOT met"; };
        // With no caller killed there are no leftovers to judge, so the last column shows a dash.
        std::printf("%-26s %-9s %-9s %-9s %-9s %-9s %-9s\n", name, mark(verdict.lines),
                    mark(verdict.delay), mark(verdict.cpu), mark(verdict.memory),
                    mark(verdict.exits), verdict.killed == 0 ? "-" : mark(verdict.stale_gone));
        // Follows the table: the last mark counts only if a caller was killed.
        all = all && verdict.lines && verdict.delay && verdict.cpu && verdict.memory &&
              verdict.exits && (verdict.killed == 0 || verdict.stale_gone);
    }
    // With no runs at all, as after --sizes 0 --faults 0, nothing has cleared the flag and the
    // status is 0.
    return all ? 0 : 1;
}
