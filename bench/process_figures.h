// What the kernel counts of a process the benchmarks measure: its time on a
// processor and its memory.
#pragma once

#include <sys/types.h>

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

} // namespace kelvora::bench
