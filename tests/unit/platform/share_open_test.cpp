// Share modes between open files: which holds keep which openers out, that a
// lock lives with its open file, and that a queue taken by renaming never
// swallows an append.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/share_open.h"
#include "temp_dir.h"

namespace {

// Exercises locks by opening the same file several times, within one process or across forked
// ones. open_held returns a descriptor whose lock lasts until the caller closes it, while try_open
// and append_bytes let go before they return, so a test holds with the first and probes with the
// others. The renaming tests use a hook that runs inside the next open to force a race at a known
// point, and one test lets real processes race. The last tests cover probe_lock and share_create.
int open_held(const std::string& path, ShareMode mode) {
    ShareOpenStatus status = ShareOpenStatus::failed;
    const int fd = share_open(path.c_str(), O_RDWR | O_CREAT, mode, &status);
    EXPECT_EQ(status, ShareOpenStatus::ok);
    return fd;
}

// Reports only the outcome. A descriptor that was granted is closed at once, so the attempt leaves
// no lock behind for the next check.
ShareOpenStatus try_open(const std::string& path, int flags, ShareMode mode) {
    ShareOpenStatus status = ShareOpenStatus::failed;
    const int fd = share_open(path.c_str(), flags, mode, &status);
    if (fd >= 0) {
        close(fd);
    }
    return status;
}

size_t file_size(const std::string& path) {
    return std::filesystem::file_size(path);
}

// Appends under an exclusive lock, as a sender does. It returns void because the ASSERT macros
// leave the function with a plain return, so a failure here does not stop the calling test by
// itself.
void append_bytes(const std::string& path, const std::string& bytes) {
    ShareOpenStatus status = ShareOpenStatus::failed;
    const int fd =
        share_open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, ShareMode::deny_all, &status);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
}

// One row: a file is held in one mode, then asked for in another with the given access flags.
struct ShareCase {
    ShareMode held;
    ShareMode asked;
    int asked_flags;
    ShareOpenStatus expected;
};

TEST(ShareOpen, HoldsKeepOutTheOpenersTheyDeny) {
    const ShareCase cases[] = {
        // Readers share; a reader keeps writers out; a writer keeps everyone out.
        {ShareMode::deny_write, ShareMode::deny_write, O_RDONLY, ShareOpenStatus::ok},
        {ShareMode::deny_write, ShareMode::deny_all, O_RDWR, ShareOpenStatus::denied},
        {ShareMode::deny_all, ShareMode::deny_write, O_RDONLY, ShareOpenStatus::denied},
        {ShareMode::deny_all, ShareMode::deny_all, O_RDWR, ShareOpenStatus::denied},
        // An opener whose access does not fit its lock still gets the lock.
        {ShareMode::deny_write, ShareMode::deny_all, O_RDONLY, ShareOpenStatus::denied},
        {ShareMode::deny_write, ShareMode::deny_write, O_WRONLY, ShareOpenStatus::ok},
    };
    TempDir dir;
    const std::string path = dir / "SHARED.DAT";
    for (const ShareCase& c : cases) {
        // Both opens happen in this process, so the refusals rely on locks that belong to the open
        // file and not to the process.
        const int held = open_held(path, c.held);
        EXPECT_EQ(try_open(path, c.asked_flags, c.asked), c.expected)
            << "held " << static_cast<int>(c.held) << " asked " << static_cast<int>(c.asked)
            << " flags " << c.asked_flags;
        close(held);
        // The same request must succeed once the holder is gone, which shows that the hold alone
        // caused any refusal.
        EXPECT_EQ(try_open(path, c.asked_flags, c.asked), ShareOpenStatus::ok);
    }
}

TEST(ShareOpen, LockStaysWhenAnotherDescriptorOfTheFileCloses) {
    TempDir dir;
    const std::string path = dir / "HELD.DAT";
    const int held = open_held(path, ShareMode::deny_all);
    // Process-owned locks would all go with this close.
    const int other = open(path.c_str(), O_RDONLY);
    ASSERT_GE(other, 0);
    close(other);
    // Still denied, although this process has just closed another descriptor of the same file.
    EXPECT_EQ(try_open(path, O_RDWR, ShareMode::deny_all), ShareOpenStatus::denied);
    close(held);
}

TEST(ShareOpen, MissingFileWithoutCreateFailsRatherThanDenied) {
    TempDir dir;
    // Without O_CREAT a missing file is an error, not a conflict; a caller that retries on denied
    // would otherwise loop for ever.
    EXPECT_EQ(try_open(dir / "NONE.DAT", O_RDONLY, ShareMode::deny_write), ShareOpenStatus::failed);
    EXPECT_FALSE(file_exists((dir / "NONE.DAT").c_str()));
}

TEST(ShareOpen, TruncationWaitsForTheLock) {
    TempDir dir;
    const std::string path = dir / "INFO.1";
    append_bytes(path, "kept while another node reads");
    const int reader = open_held(path, ShareMode::deny_write);
    // If O_TRUNC took effect at the open, the file would be emptied before the lock was refused.
    // All 29 bytes must survive the denied attempt.
    EXPECT_EQ(try_open(path, O_WRONLY | O_TRUNC, ShareMode::deny_all), ShareOpenStatus::denied);
    EXPECT_EQ(file_size(path), 29u);
    close(reader);
    EXPECT_EQ(try_open(path, O_WRONLY | O_TRUNC, ShareMode::deny_all), ShareOpenStatus::ok);
    EXPECT_EQ(file_size(path), 0u);
}

TEST(TakeByRename, TakesOnlyAQueueNoSenderHolds) {
    TempDir dir;
    const std::string queue = dir / "ACTION.2";
    const std::string taken = dir / "ACTTEMP.2";
    // With no queue there is nothing to rename, and the answer is absent rather than an error.
    EXPECT_EQ(take_by_rename(queue.c_str(), taken.c_str()), TakeStatus::absent);

    append_bytes(queue, "one record");
    const int sender = open_held(queue, ShareMode::deny_all);
    // A sender may still be writing, so the queue stays under its own name until the lock is
    // released.
    EXPECT_EQ(take_by_rename(queue.c_str(), taken.c_str()), TakeStatus::busy);
    EXPECT_TRUE(file_exists(queue.c_str()));
    EXPECT_FALSE(file_exists(taken.c_str()));
    close(sender);

    EXPECT_EQ(take_by_rename(queue.c_str(), taken.c_str()), TakeStatus::taken);
    EXPECT_FALSE(file_exists(queue.c_str()));
    EXPECT_EQ(file_size(taken), 10u);
}

// The queue is taken between a sender's open and its lock.
std::string hook_queue;
// Both names live at file scope because the hook is called without arguments; a test sets them
// before it arms the hook.
std::string hook_taken;
void take_queue_now() {
    EXPECT_EQ(take_by_rename(hook_queue.c_str(), hook_taken.c_str()), TakeStatus::taken);
}

TEST(TakeByRename, SenderWhoseQueueWasTakenAfterItsOpenAppendsToAFreshQueue) {
    TempDir dir;
    hook_queue = dir / "ACTION.3";
    hook_taken = dir / "ACTTEMP.3";
    append_bytes(hook_queue, "first");

    // Armed after the first append, so the hook fires inside the second one. It moves the file
    // with the 5 bytes of "first" away, and the 6 bytes of "second" must land in a new file under
    // the queue's name, not in the one already taken.
    share_open_after_next_open(take_queue_now);
    append_bytes(hook_queue, "second");

    EXPECT_EQ(file_size(hook_taken), 5u);
    ASSERT_TRUE(file_exists(hook_queue.c_str()));
    EXPECT_EQ(file_size(hook_queue), 6u);
}

TEST(TakeByRename, SenderWhoseQueueWasRemovedAfterItsOpenCreatesItAgain) {
    TempDir dir;
    hook_queue = dir / "CHAT.4";
    append_bytes(hook_queue, "old");
    // The sender then holds a file that no longer has a name. Its 8 bytes would vanish with the
    // descriptor unless the open notices and creates the queue again.
    share_open_after_next_open([] { std::remove(hook_queue.c_str()); });
    append_bytes(hook_queue, "new line");
    ASSERT_TRUE(file_exists(hook_queue.c_str()));
    EXPECT_EQ(file_size(hook_queue), 8u);
}

// Two sender processes append fixed-size records while this process keeps taking
// the queue: every record sent is found whole in exactly one taken file.
TEST(TakeByRename, NoAppendIsLostToConcurrentTaking) {
    constexpr int kSenders = 2;
    constexpr int kRecordsEach = 300;
    constexpr size_t kRecordSize = 16;
    TempDir dir;
    const std::string queue = dir / "ACTION.5";
    const std::string taken = dir / "ACTTEMP.5";

    pid_t children[kSenders];
    for (int s = 0; s < kSenders; ++s) {
        children[s] = fork();
        ASSERT_GE(children[s], 0);
        if (children[s] == 0) {
            // Each sender fills its records with one letter, 'a' or 'b', so a mixed record shows
            // that two appends ran into each other.
            const std::string record(kRecordSize, static_cast<char>('a' + s));
            for (int i = 0; i < kRecordsEach; ++i) {
                ShareOpenStatus status = ShareOpenStatus::failed;
                int fd = -1;
                while ((fd = share_open(queue.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                        ShareMode::deny_all, &status)) < 0) {
                    // Denied only means that someone else holds the queue right now, so the sender
                    // tries again. Any other status ends the child with code 2, and a short write
                    // with code 3, which the parent sees as a failed exit.
                    if (status != ShareOpenStatus::denied) {
                        _exit(2);
                    }
                }
                if (write(fd, record.data(), record.size()) != kRecordSize) {
                    _exit(3);
                }
                close(fd);
            }
            // _exit skips the destructors and exit handlers inherited from the parent; otherwise
            // the child would remove the shared temporary directory and go on running tests.
            _exit(0);
        }
    }

    size_t counted[kSenders] = {};
    // Takes the queue if it can and counts the records by their letter. Absent and busy both mean
    // trying again later.
    auto drain = [&] {
        if (take_by_rename(queue.c_str(), taken.c_str()) != TakeStatus::taken) {
            return;
        }
        FILE* file = std::fopen(taken.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        char record[kRecordSize];
        size_t got = 0;
        // Reads whole 16-byte records. The loop ends with got at 0 when the file is a multiple of
        // 16 long; anything from 1 to 15 is a record cut in two.
        while ((got = std::fread(record, 1, kRecordSize, file)) == kRecordSize) {
            ASSERT_TRUE(record[0] == 'a' || record[0] == 'b');
            ASSERT_EQ(std::string(record, kRecordSize), std::string(kRecordSize, record[0]));
            ++counted[record[0] - 'a'];
        }
        EXPECT_EQ(got, 0u) << "a record was cut";
        std::fclose(file);
        std::remove(taken.c_str());
    };
    int running = kSenders;
    while (running > 0) {
        drain();
        int status = 0;
        // WNOHANG returns 0 while the children are still at work, so the parent goes on taking
        // between checks.
        const pid_t done = waitpid(-1, &status, WNOHANG);
        if (done > 0) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            --running;
        }
    }
    // A sender may have appended after the last take and before its exit was noticed. With both
    // senders gone nothing can hold the queue any more, so this pass collects the rest.
    drain();
    EXPECT_EQ(counted[0], static_cast<size_t>(kRecordsEach));
    EXPECT_EQ(counted[1], static_cast<size_t>(kRecordsEach));
}

// What the lock-holder probe says of a file, from a descriptor of its own: any
// lock of another open file counts, the probing descriptor's own does not.
TEST(ProbeLock, SeesTheLocksOfOtherOpenFilesOnly) {
    struct Case {
        const char* holder;
        int held_by_other; // -1 none, else the ShareMode held through another descriptor
        bool own_lock;     // the probing descriptor holds a read lock itself
        LockProbe expected;
    };
    const Case cases[] = {
        {"nobody", -1, false, LockProbe::free},
        {"a reader", static_cast<int>(ShareMode::deny_write), false, LockProbe::held},
        {"a writer", static_cast<int>(ShareMode::deny_all), false, LockProbe::held},
        {"the prober itself", -1, true, LockProbe::free},
    };
    TempDir dir;
    const std::string path = dir / "ZUL_IGMS.2";
    append_bytes(path, "presence");
    for (const Case& c : cases) {
        // Opened before the prober, so the lock is already in place when the probe runs.
        const int other =
            c.held_by_other < 0 ? -1 : open_held(path, static_cast<ShareMode>(c.held_by_other));
        ShareOpenStatus status = ShareOpenStatus::failed;
        // Read-only, as another node looks at a presence it may not write.
        const int prober = c.own_lock
                               ? share_open(path.c_str(), O_RDONLY, ShareMode::deny_write, &status)
                               : open(path.c_str(), O_RDONLY);
        ASSERT_GE(prober, 0) << c.holder;
        EXPECT_EQ(probe_lock(prober), c.expected) << c.holder;
        close(prober);
        if (other >= 0) {
            close(other);
        }
    }
}

// A session in another process holds its presence; once the process is killed the
// kernel lets go of the lock and the probe finds the file free.
TEST(ProbeLock, LockOfAKilledProcessIsGone) {
    TempDir dir;
    const std::string path = dir / "ZUL_IGMS.3";
    append_bytes(path, "presence");
    // The child sends one byte when its lock attempt is over, so the parent does not probe too
    // early.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t session = fork();
    ASSERT_GE(session, 0);
    if (session == 0) {
        close(ready[0]);
        ShareOpenStatus status = ShareOpenStatus::failed;
        const int fd = share_open(path.c_str(), O_RDONLY, ShareMode::deny_write, &status);
        const char held = fd >= 0 ? 'y' : 'n';
        (void)!write(ready[1], &held, 1);
        // Keeps the descriptor, and with it the lock, until the parent kills the process.
        for (;;) {
            pause();
        }
    }
    // With this copy of the write end closed, a child that dies before reporting makes the read
    // return 0 instead of blocking.
    close(ready[1]);
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    ASSERT_EQ(held, 'y');

    const int prober = open(path.c_str(), O_RDONLY);
    ASSERT_GE(prober, 0);
    EXPECT_EQ(probe_lock(prober), LockProbe::held);
    kill(session, SIGKILL);
    // Waiting until the child is reaped makes sure its descriptors are closed; a probe straight
    // after kill could still see the lock.
    ASSERT_EQ(waitpid(session, nullptr, 0), session);
    EXPECT_EQ(probe_lock(prober), LockProbe::free);
    close(prober);
}

// Removed by another node between its creation and its lock.
std::string hook_created;
// Runs as the hook inside share_create, so the new file loses its name before it is locked.
void remove_created() {
    std::remove(hook_created.c_str());
}

TEST(ShareCreate, MakesTheFileAnewAndHoldsIt) {
    TempDir dir;
    const std::string path = dir / "ZUL_IGMS.4";
    ShareOpenStatus status = ShareOpenStatus::failed;
    // Creation and lock come from one call: the descriptor must refer to the file at path and
    // already hold the shared lock.
    const int fd = share_create(path.c_str(), ShareMode::deny_write, &status);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(status, ShareOpenStatus::ok);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "a child program would keep the lock";
    EXPECT_TRUE(path_names_file(path.c_str(), fd));
    // Readers still share it; a writer is kept out.
    EXPECT_EQ(try_open(path, O_RDONLY, ShareMode::deny_write), ShareOpenStatus::ok);
    EXPECT_EQ(try_open(path, O_RDWR, ShareMode::deny_all), ShareOpenStatus::denied);

    // A file already there is not taken over.
    EXPECT_EQ(share_create(path.c_str(), ShareMode::deny_write, &status), -1);
    EXPECT_EQ(status, ShareOpenStatus::failed);
    EXPECT_EQ(errno, EEXIST);
    close(fd);

    // The name has to be free again, or the next share_create would stop at EEXIST and never reach
    // the hook.
    std::remove(path.c_str());
    hook_created = path;
    share_open_after_next_open(remove_created);
    EXPECT_EQ(share_create(path.c_str(), ShareMode::deny_write, &status), -1);
    EXPECT_EQ(status, ShareOpenStatus::denied) << "the caller makes it once more";
    EXPECT_FALSE(file_exists(path.c_str()));
}

} // namespace
