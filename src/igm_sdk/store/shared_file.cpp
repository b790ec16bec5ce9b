// The two retrying openers over the platform's share-mode open: gopen (by sharing
// type, always creating a missing file) and myopen (by stream mode text). Another
// node holding the file is retried at once, with a 50 ms wait after every tenth
// failure, for 81 attempts in all.
#include "igm_sdk/store/shared_file.h"
#include "igm_sdk/store/error_report.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstring>

#include "door/od.h"
#include "platform/clock_ticks.h"
#include "platform/regular_file.h"

namespace kelvora {

namespace {

constexpr int kMaxRetries = 80;
constexpr int kFailuresPerWait = 10;
constexpr unsigned kRetryWaitMs = 50;
constexpr int kCollisionReportAbove = 40;

int injected_failures = 0;

// One attempt, which a test may have told to fail as a held file.
int attempt_open(const char* path, int flags, ShareMode share, Links links,
                 ShareOpenStatus* status) {
    if (injected_failures > 0) {
        --injected_failures;
        *status = ShareOpenStatus::denied;
        return -1;
    }
    return share_open(path, flags, share, status, links);
}

// Counts a failure and gives the other node time after every tenth. False when
// the retries are spent.
bool another_try(int* failures) {
    ++*failures;
    if (*failures > kMaxRetries) {
        return false;
    }
    if (*failures % kFailuresPerWait == 0) {
        sleep_milliseconds(kRetryWaitMs);
    }
    return true;
}

// What a stream mode text asks of open(2), and the mode the stream is made with
// (fdopen never truncates or creates; that is done by the open).
struct StreamMode {
    char letter;
    bool update;
    int flags;
    const char* stream;
};
constexpr StreamMode kStreamModes[] = {
    {'r', false, O_RDONLY, "rb"},
    {'r', true, O_RDWR, "r+b"},
    {'w', false, O_WRONLY | O_CREAT | O_TRUNC, "wb"},
    {'w', true, O_RDWR | O_CREAT | O_TRUNC, "w+b"},
    {'a', false, O_WRONLY | O_CREAT | O_APPEND, "ab"},
    {'a', true, O_RDWR | O_CREAT | O_APPEND, "a+b"},
};

const StreamMode* stream_mode_of(const char* mode) {
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(mode[0])));
    const bool update = mode[0] != '\0' && std::strchr(mode + 1, '+') != nullptr;
    for (const StreamMode& entry : kStreamModes) {
        if (entry.letter == letter && entry.update == update) {
            return &entry;
        }
    }
    return nullptr;
}

// An update of a missing file creates it: "r+b" becomes "w+b", "r+t" "w+t".
void rewrite_mode_for_missing_file(const char* path, char* mode) {
    if (strncasecmp(mode, "r+", 2) != 0 || file_exists(path)) {
        return;
    }
    if (strncasecmp(mode, "r+b", 3) == 0) {
        std::memcpy(mode, "w+b", 3);
    } else if (strncasecmp(mode, "r+t", 3) == 0) {
        std::memcpy(mode, "w+t", 3);
    }
}

} // namespace

FILE* gopen(const char* path, int flags, int type) {
    const bool shared_read = type == kSharedRead;
    // O_TRUNC is never asked for: every type opens the file as it stands.
    int open_flags = shared_read ? O_RDONLY : O_RDWR;
    if ((flags & kOpenExisting) == 0) {
        open_flags |= O_CREAT;
    }
    if ((flags & kOpenAppend) != 0) {
        open_flags |= O_APPEND;
    }
    const ShareMode share = shared_read ? ShareMode::deny_write : ShareMode::deny_all;
    const Links links =
        (flags & kOpenSysopLinks) != 0 ? Links::owned_by_user_or_root : Links::refused;

    int failures = 0;
    int fd = -1;
    for (;;) {
        ShareOpenStatus status = ShareOpenStatus::failed;
        fd = attempt_open(path, open_flags, share, links, &status);
        if (fd >= 0) {
            break;
        }
        if (status != ShareOpenStatus::denied) {
            return nullptr;
        }
        if (!another_try(&failures)) {
            report_error("\r\n`BRIGHT RED`GOPEN: ACCESS DENIED\n\r");
            return nullptr;
        }
    }
    if (failures > kCollisionReportAbove) {
        report_error("\r\n`BRIGHT RED`OPEN COLLISION - File: %s Count: %d\n\r", path, failures);
    }
    FILE* stream = fdopen(fd, shared_read ? "rb" : "r+b");
    if (stream == nullptr) {
        close(fd);
    }
    return stream;
}

FILE* myopen(const char* path, char* mode, ShareMode share, Links links) {
    rewrite_mode_for_missing_file(path, mode);
    const StreamMode* parsed = stream_mode_of(mode);

    int failures = 0;
    for (;;) {
        ShareOpenStatus status = ShareOpenStatus::failed;
        const int fd =
            parsed == nullptr ? -1 : attempt_open(path, parsed->flags, share, links, &status);
        if (fd >= 0) {
            // share_open truncated a "w" file only once the lock was held.
            FILE* stream = fdopen(fd, parsed->stream);
            if (stream != nullptr) {
                return stream;
            }
            close(fd);
        }
        // What is not a file never becomes one while the retries run; the
        // caller reports it.
        if (status == ShareOpenStatus::not_a_file) {
            return nullptr;
        }
        if (!another_try(&failures)) {
            report_error("\n\r`BRIGHT RED`FILE OPEN: ACCESS DENIED\n\r");
            return nullptr;
        }
    }
}

long stream_size(FILE* stream) {
    const long long size = open_file_size(fileno(stream));
    return size > LONG_MAX ? LONG_MAX : static_cast<long>(size);
}

void shared_file_fail_next_attempts(int count) {
    injected_failures = count;
}

} // namespace kelvora
