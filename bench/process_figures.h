// What the kernel counts of a process the benchmarks measure: its time on a
// processor and its memory; and the floor idle figures are set beside, a process
// that sleeps to every tick of the program's clock and does nothing else.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace kelvora::bench {

// The scheduler's count of a process's time on a processor, in nanoseconds
// (finer than the clock ticks of /proc/<pid>/stat); -1 when it cannot be read.
inline long long cpu_ns(pid_t pid) {
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    long long on_cpu = -1;
    schedstat >> on_cpu;
    return on_cpu;
}

// The scheduler's two counts of a process: its time on a processor and its time
// runnable but waiting for one, in nanoseconds; -1 when they cannot be read.
struct SchedFigures {
    long long on_cpu_ns = -1;
    long long waiting_ns = -1;
};

inline SchedFigures sched_figures(pid_t pid) {
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    SchedFigures figures;
    schedstat >> figures.on_cpu_ns >> figures.waiting_ns;
    return figures;
}

// A figure in KiB of /proc/<pid>/status (VmRSS, VmHWM); -1 when it is not there.
inline long status_kib(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::atol(line.c_str() + field.size() + 1);
        }
    }
    return -1;
}

// The CPU of every child that has ended and been waited for, in nanoseconds.
inline long long children_cpu_ns() {
    rusage usage = {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (static_cast<long long>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000 +
            usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) *
           1000;
}

// Starts a child that sleeps to every tick of the 18.2 Hz clock, the least an
// idle program that keeps time can do; kill it with SIGKILL. -1 when it cannot.
inline pid_t start_tick_loop() {
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    timespec next = {};
    clock_gettime(CLOCK_MONOTONIC, &next);
    constexpr long kTickNs = 54925000;
    for (;;) {
        next.tv_nsec += kTickNs;
        while (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}

} // namespace kelvora::bench
