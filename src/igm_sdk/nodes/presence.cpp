// This node's presence file, held under a shared lock from its creation to the
// end of the session and kept fresh in time, and the liveness of the other
// nodes' presence files: one that names this program but that no session holds
// was left by a session that died (killed, crashed, power cut), and its node's
// files are cleared. On a mount whose locks other machines do not see, an unheld
// presence is trusted to be dead only once its time has stood still long enough.
#include "igm_sdk/nodes/presence.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unordered_map>

#include "door/od.h"
#include "door/sequence_bytes.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/common/types.h"
#include "igm_sdk/store/file_names.h"
#include "igm_sdk/store/record_codec.h"
#include "platform/clock_ticks.h"
#include "platform/regular_file.h"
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

// Names the presence this session holds ("<device>:<inode>") for its child
// programs: a sibling module that writes no presence of its own may start this
// program on the same node, and the presence found then is its ancestor's.
constexpr const char* kPresenceVariable = "KELVORA_PRESENCE";

// A stale node's files, cleared before its presence file.
constexpr const char* kStaleStems[] = {"INCHAT", "CHAT", "CHATTEMP", "ACTION", "ACTTEMP"};

// Which file a verdict was taken on: a presence made anew (or refreshed) is
// judged anew.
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

// Where locks stay local: the presence's time as last seen, and since when it
// has stood there.
struct Watch {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime = {};
    Clock::time_point since;
};

// What one look at a presence file found.
enum class Look {
    absent,   // gone meanwhile
    not_ours, // a sibling's, not yet written, unreadable: not ours to judge
    held,     // this program's, held by a live session
    unheld,   // this program's, and no lock seen on it (or none can be probed)
};

struct Seen {
    Look look = Look::absent;
    LockProbe probe = LockProbe::unknown;
    Identity file;
    timespec mtime = {};
};

int held_fd = -1;
Clock::time_point last_refresh;
timespec last_time_set = {};

std::unordered_map<int, Verdict> verdicts;
std::unordered_map<int, Watch> watches;
Clock::time_point (*clock_now)() = Clock::now;
LockProbe (*lock_probe)(int fd) = probe_lock;
std::optional<MountLocks> forced_mount_locks;

Identity identity_of(const struct stat& info) {
    return Identity{info.st_dev, info.st_ino, info.st_ctim};
}

bool same_file(const Identity& a, const Identity& b) {
    return a.dev == b.dev && a.ino == b.ino && a.ctime.tv_sec == b.ctime.tv_sec &&
           a.ctime.tv_nsec == b.ctime.tv_nsec;
}

bool same_time(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool later(const timespec& a, const timespec& b) {
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec > b.tv_nsec);
}

std::string device_and_inode(const struct stat& info) {
    return std::to_string(static_cast<unsigned long long>(info.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(info.st_ino));
}

int this_node_number() {
    return std::atoi(node);
}

// What the mount of doorpath tells of its locks, asked again only when doorpath
// changes.
const MountLocks& door_mount_locks() {
    static std::string asked_for;
    static MountLocks locks;
    if (forced_mount_locks) {
        return *forced_mount_locks;
    }
    if (asked_for != doorpath) {
        asked_for = doorpath;
        locks = mount_locks(asked_for.empty() ? "." : asked_for.c_str());
    }
    return locks;
}

Clock::duration clearing_delay() {
    return std::chrono::seconds(door_mount_locks().attribute_cache) + kClearingMargin;
}

// Removes path when it still names the file open on fd.
void remove_if_named(const std::string& path, int fd) {
    if (path_names_file(path.c_str(), fd)) {
        std::remove(path.c_str());
    }
}

// One look at the presence file at path, read before its lock is probed because
// a session takes its lock before it writes its record. record receives the
// record when it could be read whole.
Seen look_at(const std::string& path, const char* program, PresenceRecord* record = nullptr) {
    Seen seen;
    const int fd = open_regular_file(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Gone meanwhile; anything else leaves the file as it is, unjudged.
        seen.look = errno == ENOENT ? Look::absent : Look::not_ours;
        return seen;
    }
    struct stat info = {};
    uint8_t bytes[kPresenceRecordSize];
    seen.look = Look::not_ours;
    if (fstat(fd, &info) == 0 &&
        pread(fd, bytes, sizeof bytes, 0) == static_cast<ssize_t>(sizeof bytes)) {
        seen.file = identity_of(info);
        seen.mtime = info.st_mtim;
        PresenceRecord presence = {};
        decode_presence_record(bytes, presence);
        // A sibling module writes its own presence, without our lock.
        if (std::strncmp(presence.module_name, program, sizeof presence.module_name) == 0) {
            seen.probe = lock_probe(fd);
            seen.look = seen.probe == LockProbe::held ? Look::held : Look::unheld;
        }
        if (record != nullptr) {
            *record = presence;
        }
    }
    close(fd);
    return seen;
}

// The verdict on a presence of this program that shows no lock. Where locks
// reach every machine, none means nobody holds it. Elsewhere its session may be
// live on another machine: it is dead only once its time has not moved for the
// clearing delay while this process watched.
NodeState unheld_verdict(int n, const Seen& seen, Clock::time_point now) {
    if (seen.probe == LockProbe::free && door_mount_locks().every_machine) {
        watches.erase(n);
        return NodeState::stale;
    }
    const auto found = watches.find(n);
    if (found == watches.end() || found->second.dev != seen.file.dev ||
        found->second.ino != seen.file.ino || !same_time(found->second.mtime, seen.mtime)) {
        watches[n] = Watch{seen.file.dev, seen.file.ino, seen.mtime, now};
        return NodeState::live;
    }
    return now - found->second.since >= clearing_delay() ? NodeState::stale : NodeState::live;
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
        watches.erase(n);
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
        unsetenv(kPresenceVariable);
    }
}

// Starts holding fd, the presence just published.
void hold_presence(int fd) {
    let_go_of_presence();
    held_fd = fd;
    struct stat info = {};
    if (fstat(fd, &info) == 0) {
        last_time_set = info.st_mtim;
        setenv(kPresenceVariable, device_and_inode(info).c_str(), 1);
    }
    last_refresh = clock_now();
    od_control.kernel_function = keep_presence_alive;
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

// The log before the toolkit starts: the configuration's own settings of it
// (DisableLogging, LogFileName, the data directory) were read at the start.
void log_before_start(const char* entry) {
    od_control.log_support = true;
    od_control.node = this_node_number();
    od_log_write(entry);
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
        hold_presence(fd);
        return true;
    }
    return false;
}

bool presence_held() {
    return held_fd >= 0;
}

void keep_presence_alive() {
    if (held_fd < 0) {
        return;
    }
    const Clock::time_point now = clock_now();
    if (now - last_refresh < kPresenceRefresh) {
        return;
    }
    last_refresh = now;
    timespec times[2] = {};
    clock_gettime(CLOCK_REALTIME, &times[1]);
    if (!later(times[1], last_time_set)) {
        // A clock set back, or refreshes closer than the file system's time
        // resolution: the time still moves on.
        times[1] = last_time_set;
        times[1].tv_sec += 1;
    }
    times[0] = times[1];
    if (futimens(held_fd, times) == 0) {
        last_time_set = times[1];
    }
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

std::optional<std::string> node_holder(const std::string& dir, int n, const char* program) {
    PresenceRecord record = {};
    const Seen seen = look_at(node_file_in(dir, "ZUL_IGMS", n), program, &record);
    if (seen.look != Look::held) {
        return std::nullopt;
    }
    struct stat held = {};
    if (held_fd >= 0 && fstat(held_fd, &held) == 0 && held.st_dev == seen.file.dev &&
        held.st_ino == seen.file.ino) {
        return std::nullopt; // this process's own
    }
    struct stat found = {};
    found.st_dev = seen.file.dev;
    found.st_ino = seen.file.ino;
    const char* ancestor = std::getenv(kPresenceVariable);
    if (ancestor != nullptr && device_and_inode(found) == ancestor) {
        return std::nullopt;
    }
    return std::string(record.plain_name);
}

std::string node_in_use_line(int n, const std::string& holder) {
    std::string shown;
    for (const char ch : holder) {
        const auto byte = static_cast<unsigned char>(ch);
        shown += byte < 0x20 || byte == 0x7F || opens_terminal_sequence(byte) ? '?' : ch;
    }
    return "Node " + std::to_string(n) + " is in use by " + shown + ".";
}

void refuse_if_node_in_use() {
    const int n = this_node_number();
    const std::optional<std::string> holder = node_holder(doorpath, n, od_control.program_name);
    if (!holder) {
        return;
    }
    const std::string line = node_in_use_line(n, *holder);
    std::printf("%s\n\r", line.c_str());
    std::fflush(stdout);
    log_before_start(line.c_str());
    std::exit(1);
}

NodeState presence_state(int n) {
    const std::string path = node_file("ZUL_IGMS", n);
    struct stat info = {};
    if (stat(path.c_str(), &info) != 0) {
        watches.erase(n);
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
    const Seen seen = look_at(path, od_control.program_name);
    if (seen.look == Look::absent) {
        verdicts.erase(n);
        watches.erase(n);
        return NodeState::absent;
    }
    // A file that could not be read whole is remembered as it was stat'ed.
    const Identity file = seen.look == Look::not_ours ? identity_of(info) : seen.file;
    NodeState state = NodeState::live;
    if (seen.look == Look::unheld) {
        state = unheld_verdict(n, seen, now);
    } else {
        watches.erase(n);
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
    watches.clear();
    last_refresh = clock_now();
}

void presence_set_mount_locks(const MountLocks* locks) {
    forced_mount_locks = locks != nullptr ? std::optional<MountLocks>(*locks) : std::nullopt;
    verdicts.clear();
    watches.clear();
}

void presence_set_lock_probe(LockProbe (*probe)(int fd)) {
    lock_probe = probe != nullptr ? probe : probe_lock;
}

int presence_descriptor() {
    return held_fd;
}

} // namespace kelvora
