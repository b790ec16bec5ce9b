// How soon a caller idling at the realm menu sees an action another node sent:
// actions are appended one at a time to the node's queue through the kit's own
// IGMAction, and the time from the append to the action's text arriving on the
// node's terminal is measured. Each action opens a window, answered before the
// next is sent, after a pause chosen so that the sends fall evenly between polls.
//   bench_delivery_latency [actions=200]
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "igm_sdk/common/globals.h"
#include "igm_sdk/nodes/node_files.h"
#include "pty_caller.h"

namespace {

using kelvora::bench::SampleRealm;
using Clock = std::chrono::steady_clock;

constexpr double kTickMs = 54.925;
constexpr int kTicksPerPoll = 3; // the menu takes its queue every third pass
constexpr double kTargetMedianMs = 95;
constexpr double kTargetP99Ms = 180;
constexpr double kGoldenFraction = 0.6180339887498949;

struct Node {
    pid_t pid = -1;
    int master = -1;
    std::string output;
};

// Reads what the node wrote, waiting up to wait_ms for the first bytes.
void read_some(Node& node, int wait_ms) {
    pollfd ready = {node.master, POLLIN, 0};
    if (poll(&ready, 1, wait_ms) <= 0) {
        return;
    }
    char buffer[4096];
    const ssize_t got = read(node.master, buffer, sizeof buffer);
    if (got > 0) {
        node.output.append(buffer, static_cast<size_t>(got));
    }
}

// Reads until text has arrived after from; the moment it was read, or nothing
// once seconds have passed.
bool read_until(Node& node, const std::string& text, size_t from, double seconds,
                Clock::time_point* seen) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < deadline) {
        if (node.output.find(text, from) != std::string::npos) {
            *seen = Clock::now();
            return true;
        }
        read_some(node, 5);
    }
    return false;
}

void read_for(Node& node, std::chrono::milliseconds duration) {
    const auto until = Clock::now() + duration;
    while (Clock::now() < until) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        read_some(node, static_cast<int>(std::max<long>(left.count(), 1)));
    }
}

Node start_node(const std::string& lord_dir, const std::string& door_dir) {
    Node node;
    winsize size = {25, 80, 0, 0};
    node.pid = forkpty(&node.master, nullptr, nullptr, &size);
    if (node.pid == 0) {
        const std::string program = door_dir + "kelvora";
        execl(program.c_str(), program.c_str(), "1", lord_dir.c_str(), nullptr);
        _exit(127);
    }
    return node;
}

void stop(Node& node) {
    kill(node.pid, SIGKILL);
    waitpid(node.pid, nullptr, 0);
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const size_t at = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 200;
    if (count < 1) {
        std::fprintf(stderr, "usage: bench_delivery_latency [actions]\n");
        return 2;
    }
    const SampleRealm realm("", "");
    if (!realm.ready()) {
        return 1;
    }
    const std::string lord_dir = realm.lord_dir();
    const std::string door_dir = realm.door_dir();
    // No non-player warriors: the notices of a newly made band would be measured
    // as if they were the benchmark's own actions.
    std::ofstream(door_dir + "KELVORA.CFG", std::ios::app) << "Total_NPCs 0\n";

    Node node = start_node(lord_dir, door_dir);
    Clock::time_point seen;
    if (!read_until(node, "uit back to", 0, 30, &seen)) {
        std::fprintf(stderr, "the node did not reach the realm menu\n");
        stop(node);
        return 1;
    }
    read_for(node, std::chrono::milliseconds(1000));

    // This process sends as a node of no number would, the way send_action does.
    std::snprintf(kelvora::doorpath, sizeof kelvora::doorpath, "%s", door_dir.c_str());
    std::snprintf(kelvora::node, sizeof kelvora::node, "0");
    kelvora::nodes = 1;

    const double poll_ms = kTicksPerPoll * kTickMs;
    std::vector<double> latencies;
    for (int i = 0; i < count; ++i) {
        const std::string text =
            "Delivery probe " + std::to_string(i) + " of " + std::to_string(count) + ".";
        const std::string record_text = "`bright green`" + text + "\n\r";
        const size_t from = node.output.size();
        kelvora::IGMAction(record_text.c_str(), "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0,
                           0);
        const Clock::time_point appended = Clock::now();
        if (!read_until(node, text, from, 5, &seen)) {
            std::fprintf(stderr, "action %d never reached the node's screen\n", i);
            stop(node);
            return 1;
        }
        latencies.push_back(std::chrono::duration<double, std::milli>(seen - appended).count());
        // The window's key, then 50 ms to settle and a part of one poll interval:
        // the parts follow the golden ratio, so the sends fall evenly between polls
        // and the figures tell of the program, not of a random draw of phases.
        if (write(node.master, " ", 1) != 1) {
            std::fprintf(stderr, "cannot type at the node\n");
            stop(node);
            return 1;
        }
        const double part = std::fmod((i + 0.5) * kGoldenFraction, 1.0);
        read_for(node, std::chrono::milliseconds(50 + static_cast<int>(part * poll_ms)));
    }

    const double median = percentile(latencies, 0.5);
    const double p99 = percentile(latencies, 0.99);
    std::printf("actions delivered to a node idle at the realm menu (PollTime 50): %d\n", count);
    std::printf("append to text on the terminal: median %.1f ms, 99th percentile %.1f ms, "
                "min %.1f ms, max %.1f ms\n",
                median, p99, percentile(latencies, 0), percentile(latencies, 1));
    std::printf("floor of polling every %d clock ticks (%.1f ms): median %.1f ms, "
                "99th percentile %.1f ms\n",
                kTicksPerPoll, poll_ms, poll_ms / 2, poll_ms * 0.99);
    std::printf("ratio to the floor: median %.2f, 99th percentile %.2f\n", median / (poll_ms / 2),
                p99 / (poll_ms * 0.99));
    std::printf("targets: median at most %.0f ms, 99th percentile at most %.0f ms: %s\n",
                kTargetMedianMs, kTargetP99Ms,
                median <= kTargetMedianMs && p99 <= kTargetP99Ms ? "met" : "NOT met");

    // The menu drops keys typed before it asks, so Q is typed again if need be.
    bool quit_cleanly = false;
    for (int attempt = 0; attempt < 3 && !quit_cleanly; ++attempt) {
        if (write(node.master, "Q", 1) != 1) {
            break;
        }
        for (int i = 0; i < 50 && !quit_cleanly; ++i) {
            read_some(node, 20);
            quit_cleanly = waitpid(node.pid, nullptr, WNOHANG) == node.pid;
        }
    }
    if (!quit_cleanly) {
        std::fprintf(stderr, "the node did not quit at the realm menu\n");
        stop(node);
    }
    close(node.master);
    return quit_cleanly ? 0 : 1;
}
