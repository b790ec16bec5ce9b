// The kinds of file system whose locks may stay on one machine, in one table: a
// kind that always keeps them local, or the options that make it do so, and the
// option that says how long its attributes are cached. Every other kind (local
// disks, tmpfs, NFS with its lock manager) shows a lock to whoever can see the
// file.
#include "platform/mount_locks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

struct MountRule {
    unsigned long magic;
    bool always_local;
    // Options (any of them) that keep locks on this machine.
    std::vector<std::string_view> local_options;
    // "name=" of the option giving the attribute cache in seconds, or empty.
    std::string_view cache_option;
};

// statfs f_type values, as the kernel's magic.h gives them.
const MountRule kRules[] = {
    // NFS: nolock (NFSv3) and local_lock=posix|all keep fcntl locks local;
    // local_lock=flock leaves them with the server.
    {0x6969, false, {"nolock", "local_lock=posix", "local_lock=all"}, "acregmax="},
    // FUSE: the kernel locks on this machine unless the file system forwards
    // locks, which nothing the mount shows tells.
    {0x65735546, true, {}, ""},
    // SMB (cifs and smb3): nobrl keeps byte-range locks local.
    {0xFF534D42, false, {"nobrl"}, "actimeo="},
    {0xFE534D42, false, {"nobrl"}, "actimeo="},
    // Cluster file systems: localflocks keeps locks on each node.
    {0x01161970, false, {"localflocks"}, ""}, // GFS2
    {0x7461636F, false, {"localflocks"}, ""}, // OCFS2
    // AFS enforces byte-range locks only on the client that took them.
    {0x5346414F, true, {}, ""}, // OpenAFS
    {0x6B414653, true, {}, ""}, // kAFS
};

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

const MountRule* rule_for(unsigned long magic) {
    for (const MountRule& rule : kRules) {
        if (rule.magic == magic) {
            return &rule;
        }
    }
    return nullptr;
}

} // namespace

MountLocks mount_locks_from(unsigned long fs_magic, const std::optional<std::string>& options) {
    MountLocks locks;
    const MountRule* rule = rule_for(fs_magic);
    if (rule == nullptr) {
        return locks;
    }
    if (rule->always_local || (!options && !rule->local_options.empty())) {
        locks.every_machine = false;
    }
    if (!options) {
        return locks;
    }
    for (const std::string_view option : split(*options, ',')) {
        for (const std::string_view local : rule->local_options) {
            if (option == local) {
                locks.every_machine = false;
            }
        }
        if (!rule->cache_option.empty() &&
            option.substr(0, rule->cache_option.size()) == rule->cache_option) {
            const std::string value(option.substr(rule->cache_option.size()));
            char* end = nullptr;
            const long seconds = std::strtol(value.c_str(), &end, 10);
            if (end != value.c_str() && *end == '\0' && seconds >= 0 && seconds <= 24 * 3600) {
                locks.attribute_cache = static_cast<int>(seconds);
            }
        }
    }
    return locks;
}

std::optional<std::string> mount_options_of(const std::string& mountinfo, unsigned major,
                                            unsigned minor) {
    // id parent major:minor root mount-point options [optional...] - type source
    // super-options
    const std::string device = std::to_string(major) + ":" + std::to_string(minor);
    for (const std::string_view line : split(mountinfo, '\n')) {
        const std::vector<std::string_view> fields = split(line, ' ');
        if (fields.size() < 10 || fields[2] != device) {
            continue;
        }
        for (size_t i = 6; i + 3 < fields.size(); ++i) {
            if (fields[i] == "-") {
                return std::string(fields[5]) + "," + std::string(fields[i + 3]);
            }
        }
    }
    return std::nullopt;
}

MountLocks mount_locks(const char* dir) {
    struct statfs kind = {};
    struct stat info = {};
    if (statfs(dir, &kind) != 0 || stat(dir, &info) != 0) {
        // Nothing known: the lock is taken at its word, as on a local disk.
        return MountLocks{};
    }
    // Read with plain reads: the streams' machinery alone would make every session
    // that judges a presence some 600 KiB bigger.
    std::optional<std::string> options;
    const int fd = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        std::string text;
        char buffer[4096];
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<size_t>(got));
        }
        close(fd);
        options = mount_options_of(text, major(info.st_dev), minor(info.st_dev));
    }
    return mount_locks_from(static_cast<unsigned long>(kind.f_type), options);
}
