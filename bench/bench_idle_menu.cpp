// What idle callers cost: nodes sit at the realm menu for a while, and the CPU they
// use is set beside a bare loop that sleeps to every clock tick, measured in the
// same run. Also the bytes sent to draw the realm menu once.
//   bench_idle_menu [nodes=1] [seconds=30]
#include <pty.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kBuild = KELVORA_BUILD_DIR;

struct Node {
    pid_t pid = -1;
    int master = -1;
    std::string output;
    size_t answered_to = 0; // output up to here has had its key pressed
};

// The CPU time a process has used, in nanoseconds (the scheduler's own count,
// finer than the clock ticks of /proc/<pid>/stat).
long long cpu_ns(pid_t pid) {
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    long long on_cpu = -1;
    schedstat >> on_cpu;
    return on_cpu;
}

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

Node start_node(const std::string& lord_dir, const std::string& door_dir, int number) {
    Node node;
    winsize size = {25, 80, 0, 0};
    node.pid = forkpty(&node.master, nullptr, nullptr, &size);
    if (node.pid == 0) {
        const std::string program = door_dir + "/kelvora";
        const std::string lord_arg = lord_dir + "/";
        const std::string node_arg = std::to_string(number);
        execl(program.c_str(), program.c_str(), node_arg.c_str(), lord_arg.c_str(), nullptr);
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
    const pid_t pid = fork();
    if (pid == 0) {
        timespec next;
        clock_gettime(CLOCK_MONOTONIC, &next);
        const long tick_ns = 54925000;
        for (;;) {
            next.tv_nsec += tick_ns;
            while (next.tv_nsec >= 1000000000) {
                next.tv_nsec -= 1000000000;
                ++next.tv_sec;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        }
    }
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
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvora-idle-XXXXXX").string();
    const std::string root = mkdtemp(pattern.data());
    const std::string lord_dir = root + "/lord";
    const std::string door_dir = root + "/door";
    const std::string make = kBuild + "/lordhost make " + lord_dir + " --nodes " +
                             std::to_string(count) + " --players " + std::to_string(count + 2) +
                             " >/dev/null && " + kBuild + "/lordhost door " + door_dir + " " +
                             kBuild + " --nodes " + std::to_string(count) + " >/dev/null";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "lordhost could not make the sample realm\n");
        return 1;
    }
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
    std::printf("nodes idle at the realm menu: %d for %.0f s (PollTime 50)\n", count, seconds);
    std::printf("CPU per idle node: %.3f %% of one core (target: at most 0.15 %%)\n", per_node);
    std::printf("bare loop sleeping to every tick, same run: %.3f %%; ratio %.2f\n", baseline,
                baseline > 0 ? per_node / baseline : 0.0);
    std::printf("bytes sent to draw the realm menu: %zu\n", menu_bytes(nodes[0].output));
    for (Node& node : nodes) {
        if (write(node.master, "Q", 1) != 1) {
            kill(node.pid, SIGTERM);
        }
    }
    for (Node& node : nodes) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        drain(node);
        close(node.master);
        waitpid(node.pid, nullptr, 0);
    }
    const std::string clean = "rm -rf '" + root + "'";
    return std::system(clean.c_str()) == 0 ? 0 : 1;
}
