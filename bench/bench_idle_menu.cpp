// What idle callers cost: nodes sit at the realm menu (or inside the arena) for a
// while, and the CPU they use is set beside a bare loop that sleeps to every clock
// tick, measured in the same run. Also the bytes sent to draw the realm menu once.
//   bench_idle_menu [nodes=1] [seconds=30] [menu|arena]
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "process_figures.h"
#include "pty_caller.h"

namespace {

using kelvora::bench::cpu_ns;
using kelvora::bench::SampleRealm;

struct Node {
    pid_t pid = -1;
    int master = -1;
    std::string output;
    size_t answered_to = 0; // output up to here has had its key pressed
};

void drain(Node& node) {
    char buffer[4096];
    for (;;) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(node.master, &readable);
        timeval wait = {0, 0};
        if (select(node.master + 1, &readable, nullptr, nullptr, &wait) <= 0) {
            return;
        }
        const ssize_t got = read(node.master, buffer, sizeof buffer);
        if (got <= 0) {
            return;
        }
        node.output.append(buffer, static_cast<size_t>(got));
    }
}

// Every node greets the others as it arrives: each arrival opens a window that
// waits for a key. Keys are pressed until every node sits at its menu.
bool settle_at_menus(std::vector<Node>& nodes, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        bool all_at_menu = true;
        for (Node& node : nodes) {
            drain(node);
            const size_t window = node.output.find("Press any key", node.answered_to);
            if (window != std::string::npos) {
                node.answered_to = window + 1;
                if (write(node.master, " ", 1) != 1) {
                    return false;
                }
                all_at_menu = false;
                continue;
            }
            const size_t menu = node.output.rfind("uit back to");
            if (menu == std::string::npos || menu < node.answered_to) {
                all_at_menu = false;
            }
        }
        if (all_at_menu) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// From the realm menu into the arena: H, the art's pause, the handle as it is
// offered, the on-line list's pause, until the arena's status bar is up.
bool enter_arena(std::vector<Node>& nodes, double seconds) {
    for (Node& node : nodes) {
        drain(node);
        node.answered_to = node.output.size();
        if (write(node.master, "H", 1) != 1) {
            return false;
        }
    }
    std::vector<bool> handle_given(nodes.size(), false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        bool all_inside = true;
        for (size_t i = 0; i < nodes.size(); ++i) {
            Node& node = nodes[i];
            drain(node);
            const size_t asked = node.output.find("Enter the handle", node.answered_to);
            if (!handle_given[i] && asked != std::string::npos) {
                handle_given[i] = true;
                node.answered_to = asked + 1;
                if (write(node.master, "\r", 1) != 1) {
                    return false;
                }
            }
            const size_t window = node.output.find("Press any key", node.answered_to);
            if (window != std::string::npos) {
                node.answered_to = window + 1;
                if (write(node.master, " ", 1) != 1) {
                    return false;
                }
            }
            if (!handle_given[i] || node.output.find("for a menu of commands.", node.answered_to) ==
                                        std::string::npos) {
                all_inside = false;
            }
        }
        if (all_inside) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

Node start_node(const std::string& lord_dir, const std::string& door_dir, int number) {
    Node node;
    winsize size = {25, 80, 0, 0};
    node.pid = forkpty(&node.master, nullptr, nullptr, &size);
    if (node.pid == 0) {
        const std::string program = door_dir + "kelvora";
        const std::string node_arg = std::to_string(number);
        execl(program.c_str(), program.c_str(), node_arg.c_str(), lord_dir.c_str(), nullptr);
        _exit(127);
    }
    return node;
}

// The bytes of the last full drawing of the menu: from its clear screen to its
// last line.
size_t menu_bytes(const std::string& output) {
    const size_t quit = output.rfind("uit back to");
    const size_t end = quit == std::string::npos ? quit : output.find("L.O.R.D.", quit);
    const size_t start = end == std::string::npos ? end : output.rfind("\x1b[2J", quit);
    return start == std::string::npos ? 0 : end + std::string("L.O.R.D.\n\r").size() - start;
}

double baseline_percent(double seconds) {
    const pid_t pid = kelvora::bench::start_tick_loop();
    const long long before = cpu_ns(pid);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const long long after = cpu_ns(pid);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return 100.0 * static_cast<double>(after - before) / 1e9 / seconds;
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 1;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 30;
    const bool in_arena = argc > 3 && std::string(argv[3]) == "arena";
    const SampleRealm realm("--nodes " + std::to_string(count) + " --players " +
                                std::to_string(count + 2),
                            "--nodes " + std::to_string(count));
    if (!realm.ready()) {
        return 1;
    }
    const std::string lord_dir = realm.lord_dir();
    const std::string door_dir = realm.door_dir();
    std::vector<Node> nodes;
    for (int i = 1; i <= count; ++i) {
        nodes.push_back(start_node(lord_dir, door_dir, i));
    }
    if (!settle_at_menus(nodes, 60)) {
        std::fprintf(stderr, "the nodes did not all reach the realm menu\n");
        return 1;
    }
    // A last announcement may still be on its way.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (!settle_at_menus(nodes, 30)) {
        std::fprintf(stderr, "the nodes did not all come back to the realm menu\n");
        return 1;
    }
    const size_t menu_drawn = menu_bytes(nodes[0].output);
    if (in_arena && !enter_arena(nodes, 60)) {
        std::fprintf(stderr, "the nodes did not all enter the arena\n");
        return 1;
    }
    std::vector<long long> before;
    for (const Node& node : nodes) {
        before.push_back(cpu_ns(node.pid));
    }
    const double baseline = baseline_percent(seconds);
    long long used = 0;
    for (size_t i = 0; i < nodes.size(); ++i) {
        used += cpu_ns(nodes[i].pid) - before[i];
    }
    const double per_node = 100.0 * static_cast<double>(used) / 1e9 / seconds / count;
    std::printf("nodes idle %s: %d for %.0f s (PollTime 50)\n",
                in_arena ? "in the arena" : "at the realm menu", count, seconds);
    std::printf("CPU per idle node: %.3f %% of one core (target: at most 0.15 %%)\n", per_node);
    std::printf("bare loop sleeping to every tick, same run: %.3f %%; ratio %.2f\n", baseline,
                baseline > 0 ? per_node / baseline : 0.0);
    std::printf("bytes sent to draw the realm menu: %zu\n", menu_drawn);
    // A caller in the arena leaves it first. A menu drops keys typed before it
    // asks, so a Q that is not taken in time is followed by the sysop's SIGTERM.
    for (Node& node : nodes) {
        const char* leave = in_arena ? "/E" : "Q";
        if (write(node.master, leave, std::strlen(leave)) < 0) {
            kill(node.pid, SIGTERM);
        }
    }
    if (in_arena) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        for (Node& node : nodes) {
            drain(node);
            if (write(node.master, "Q", 1) != 1) {
                kill(node.pid, SIGTERM);
            }
        }
    }
    for (Node& node : nodes) {
        bool ended = false;
        for (int wait = 0; wait < 40 && !ended; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            drain(node);
            ended = waitpid(node.pid, nullptr, WNOHANG) == node.pid;
        }
        if (!ended) {
            kill(node.pid, SIGTERM);
            waitpid(node.pid, nullptr, 0);
        }
        close(node.master);
    }
    return 0;
}
