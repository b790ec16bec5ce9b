// What one visit costs the machine: the CPU time of a caller's whole short visit
// (start-up to the realm menu, then straight back to LORD; sleeping costs no CPU,
// so the documented waits drop out) and the resident memory of a session sitting at
// the realm menu. Runs the real program under a pseudo-terminal in a sample realm
// made by lordhost. The realm's first two visits make the band of non-player
// warriors and let it grow once for this caller; they are shown apart, and the
// measured visits are those of a caller coming back.
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "median.h"
#include "process_figures.h"
#include "pty_caller.h"

namespace {

using kelvora::bench::median;
using kelvora::bench::reach_menu;
using kelvora::bench::read_until;
using kelvora::bench::SampleRealm;
using kelvora::bench::status_kib;

struct Visit {
    double cpu_ms = 0;
    long resident_kib = 0;
    long peak_kib = 0;
    int windows = 0; // announcements answered before the menu
    bool ok = false;
};

Visit one_visit(const std::string& lord_dir, const std::string& door_dir) {
    Visit visit;
    int master = -1;
    winsize size = {25, 80, 0, 0};
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid == 0) {
        const std::string program = door_dir + "kelvora";
        execl(program.c_str(), program.c_str(), "1", lord_dir.c_str(), nullptr);
        _exit(127);
    }
    std::string seen;
    if (reach_menu(master, &seen, &visit.windows)) {
        visit.resident_kib = status_kib(pid, "VmRSS");
        visit.peak_kib = status_kib(pid, "VmHWM");
        const char quit = 'Q';
        if (write(master, &quit, 1) == 1) {
            read_until(master, "\x01never", 0, 3, &seen); // drain until the program ends
        }
    }
    close(master);
    int status = 0;
    rusage usage = {};
    wait4(pid, &status, 0, &usage);
    visit.cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                   (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    visit.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && visit.resident_kib > 0;
    return visit;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 15;
    if (runs < 1) {
        std::fprintf(stderr, "usage: bench_session_start [visits]\n");
        return 2;
    }
    const SampleRealm realm("", "");
    if (!realm.ready()) {
        return 1;
    }
    const std::string lord_dir = realm.lord_dir();
    const std::string door_dir = realm.door_dir();
    const char* const warm_ups[] = {"first visit, making the band of non-player warriors",
                                    "second visit, the band's upkeep for this caller"};
    for (const char* what : warm_ups) {
        const Visit visit = one_visit(lord_dir, door_dir);
        if (!visit.ok) {
            std::fprintf(stderr, "the %s did not reach the realm menu and quit cleanly\n", what);
            return 1;
        }
        std::printf("%s: CPU %.2f ms, %d announcement windows answered\n", what, visit.cpu_ms,
                    visit.windows);
    }
    std::vector<double> cpu;
    std::vector<long> resident;
    std::vector<long> peak;
    for (int i = 0; i < runs; ++i) {
        const Visit visit = one_visit(lord_dir, door_dir);
        if (!visit.ok) {
            std::fprintf(stderr, "visit %d did not reach the realm menu and quit cleanly\n", i);
            return 1;
        }
        cpu.push_back(visit.cpu_ms);
        resident.push_back(visit.resident_kib);
        peak.push_back(visit.peak_kib);
    }
    std::printf("visits of a caller coming back: %d\n", runs);
    std::printf("CPU of a whole visit (start to menu to exit), median: %.2f ms "
                "(target for start-up alone: under 20 ms)\n",
                median(cpu));
    std::printf("resident at the realm menu, median: %ld KiB; peak %ld KiB "
                "(target: under 4096 KiB)\n",
                median(resident), median(peak));
    return 0;
}
