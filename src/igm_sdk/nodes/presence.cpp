// This node's presence file, held under a shared lock from its creation to the
// end of the session, and the liveness of the other nodes' presence files: one
// that names this program but that no session holds was left by a session that
// died (killed, crashed, power cut), and its node's files are cleared.
#include "igm_sdk/nodes/presence.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/common/types.h"
#include "igm_sdk/store/file_names.h"
#include "igm_sdk/store/record_codec.h"
#include "platform/clock_ticks.h"
#include "platform/share_open.h"

namespace kelvora {

namespace {

using Clock = std::chrono::steady_clock;

// A node killed a moment after its verdict was taken is noticed within this.
constexpr auto kVerdictLife = std::chrono::seconds(1);
// Creating the presence gives way to another node clearing the path meanwhile.
constexpr int kCreateAttempts = 16;
// Taking over a dead session's files waits like the shared-file openers: a
// remover holds the lock only for a few removals.
constexpr int kTakeOverAttempts = 81;
constexpr int kAttemptsPerWait = 10;
constexpr unsigned kTakeOverWaitMs = 50;

// A stale node's files, cleared before its presence file.
constexpr const char* kStaleStems[] = {"INCHAT", "CHAT", "CHATTEMP", "ACTION", "ACTTEMP"};

int held_fd = -1;

// Which file a verdict was taken on: a presence made anew is judged anew.
struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec ctime = {};
};

struct Verdict {
    Identity file;
    Clock::time_point taken;
    NodeState state = NodeState::absent;
};

std::unordered_map<int, Verdict> verdicts;
Clock::time_point (*clock_now)() = Clock::now;

Identity identity_of(const struct stat& info) {
    return Identity{info.st_dev, info.st_ino, info.st_ctim};
}

bool same_file(const Identity& a, const Identity& b) {
    return a.dev == b.dev && a.ino == b.ino && a.ctime.tv_sec == b.ctime.tv_sec &&
           a.ctime.tv_nsec == b.ctime.tv_nsec;
}

int this_node_number() {
    return std::atoi(node);
}

// Removes path when it still names the file open on fd.
void remove_if_named(const std::string& path, int fd) {
    if (path_names_file(path.c_str(), fd)) {
        std::remove(path.c_str());
    }
}

// What node n's presence file at path says of its session, from one look: the
// record is read before the lock is probed, because a session takes its lock
// before it writes its record.
NodeState judge(const std::string& path, Identity* file) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Gone meanwhile; anything else leaves the file as it is, unjudged.
        return errno == ENOENT ? NodeState::absent : NodeState::live;
    }
    struct stat info = {};
    uint8_t bytes[kPresenceRecordSize];
    NodeState state = NodeState::live;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        pread(fd, bytes, sizeof bytes, 0) == static_cast<ssize_t>(sizeof bytes)) {
        *file = identity_of(info);
        PresenceRecord presence = {};
        decode_presence_record(bytes, presence);
        // A sibling module writes its own presence, without our lock.
        const bool ours = std::strncmp(presence.module_name, od_control.program_name,
                                       sizeof presence.module_name) == 0;
        if (ours && probe_lock(fd) == LockProbe::free) {
            state = NodeState::stale;
        }
    }
    close(fd);
    return state;
}

// Clears a dead node's files while holding its stale presence exclusively and
// while the path still names the very file judged; a file made anew meanwhile,
// or one another node is clearing, is left alone.
void clear_stale_node(int n, const Identity& judged) {
    const std::string path = node_file("ZUL_IGMS", n);
    ShareOpenStatus status = ShareOpenStatus::failed;
    const int fd = share_open(path.c_str(), O_RDWR, ShareMode::deny_all, &status);
    if (fd < 0) {
        return;
    }
    struct stat info = {};
    if (fstat(fd, &info) == 0 && same_file(identity_of(info), judged)) {
        for (const char* stem : kStaleStems) {
            std::remove(node_file(stem, n).c_str());
        }
        std::remove(path.c_str());
        char entry[320];
        std::snprintf(entry, sizeof entry,
                      "Cleared the files of node %d, left by a session that "
                      "is gone",
                      n);
        od_log_write(entry);
    }
    close(fd);
}

void let_go_of_presence() {
    if (held_fd >= 0) {
        close(held_fd);
        held_fd = -1;
    }
}

// A presence left at path by an earlier session on this node, locked so that no
// other node is clearing it meanwhile; -1 when there is none (or it stays held
// past the waits: it is taken all the same).
int take_over(const std::string& path) {
    for (int attempt = 1; attempt <= kTakeOverAttempts; ++attempt) {
        ShareOpenStatus status = ShareOpenStatus::failed;
        const int fd = share_open(path.c_str(), O_RDWR, ShareMode::deny_all, &status);
        if (fd >= 0 || status != ShareOpenStatus::denied) {
            return fd;
        }
        if (attempt % kAttemptsPerWait == 0) {
            sleep_milliseconds(kTakeOverWaitMs);
        }
    }
    return -1;
}

} // namespace

bool publish_presence(std::span<const uint8_t> record) {
    const std::string path = node_file("ZUL_IGMS", node);
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        if (file_exists(path.c_str())) {
            std::remove(path.c_str());
        }
        ShareOpenStatus status = ShareOpenStatus::failed;
        const int fd = share_create(path.c_str(), ShareMode::deny_write, &status);
        if (fd < 0) {
            if (status == ShareOpenStatus::failed && errno != EEXIST) {
                return false;
            }
            continue; // made or cleared by someone else meanwhile: once more
        }
        if (pwrite(fd, record.data(), record.size(), 0) != static_cast<ssize_t>(record.size())) {
            // An empty presence would count as somebody there.
            remove_if_named(path, fd);
            close(fd);
            return false;
        }
        let_go_of_presence();
        held_fd = fd;
        return true;
    }
    return false;
}

bool presence_held() {
    return held_fd >= 0;
}

void remove_node_files(std::span<const char* const> stems) {
    const std::string presence = node_file("ZUL_IGMS", node);
    const bool ours = presence_held();
    const int taken = ours || !file_exists(presence.c_str()) ? -1 : take_over(presence);
    if (ours) {
        std::remove(presence.c_str());
    }
    for (const char* stem : stems) {
        if (std::strcmp(stem, "ZUL_IGMS") == 0) {
            continue;
        }
        const std::string path = node_file(stem, node);
        if (file_exists(path.c_str())) {
            std::remove(path.c_str());
        }
    }
    if (!ours && file_exists(presence.c_str())) {
        std::remove(presence.c_str());
    }
    if (taken >= 0) {
        close(taken);
    }
    let_go_of_presence();
}

NodeState presence_state(int n) {
    const std::string path = node_file("ZUL_IGMS", n);
    struct stat info = {};
    if (stat(path.c_str(), &info) != 0) {
        return NodeState::absent;
    }
    if (n == this_node_number()) {
        return NodeState::live;
    }
    const Clock::time_point now = clock_now();
    const auto found = verdicts.find(n);
    if (found != verdicts.end() && same_file(found->second.file, identity_of(info)) &&
        now - found->second.taken < kVerdictLife) {
        return found->second.state;
    }
    Identity file = identity_of(info);
    const NodeState state = judge(path, &file);
    if (state == NodeState::absent) {
        verdicts.erase(n);
        return state;
    }
    verdicts[n] = Verdict{file, now, state};
    if (state == NodeState::stale) {
        clear_stale_node(n, file);
    }
    return state;
}

bool node_present(int n) {
    return presence_state(n) == NodeState::live;
}

bool node_in_arena(int n) {
    return file_exists(node_file("INCHAT", n).c_str()) && presence_state(n) != NodeState::stale;
}

void presence_set_clock(std::chrono::steady_clock::time_point (*now)()) {
    clock_now = now != nullptr ? now : Clock::now;
    verdicts.clear();
}

int presence_descriptor() {
    return held_fd;
}

} // namespace kelvora
