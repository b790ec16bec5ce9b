// What one broadcast through the node message files costs, set beside the bare
// system calls it cannot avoid (for each node a stat of its marker, and for each
// node present an open, a lock, one write and a close), measured in the same run:
// with empty markers (b), and with this program's presence records held by live
// sessions (h), whose liveness is judged once a second. Then what one liveness
// verdict costs when it is taken anew and when it is remembered (l).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "door/memory_link.h"
#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/nodes/node_files.h"
#include "igm_sdk/nodes/presence.h"
#include "igm_sdk/store/record_codec.h"
#include "median.h"
#include "platform/share_open.h"

using namespace kelvora;

namespace {

using kelvora::bench::median;
using Clock = std::chrono::steady_clock;

constexpr int kBlocks = 7;

std::string directory;

std::string path_of(const char* stem, int n) {
    return directory + stem + "." + std::to_string(n);
}

void remove_queues(int count) {
    for (int n = 1; n <= count; ++n) {
        unlink(path_of("ACTION", n).c_str());
    }
}

// The descriptors through which the live sessions of (h) hold their presence.
std::vector<int> sessions;

// Half the nodes present: the even ones have their presence file, empty, or
// (held) this program's record under a live session's shared lock.
void make_realm(int count, bool held = false) {
    for (const int fd : sessions) {
        close(fd);
    }
    sessions.clear();
    for (int n = 1; n <= 255; ++n) {
        unlink(path_of("ZUL_IGMS", n).c_str());
        unlink(path_of("ACTION", n).c_str());
    }
    uint8_t record[kPresenceRecordSize];
    PresenceRecord presence = {};
    std::snprintf(presence.plain_name, sizeof presence.plain_name, "Somebody");
    std::snprintf(presence.module_name, sizeof presence.module_name, "%s", kProgramName);
    encode_presence_record(presence, record);
    for (int n = 2; n <= count; n += 2) {
        const int fd = open(path_of("ZUL_IGMS", n).c_str(), O_WRONLY | O_CREAT, 0666);
        if (held && write(fd, record, sizeof record) != static_cast<ssize_t>(sizeof record)) {
            std::fprintf(stderr, "cannot write a presence\n");
            std::exit(1);
        }
        close(fd);
        if (held) {
            ShareOpenStatus status = ShareOpenStatus::failed;
            sessions.push_back(share_open(path_of("ZUL_IGMS", n).c_str(), O_RDONLY,
                                          ShareMode::deny_write, &status));
        }
    }
}

// A clock a second on at every look: every verdict is taken anew.
Clock::time_point ticking_clock() {
    static Clock::time_point now = Clock::now();
    now += std::chrono::seconds(1);
    return now;
}

void broadcast_once() {
    IGMAction("`bright green`Somebody `dark green`waves.\n\r", "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
              0, 0, 0, kEveryNode, 0, 1);
}

// The same file operations with nothing around them.
struct RawPaths {
    std::vector<std::string> markers;
    std::vector<std::string> queues;
};

void raw_once(const RawPaths& paths, const unsigned char* record) {
    for (size_t i = 0; i < paths.markers.size(); ++i) {
        struct stat info {};
        if (stat(paths.markers[i].c_str(), &info) != 0) {
            continue;
        }
        const int fd =
            open(paths.queues[i].c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (fd < 0 || fcntl(fd, F_OFD_SETLK, &lock) != 0 ||
            write(fd, record, kActionRecordSize) != static_cast<ssize_t>(kActionRecordSize)) {
            std::fprintf(stderr, "raw operations failed on %s\n", paths.queues[i].c_str());
            std::exit(1);
        }
        close(fd);
    }
}

// Microseconds per call of one block of iterations.
template <typename Work>
double time_block(int iterations, Work work) {
    const auto start = Clock::now();
    for (int i = 0; i < iterations; ++i) {
        work();
    }
    const std::chrono::duration<double, std::micro> spent = Clock::now() - start;
    return spent.count() / iterations;
}

} // namespace

int main() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kelvora-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    directory = pattern + "/";
    od_reset_for_tests();
    od_use_memory_link();
    std::snprintf(doorpath, sizeof doorpath, "%s", directory.c_str());
    std::snprintf(node, sizeof node, "1");
    std::snprintf(od_control.program_name, sizeof od_control.program_name, "%s", kProgramName);

    unsigned char record[kActionRecordSize] = {};
    std::printf("Node message files: one broadcast to every node, half of the nodes present.\n");
    std::printf("(b/h) %5s %7s %14s %14s %7s\n", "nodes", "present", "broadcast us", "raw ops us",
                "ratio");
    constexpr int kCounts[] = {16, 64, 255};
    for (const int run : {0, 1, 2, 3, 4, 5}) {
        const bool held = run >= 3;
        const int count = kCounts[run % 3];
        nodes = static_cast<int16_t>(count);
        make_realm(count, held);
        RawPaths paths;
        for (int n = 1; n <= count; ++n) {
            paths.markers.push_back(path_of("ZUL_IGMS", n));
            paths.queues.push_back(path_of("ACTION", n));
        }
        const int iterations = std::max(20, 20000 / count);
        std::vector<double> ours;
        std::vector<double> raw;
        // Alternating blocks share whatever the machine is doing meanwhile.
        for (int block = 0; block < kBlocks; ++block) {
            ours.push_back(time_block(iterations, broadcast_once));
            remove_queues(count);
            raw.push_back(time_block(iterations, [&] { raw_once(paths, record); }));
            remove_queues(count);
            memory_link_take_output();
        }
        const double ours_us = median(ours);
        const double raw_us = median(raw);
        std::printf("(%s)   %5d %7d %14.1f %14.1f %7.2f\n", held ? "h" : "b", count, count / 2,
                    ours_us, raw_us, ours_us / raw_us);
    }

    // One verdict on a live node, taken anew at every look and remembered.
    nodes = 2;
    make_realm(2, true);
    constexpr int kLooks = 20000;
    std::vector<double> anew;
    std::vector<double> remembered;
    for (int block = 0; block < kBlocks; ++block) {
        presence_set_clock(ticking_clock);
        anew.push_back(time_block(kLooks, [] { presence_state(2); }));
        presence_set_clock(nullptr);
        remembered.push_back(time_block(kLooks, [] { presence_state(2); }));
    }
    std::printf("(l) one liveness verdict: taken anew %.2f us, remembered %.2f us, ratio %.1f\n",
                median(anew), median(remembered), median(anew) / median(remembered));
    make_realm(0);
    rmdir(directory.c_str());
    return 0;
}
