// A FIFO, a link to /dev/zero or a directory where a file belongs: the openers
// refuse it at once, whatever they were asked, and leave it as it was; a regular
// file opens as before, in blocking mode.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "not_a_file.h"
#include "platform/regular_file.h"
#include "platform/share_open.h"
#include "temp_dir.h"

namespace {

// Each refusal test puts a thing that is no regular file at a path, calls an opener or
// take_by_rename, and then checks both the answer and that the thing is unchanged. make_not_a_file
// clears the path first, which lets the loops reuse one name. HangGuard comes before any call that
// could block on a FIFO.
struct OpenCase {
    const char* name;
    int flags;
    ShareMode mode;
};

// The flags differ in the harm a careless open would do: reading a FIFO waits for a writer,
// O_CREAT makes a dangling link's target, and O_TRUNC empties a linked file.
constexpr OpenCase kOpens[] = {
    {"shared read", O_RDONLY, ShareMode::deny_write},
    {"exclusive update", O_RDWR | O_CREAT, ShareMode::deny_all},
    {"exclusive append", O_WRONLY | O_CREAT | O_APPEND, ShareMode::deny_all},
    {"replace", O_WRONLY | O_CREAT | O_TRUNC, ShareMode::deny_all},
};

TEST(NotAFile, ShareOpenRefusesItWhateverItIsAskedFor) {
    HangGuard guard;
    TempDir dir;
    const std::string path = dir / "PLAYER.DAT";
    for (const NotAFileCase& thing : kNotAFiles) {
        for (const OpenCase& open_case : kOpens) {
            // Made anew for every pair of thing and flags, so damage from one open cannot show up
            // as a failure of the next.
            ASSERT_TRUE(make_not_a_file(path, thing.kind)) << thing.name;
            // Starts as ok so that a refusal which forgets to set the status fails the check
            // below.
            ShareOpenStatus status = ShareOpenStatus::ok;
            const int fd = share_open(path.c_str(), open_case.flags, open_case.mode, &status);
            EXPECT_EQ(fd, -1) << thing.name << ", " << open_case.name;
            EXPECT_EQ(status, ShareOpenStatus::not_a_file) << thing.name << ", " << open_case.name;
            EXPECT_TRUE(still_not_a_file(path, thing.kind)) << thing.name << ", " << open_case.name;
            if (fd >= 0) {
                close(fd);
            }
        }
    }
}

TEST(NotAFile, OpenRegularFileSaysWhatItFound) {
    HangGuard guard;
    TempDir dir;
    const std::string path = dir / "KELVORA.CFG";
    const struct {
        NotAFile kind;
        int error;
    } cases[] = {
        {NotAFile::fifo, EINVAL},         {NotAFile::zero_device, ELOOP},
        {NotAFile::directory, EISDIR},    {NotAFile::link_to_file, ELOOP},
        {NotAFile::dangling_link, ELOOP},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(make_not_a_file(path, c.kind));
        errno = 0;
        EXPECT_EQ(open_regular_file(path.c_str(), O_RDONLY), -1);
        // Checked before the calls below, which may change errno.
        EXPECT_EQ(errno, c.error) << static_cast<int>(c.kind);
        EXPECT_EQ(refusal_of(path), refusal_for(c.kind, Links::refused));
        // Append mode would create a dangling link's target or add to the private file, which the
        // next check would notice.
        EXPECT_EQ(fopen_regular_file(path.c_str(), "a"), nullptr);
        EXPECT_TRUE(still_not_a_file(path, c.kind));
    }
}

TEST(NotAFile, RegularFileOpensInBlockingModeAndKnowsItsSize) {
    TempDir dir;
    const std::string path = dir / "KELV001.LOG";
    FILE* created = fopen_regular_file(path.c_str(), "a");
    ASSERT_NE(created, nullptr) << "a missing file is created for appending";
    std::fputs("twelve bytes", created);
    std::fclose(created);

    const int fd = open_regular_file(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // F_GETFL reads the open file's status flags; close-on-exec belongs to the descriptor and
    // needs F_GETFD.
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "a child program must not inherit it";
    EXPECT_EQ(open_file_size(fd), 12);
    close(fd);

    errno = 0;
    EXPECT_EQ(open_regular_file((dir / "MISSING").c_str(), O_RDONLY), -1);
    EXPECT_EQ(errno, ENOENT);
}

TEST(NotAFile, QueueThatIsNoFileIsMovedAsideUnopened) {
    HangGuard guard;
    TempDir dir;
    const std::string queue = dir / "ACTION.1";
    const std::string taken = dir / "ACTTEMP.1";
    for (const NotAFileCase& thing : kNotAFiles) {
        ASSERT_TRUE(make_not_a_file(queue, thing.kind)) << thing.name;
        // A rename acts on the directory entry, neither waiting on a FIFO nor following a link.
        EXPECT_EQ(take_by_rename(queue.c_str(), taken.c_str()), TakeStatus::taken) << thing.name;
        EXPECT_FALSE(file_exists(queue.c_str())) << thing.name;
        // A moved link still names its old target, outside/ACTION.1, so the target can be checked
        // through the new name.
        EXPECT_TRUE(still_not_a_file(taken, thing.kind)) << thing.name;
        // Removes the link itself, not its target. A directory left here would make the next
        // round's rename of a link fail.
        std::remove(taken.c_str());
    }
}

} // namespace
