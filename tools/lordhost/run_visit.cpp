// Starting the module the way the host game does (fork and exec with the
// caller's terminal on standard input and output, in the LORD directory) and
// reporting what the visit changed, from copies taken before it started.
#include "run_visit.h"

#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "args.h"
#include "commands.h"
#include "host_files.h"
#include "platform/paths.h"
#include "record_fields.h"

namespace kelvora::lordhost {

namespace {

// The running module, for the signal forwarder.
volatile sig_atomic_t visit_pid = 0;

// A sysop's SIGTERM or a hang-up sent to the host reaches the module, which
// ends the visit its own way; the host stays to report what changed.
void forward_signal(int sig) {
    if (visit_pid > 0) {
        kill(static_cast<pid_t>(visit_pid), sig);
    }
}

// The caller's record and the node information as they stand on disk.
struct Snapshot {
    std::optional<std::vector<std::string>> info;
    int account = -1;
    std::optional<PlayerRecord> record;
    bool has_inventory = false;
};

// account -1 takes the caller's account from INFO.<node>.
Snapshot take_snapshot(const std::string& lord_dir, const std::string& door_dir,
                       const std::string& node, int account) {
    Snapshot snap;
    snap.info = read_lines(find_host_file(lord_dir, "INFO." + node));
    snap.account = account;
    if (snap.account < 0 && snap.info && !snap.info->empty()) {
        snap.account = std::atoi((*snap.info)[0].c_str());
    }
    if (snap.account < 0) {
        return snap;
    }
    snap.record = read_host_record(lord_dir, snap.account);
    if (snap.record) {
        snap.has_inventory = read_inventory_record(door_dir, snap.account, *snap.record);
    }
    return snap;
}

void print_info_changes(const std::string& node, const Snapshot& before, const Snapshot& after) {
    std::printf("INFO.%s:\n", node.c_str());
    if (!after.info) {
        std::printf("  (gone)\n");
        return;
    }
    const std::vector<std::string> none;
    const std::vector<std::string>& old_lines = before.info ? *before.info : none;
    const std::vector<std::string>& new_lines = *after.info;
    int changed = 0;
    for (size_t i = 0; i < old_lines.size() || i < new_lines.size(); ++i) {
        const char* old_line = i < old_lines.size() ? old_lines[i].c_str() : "(none)";
        const char* new_line = i < new_lines.size() ? new_lines[i].c_str() : "(none)";
        if (std::strcmp(old_line, new_line) != 0) {
            std::printf("  line %-2zu %s -> %s\n", i + 1, old_line, new_line);
            ++changed;
        }
    }
    if (changed == 0) {
        std::printf("  (unchanged, %zu lines)\n", new_lines.size());
    }
}

void print_record_changes(const Snapshot& before, const Snapshot& after) {
    if (!before.record || !after.record) {
        std::printf("Account %d: %s\n", before.account,
                    before.record ? "no longer in PLAYER.DAT" : "not in PLAYER.DAT");
        return;
    }
    std::printf("Account %d (%s), PLAYER.DAT:\n", before.account, after.record->plain_name);
    if (print_changes(*before.record, *after.record, RecordPart::host) == 0) {
        std::printf("  (unchanged)\n");
    }
    std::printf("Account %d, PLAYERS.INV:\n", before.account);
    if (!after.has_inventory) {
        std::printf("  (no record)\n");
    } else if (!before.has_inventory) {
        std::printf("  (new record)\n");
        print_fields(*after.record, RecordPart::inventory);
    } else if (print_changes(*before.record, *after.record, RecordPart::inventory) == 0) {
        std::printf("  (unchanged)\n");
    }
}

// Runs program with its arguments in dir as the host does and waits; the
// status from waitpid, or nullopt when it could not be started.
std::optional<int> start_and_wait(const std::string& program, const std::vector<std::string>& args,
                                  const std::string& dir) {
    // Like system(3): the terminal's interrupt keys belong to the child while it
    // runs, and a child that dies in raw mode must not leave the terminal so.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction forward = {};
    forward.sa_handler = forward_signal;
    struct sigaction old_int = {};
    struct sigaction old_quit = {};
    struct sigaction old_term = {};
    struct sigaction old_hup = {};
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    sigaction(SIGTERM, &forward, &old_term);
    sigaction(SIGHUP, &forward, &old_hup);
    termios saved = {};
    const bool tty = tcgetattr(STDIN_FILENO, &saved) == 0;

    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGQUIT, &old_quit, nullptr);
        sigaction(SIGTERM, &old_term, nullptr);
        sigaction(SIGHUP, &old_hup, nullptr);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        if (chdir(dir.c_str()) != 0) {
            std::perror(dir.c_str());
            _exit(127);
        }
        execv(program.c_str(), argv.data());
        std::perror(program.c_str());
        _exit(127);
    }
    std::optional<int> status;
    if (child > 0) {
        visit_pid = child;
        int raw = 0;
        while (waitpid(child, &raw, 0) < 0 && errno == EINTR) {
        }
        status = raw;
    } else {
        std::perror("fork");
    }
    visit_pid = 0;
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    sigaction(SIGTERM, &old_term, nullptr);
    sigaction(SIGHUP, &old_hup, nullptr);
    return status;
}

} // namespace

int run_visit(const std::string& lord_dir, const std::string& door_dir, const std::string& node) {
    const Snapshot before = take_snapshot(lord_dir, door_dir, node, -1);
    const std::optional<int> status =
        start_and_wait(door_dir + "kelvora", {node, lord_dir}, lord_dir);
    if (!status) {
        return 1;
    }
    const Snapshot after = take_snapshot(lord_dir, door_dir, node, before.account);
    const char* term = std::getenv("TERM");
    if (isatty(STDOUT_FILENO) && term != nullptr && std::strcmp(term, "dumb") != 0) {
        // Back in the host: its own screen, as LORD draws one on return.
        std::printf("\x1b[0m\x1b[2J\x1b[H");
    }
    std::printf("\n--- after the visit on node %s ---\n", node.c_str());
    print_record_changes(before, after);
    print_info_changes(node, before, after);
    if (WIFEXITED(*status)) {
        std::printf("kelvora exit code %d\n", WEXITSTATUS(*status));
        return WEXITSTATUS(*status);
    }
    const int signal_number = WIFSIGNALED(*status) ? WTERMSIG(*status) : 0;
    std::printf("kelvora ended by signal %d (%s)\n", signal_number, strsignal(signal_number));
    return 128 + signal_number;
}

int command_run(const std::vector<std::string>& words) {
    Args args;
    std::string error;
    if (!parse_args(words, {}, {}, args, error) || args.positional.size() != 3) {
        std::fprintf(stderr, "%s%susage: lordhost run <lord-dir> <door-dir> <node>\n",
                     error.c_str(), error.empty() ? "" : "\n");
        return 2;
    }
    return run_visit(absolute_dir(args.positional[0]), absolute_dir(args.positional[1]),
                     args.positional[2]);
}

} // namespace kelvora::lordhost
