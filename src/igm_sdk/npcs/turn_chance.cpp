// The board's count of callers in the arena for the chance of a Kelvoran turn.
// Every node weighs its chance by that count every eleventh pass; looking at
// every node's marker each time cost each idle node of a 1,000-node board more
// than a quarter of all it did. One node counts for everybody instead, at most
// every few seconds, and the others read one small file.
#include "igm_sdk/npcs/turn_chance.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "igm_sdk/common/globals.h"
#include "igm_sdk/store/file_names.h"
#include "platform/regular_file.h"
#include "platform/share_open.h"

namespace kelvora {

namespace {

constexpr const char* kCountFile = "ARENA.CNT";
constexpr const char* kCountTempStem = "ARENACNT";
// "1000\n" and a little room: anything longer is not a count of ours.
constexpr size_t kLongestCount = 15;

int clamp_to_board(long count) {
    const long most = nodes < 1 ? 1 : nodes;
    return static_cast<int>(count < 1 ? 1 : count > most ? most : count);
}

// A decimal count and an optional line end, nothing else.
bool parse_count(const char* text, size_t length, long* count) {
    size_t at = 0;
    long value = 0;
    while (at < length && text[at] >= '0' && text[at] <= '9' && at < 5) {
        value = value * 10 + (text[at] - '0');
        ++at;
    }
    if (at == 0 || (at < length && !(text[at] == '\n' && at + 1 == length))) {
        return false;
    }
    *count = value;
    return true;
}

// The shared count when it was made within the last few seconds. A file dated
// ahead of this clock by as much is as good as old: another machine's clock
// disagrees, and counting here keeps the chance right.
bool read_fresh_count(long* count) {
    const std::string path = data_file(kCountFile);
    const int fd = open_regular_file(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) {
        return false;
    }
    struct stat info = {};
    char text[kLongestCount + 1];
    ssize_t got = -1;
    if (fstat(fd, &info) == 0 && info.st_size > 0 &&
        info.st_size <= static_cast<off_t>(kLongestCount)) {
        got = read(fd, text, kLongestCount + 1);
    }
    close(fd);
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    const double age = static_cast<double>(now.tv_sec - info.st_mtim.tv_sec) +
                       static_cast<double>(now.tv_nsec - info.st_mtim.tv_nsec) / 1e9;
    return got > 0 && age <= kArenaCountSeconds && age >= -kArenaCountSeconds &&
           parse_count(text, static_cast<size_t>(got), count);
}

long count_markers() {
    long count = 0;
    for (int i = 1; i <= nodes; ++i) {
        if (file_exists(node_file("INCHAT", i).c_str())) {
            ++count;
        }
    }
    return count;
}

// Puts count in place for the others: written whole into this node's own file,
// which then takes the shared file's name. Nothing is kept when any step fails;
// the next node to count tries again.
void publish_count(long count) {
    const std::string temp = node_file(kCountTempStem, node);
    unlink(temp.c_str()); // left by a session of this node that was killed meanwhile
    // Created anew: whatever another user may have put at the name is never opened.
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return;
    }
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%ld\n", count);
    const bool written = write(fd, text, static_cast<size_t>(length)) == length;
    const bool closed = close(fd) == 0;
    if (!written || !closed || rename(temp.c_str(), data_file(kCountFile).c_str()) != 0) {
        unlink(temp.c_str());
    }
}

} // namespace

int arena_callers_counted() {
    long count = 0;
    if (!read_fresh_count(&count)) {
        count = count_markers();
        publish_count(count);
    }
    return clamp_to_board(count);
}

} // namespace kelvora
