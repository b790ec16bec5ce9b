// Two machines on a mount whose locks stay on each one, as NFS with nolock or
// local_lock keeps them: the door directory mounted twice with bindfs (FUSE),
// which shows both mounts the same files but keeps each mount's locks to
// itself, node 1 run from one mount and node 2 from the other. Neither clears
// the other's files while both live; once node 2 is killed, node 1 lists it
// until its presence's time has stood still for the clearing delay, then clears
// its files. Skipped, saying why, where FUSE cannot be mounted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "arena_visit.h"
#include "igm_sdk/nodes/presence.h"
#include "menu_keys.h"
#include "pty_session.h"
#include "realm_fixture.h"

namespace kelvora::e2e {
namespace {

constexpr const char* kBindfs = "/usr/bin/bindfs";

// source mounted at target with bindfs for the life of the object.
class BindMount {
  public:
    BindMount(const std::string& source, const std::string& target) : target_(target) {
        std::error_code ignored;
        std::filesystem::create_directories(target, ignored);
        // bindfs stays behind as the file system's daemon: it must not hold a
        // pipe of ours open, so its output goes nowhere.
        const pid_t child = fork();
        if (child == 0) {
            const int null_fd = open("/dev/null", O_RDWR);
            dup2(null_fd, STDIN_FILENO);
            dup2(null_fd, STDOUT_FILENO);
            dup2(null_fd, STDERR_FILENO);
            execl(kBindfs, kBindfs, source.c_str(), target.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = -1;
        while (child > 0 && waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        mounted_ = child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        why_ = "bindfs " + source + " " + target + " ended with status " + std::to_string(status);
    }
    ~BindMount() {
        if (mounted_ && umount2(target_.c_str(), 0) != 0) {
            umount2(target_.c_str(), MNT_DETACH);
        }
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::string& dir() const { return target_; }

  private:
    std::string target_;
    bool mounted_ = false;
    std::string why_;
};

// A FUSE mount tells nothing of its attribute cache: it is taken as 60 s.
constexpr auto kClearingDelay = std::chrono::seconds(60) + kClearingMargin;

class LocalLocksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(realm.ready()) << realm.setup_log();
        if (access("/dev/fuse", R_OK | W_OK) != 0 || access(kBindfs, X_OK) != 0) {
            GTEST_SKIP() << "FUSE cannot be mounted here (no /dev/fuse to use, or no bindfs)";
        }
        a = std::make_unique<BindMount>(realm.door_dir(), realm.root() + "machine-a");
        b = std::make_unique<BindMount>(realm.door_dir(), realm.root() + "machine-b");
        if (!a->mounted() || !b->mounted()) {
            GTEST_SKIP() << "bindfs could not mount the door directory: " << a->why() << "; "
                         << b->why();
        }
    }

    // Node's visit with the program run from mount's directory.
    std::unique_ptr<PtySession> arrive(int node, const BindMount& mount) {
        PtyOptions options = realm.visit_options(node);
        options.argv[0] = mount.dir() + "/kelvora";
        auto visit = std::make_unique<PtySession>(options);
        EXPECT_TRUE(visit->wait_for(kRealmMenuLastLine, kAcrossNodes)) << "node " << node << "\n"
                                                                       << visit->screen_text();
        return visit;
    }

    // The on-line list as visit sees it, left again.
    std::string list_on(PtySession& visit) {
        EXPECT_TRUE(press(visit, "O", kOnLineListTitle)) << visit.screen_text();
        EXPECT_TRUE(visit.wait_for(kPausePrompt, kAcrossNodes)) << visit.screen_text();
        const std::string screen = visit.screen_text();
        visit.send(" ");
        EXPECT_TRUE(visit.wait_for(kRealmMenuLastLine, kAcrossNodes)) << visit.screen_text();
        return screen;
    }

    RealmFixture realm{RealmOptions{8, 2, false}};
    std::unique_ptr<BindMount> a;
    std::unique_ptr<BindMount> b;
};

TEST_F(LocalLocksTest, LiveNodesKeepTheirFilesAndADeadOneIsClearedAfterTheDelay) {
    std::unique_ptr<PtySession> first = arrive(1, *a);
    std::unique_ptr<PtySession> second = arrive(2, *b);
    ASSERT_FALSE(HasFailure());
    // Node 2's arrival went to every node it found present: node 1 was judged
    // from a mount that sees none of its locks.
    ASSERT_TRUE(dismiss(*first, "Lady Rowena has arrived at")) << first->screen_text();
    std::this_thread::sleep_for(3s);
    EXPECT_NE(list_on(*first).find("Node   2 : Lady Rowena at"), std::string::npos);
    EXPECT_NE(list_on(*second).find("Node   1 : Sir Galahad at"), std::string::npos);
    EXPECT_TRUE(path_exists(realm.door_file("ZUL_IGMS.1")));
    EXPECT_TRUE(path_exists(realm.door_file("ZUL_IGMS.2")));

    // Killed: from node 1 its presence shows no lock at once, which proves
    // nothing here.
    second->kill(SIGKILL);
    ASSERT_EQ(second->wait_exit(), 128 + SIGKILL);
    EXPECT_NE(list_on(*first).find("Node   2 : Lady Rowena at"), std::string::npos);
    const auto watched = std::chrono::steady_clock::now();
    EXPECT_TRUE(path_exists(realm.door_file("ZUL_IGMS.2")));

    std::this_thread::sleep_until(watched + kClearingDelay + 2s);
    EXPECT_NE(list_on(*first).find("Node   2 : Nobody"), std::string::npos);
    EXPECT_FALSE(path_exists(realm.door_file("ZUL_IGMS.2")));
    EXPECT_TRUE(path_exists(realm.door_file("ZUL_IGMS.1")));
    EXPECT_EQ(quit(*first), 0) << first->screen_text();
}

} // namespace
} // namespace kelvora::e2e
