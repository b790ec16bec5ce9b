// Liveness through the shared directory: this node's presence held from its
// creation, the verdict on another node's presence (held, left by a killed or an
// older session, a sibling module's, not yet written), the clearing of a dead
// node's files under the lock of its presence, the time that decides where locks
// stay on one machine, who holds a node a new session would take, and what the
// on-line list, the targets and the senders make of a node that is gone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "door/config_reader.h"
#include "hub_realm.h"
#include "igm_sdk/nodes/node_files.h"
#include "igm_sdk/nodes/presence.h"
#include "igm_sdk/nodes/targets.h"
#include "igm_sdk/session/node_info.h"
#include "igm_sdk/session/temp_files.h"
#include "igm_sdk/store/record_codec.h"
#include "platform/share_open.h"

using namespace kelvora;
using hub_test::count_of;
using hub_test::HubRealm;
using hub_test::make_warrior;

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point fake_now;
Clock::time_point fake_clock() {
    return fake_now;
}

constexpr const char* kDeadNodeFiles[] = {"ZUL_IGMS.3", "INCHAT.3", "CHAT.3",
                                          "CHATTEMP.3", "ACTION.3", "ACTTEMP.3"};

// A second process holding a file the way a live session on another node does,
// until it is killed.
class SessionProcess {
  public:
    explicit SessionProcess(const std::string& path) {
        int ready[2];
        if (pipe(ready) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            ShareOpenStatus status = ShareOpenStatus::failed;
            const int fd = share_open(path.c_str(), O_RDONLY, ShareMode::deny_write, &status);
            const char held = fd >= 0 ? 'y' : 'n';
            (void)!write(ready[1], &held, 1);
            for (;;) {
                ::pause();
            }
        }
        close(ready[1]);
        char held = 0;
        EXPECT_EQ(read(ready[0], &held, 1), 1);
        EXPECT_EQ(held, 'y') << "the session could not hold " << path;
        close(ready[0]);
    }
    void kill() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    ~SessionProcess() { kill(); }
    SessionProcess(const SessionProcess&) = delete;
    SessionProcess& operator=(const SessionProcess&) = delete;

  private:
    pid_t pid_ = -1;
};

// This is node 1 of 4, the caller Hero; the host's players Joanna (account 1)
// and Bob (2) may be on other nodes.
class LivenessTest : public HubRealm {
  protected:
    void SetUp() override {
        HubRealm::SetUp();
        nodes = 4;
        od_control.user_ansi = false;
        fake_now = Clock::now();
        presence_set_clock(fake_clock);
        write_records("PLAYER.DAT",
                      {make_warrior("Hero", 0), make_warrior("Joanna", 1), make_warrior("Bob", 2)});
        player = make_warrior("Hero", 0);
        lord.account = 0;
        memory_link_take_output();
    }
    void TearDown() override {
        for (const int fd : held_) {
            close(fd);
        }
        RemoveTempFiles(); // lets go of this node's presence
        presence_set_clock(nullptr);
        presence_set_mount_locks(nullptr);
        presence_set_lock_probe(nullptr);
        unsetenv("KELVORA_PRESENCE");
        HubRealm::TearDown();
    }

    // Node n's presence record as a session of module writes it.
    void write_presence(int n, const char* name, int16_t account,
                        const char* module = kProgramName) const {
        PresenceRecord presence = {};
        std::snprintf(presence.plain_name, sizeof presence.plain_name, "%s", name);
        std::snprintf(presence.module_name, sizeof presence.module_name, "%s", module);
        presence.account = account;
        uint8_t bytes[kPresenceRecordSize];
        encode_presence_record(presence, bytes);
        write_file("ZUL_IGMS." + std::to_string(n),
                   std::string(reinterpret_cast<const char*>(bytes), sizeof bytes));
    }
    // A live session's shared lock on a file, held through a descriptor of this
    // process (another open file, so another holder).
    void hold(const std::string& name) {
        ShareOpenStatus status = ShareOpenStatus::failed;
        const int fd =
            share_open(path(name.c_str()).c_str(), O_RDONLY, ShareMode::deny_write, &status);
        ASSERT_GE(fd, 0) << name;
        held_.push_back(fd);
    }
    // Node 3 as a killed session left it: a presence nobody holds and its files.
    void leave_dead_node_3() const {
        write_presence(3, "Bob", 2);
        for (const char* name : kDeadNodeFiles) {
            if (std::strcmp(name, "ZUL_IGMS.3") != 0) {
                write_file(name, "x");
            }
        }
    }

    void write_file(const std::string& name, const std::string& bytes) const {
        std::ofstream(path(name.c_str()), std::ios::binary | std::ios::trunc) << bytes;
    }
    bool exists(const std::string& name) const {
        return std::filesystem::exists(path(name.c_str()));
    }
    timespec mtime_of(const std::string& name) const {
        struct stat info = {};
        EXPECT_EQ(stat(path(name.c_str()).c_str(), &info), 0) << name;
        return info.st_mtim;
    }
    static std::string output() { return memory_link_take_output(); }

    std::vector<int> held_;
};

TEST_F(LivenessTest, OwnPresenceIsHeldFromItsCreationAndLetGoOnceReplaced) {
    ASSERT_TRUE(write_presence_file());
    ASSERT_TRUE(presence_held());
    const int first = open(path("ZUL_IGMS.1").c_str(), O_RDONLY);
    ASSERT_GE(first, 0);
    EXPECT_EQ(probe_lock(first), LockProbe::held);
    EXPECT_NE(fcntl(presence_descriptor(), F_GETFD) & FD_CLOEXEC, 0)
        << "a sibling module started as a child would hold it";
    PresenceRecord stored = {};
    const std::string bytes = file_bytes("ZUL_IGMS.1");
    ASSERT_EQ(bytes.size(), kPresenceRecordSize);
    decode_presence_record(reinterpret_cast<const uint8_t*>(bytes.data()), stored);
    EXPECT_STREQ(stored.plain_name, "Hero");
    EXPECT_STREQ(stored.module_name, kProgramName);

    // Back from a sibling module: a new file, held, and the old one let go.
    ASSERT_TRUE(write_presence_file());
    const int second = open(path("ZUL_IGMS.1").c_str(), O_RDONLY);
    ASSERT_GE(second, 0);
    EXPECT_FALSE(path_names_file(path("ZUL_IGMS.1").c_str(), first));
    EXPECT_EQ(probe_lock(second), LockProbe::held);
    EXPECT_EQ(probe_lock(first), LockProbe::free);
    close(first);
    close(second);

    // The end of the session: removed, and nothing held any more.
    RemoveTempFiles();
    EXPECT_FALSE(presence_held());
    EXPECT_FALSE(exists("ZUL_IGMS.1"));
}

// What another node's presence file says of its node, and what becomes of that
// node's files.
TEST_F(LivenessTest, VerdictOnAnotherNodesPresence) {
    struct Case {
        const char* name;
        const char* record; // "ours", "sibling", "short", "none"
        bool held;          // a live session holds it
        NodeState expected;
        bool files_kept;
    };
    const Case cases[] = {
        {"live session", "ours", true, NodeState::live, true},
        {"killed session, or an older program that never locked", "ours", false, NodeState::stale,
         false},
        {"sibling module, which writes its own without our lock", "sibling", false, NodeState::live,
         true},
        {"created and not yet written", "short", false, NodeState::live, true},
        {"nobody there", "none", false, NodeState::absent, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presence_set_clock(fake_clock); // forgets the verdict on the case before
        const std::string record = c.record;
        if (record == "ours") {
            leave_dead_node_3();
        } else if (record == "sibling") {
            leave_dead_node_3();
            write_presence(3, "Bob", 2, "Thessa's Hostelry");
        } else if (record == "short") {
            leave_dead_node_3();
            write_file("ZUL_IGMS.3", "");
        }
        if (c.held) {
            hold("ZUL_IGMS.3");
        }
        EXPECT_EQ(presence_state(3), c.expected);
        EXPECT_EQ(node_present(3), c.expected == NodeState::live);
        EXPECT_EQ(node_in_arena(3), c.files_kept);
        for (const char* name : kDeadNodeFiles) {
            EXPECT_EQ(exists(name), c.files_kept) << name;
        }
        for (const int fd : held_) {
            close(fd);
        }
        held_.clear();
        for (const char* name : kDeadNodeFiles) {
            std::remove(path(name).c_str());
        }
    }
}

TEST_F(LivenessTest, OwnNodeIsLiveWithoutItsLock) {
    write_presence(1, "Hero", 0);
    write_file("INCHAT.1", "Hero");
    EXPECT_EQ(presence_state(1), NodeState::live);
    EXPECT_TRUE(node_in_arena(1));
    EXPECT_TRUE(exists("ZUL_IGMS.1"));
}

// A session in another process that is killed: its verdict is remembered for up
// to a second, then the node is found gone and cleared.
TEST_F(LivenessTest, KilledSessionIsFoundGoneOnceItsVerdictIsASecondOld) {
    leave_dead_node_3();
    SessionProcess session(path("ZUL_IGMS.3"));
    EXPECT_EQ(presence_state(3), NodeState::live);
    session.kill();
    fake_now += std::chrono::milliseconds(999);
    EXPECT_EQ(presence_state(3), NodeState::live) << "judged again before a second passed";
    EXPECT_TRUE(exists("ACTION.3"));
    fake_now += std::chrono::milliseconds(1);
    EXPECT_EQ(presence_state(3), NodeState::stale);
    for (const char* name : kDeadNodeFiles) {
        EXPECT_FALSE(exists(name)) << name;
    }
    EXPECT_EQ(presence_state(3), NodeState::absent);
}

TEST_F(LivenessTest, PresenceMadeAnewIsJudgedAnewAtOnce) {
    write_presence(3, "Bob", 2);
    hold("ZUL_IGMS.3");
    EXPECT_EQ(presence_state(3), NodeState::live);
    // That caller left and another arrived on node 3; this one was then killed.
    std::remove(path("ZUL_IGMS.3").c_str());
    write_presence(3, "Joanna", 1);
    EXPECT_EQ(presence_state(3), NodeState::stale);
    EXPECT_FALSE(exists("ZUL_IGMS.3"));
}

// Between the verdict and the clearing a new session made node 3's presence
// anew: none of its files is taken, whether it holds its lock yet or not.
std::string g_presence_path;
std::string g_handle_path;
int g_new_session = -1;
bool g_new_session_locks = false;
void new_session_arrives() {
    std::remove(g_presence_path.c_str());
    ShareOpenStatus status = ShareOpenStatus::failed;
    g_new_session = open(g_presence_path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    if (g_new_session_locks) {
        close(g_new_session);
        g_new_session = share_open(g_presence_path.c_str(), O_RDWR, ShareMode::deny_write, &status);
    }
    std::ofstream(g_handle_path, std::ios::binary) << "Joanna";
}

TEST_F(LivenessTest, ClearingLeavesAPresenceMadeAnewMeanwhile) {
    for (const bool locks : {true, false}) {
        SCOPED_TRACE(locks ? "new session holds its lock" : "new session not yet locked");
        presence_set_clock(fake_clock);
        write_presence(3, "Bob", 2);
        g_presence_path = path("ZUL_IGMS.3");
        g_handle_path = path("INCHAT.3");
        g_new_session_locks = locks;
        // The verdict opens the file plainly; the next share-mode open is the
        // clearing's, and the new session arrives between its open and its lock.
        share_open_after_next_open(new_session_arrives);
        presence_state(3);
        EXPECT_TRUE(exists("ZUL_IGMS.3"));
        EXPECT_TRUE(exists("INCHAT.3"));
        ASSERT_GE(g_new_session, 0);
        close(g_new_session);
        g_new_session = -1;
        std::remove(path("INCHAT.3").c_str());
    }
}

// The next caller on a node whose session was killed takes its files over.
TEST_F(LivenessTest, NewSessionOnTheNodeTakesOverWhatTheKilledOneLeft) {
    std::snprintf(node, sizeof node, "3");
    leave_dead_node_3();
    RemoveTempFiles();
    for (const char* name : kDeadNodeFiles) {
        EXPECT_FALSE(exists(name)) << name;
    }
    EXPECT_FALSE(presence_held());
    ASSERT_TRUE(write_presence_file());
    EXPECT_TRUE(presence_held());
}

// Node 3 was killed in the arena; node 2 is a live caller in the arena too.
TEST_F(LivenessTest, GoneNodeIsNotListedTargetedOrSentTo) {
    write_presence(2, "Joanna", 1);
    hold("ZUL_IGMS.2");
    write_file("INCHAT.2", std::string("Jo") + std::string(19, '\0'));
    leave_dead_node_3();
    write_file("INCHAT.3", std::string("Bobby") + std::string(16, '\0'));
    std::remove(path("ACTION.3").c_str());
    std::remove(path("CHAT.3").c_str());

    EXPECT_EQ(CheckInput("3", 0), -1);
    EXPECT_EQ(output(), "3 is an Invalid Node Number!  List on-line players for valid nodes.\n\r");
    EXPECT_FALSE(exists("ZUL_IGMS.3")) << "cleared on sight";
    EXPECT_FALSE(exists("INCHAT.3"));

    leave_dead_node_3();
    write_file("INCHAT.3", std::string("Bobby") + std::string(16, '\0'));
    presence_set_clock(fake_clock);
    EXPECT_EQ(CheckInput("Bobby", 1), -1);
    EXPECT_EQ(CheckHandle("Bobby"), 0) << "the handle of a node that is gone is free";
    output();

    leave_dead_node_3();
    std::remove(path("ACTION.3").c_str());
    std::remove(path("CHAT.3").c_str());
    presence_set_clock(fake_clock);
    ListOnLine();
    const std::string list = output();
    EXPECT_NE(list.find("Node   2 : Joanna at Kelvora's Arena of Warriors v2.00"),
              std::string::npos)
        << list;
    EXPECT_NE(list.find("(In the Arena as Jo)"), std::string::npos) << list;
    EXPECT_NE(list.find("Node   3 : Nobody"), std::string::npos) << list;
    EXPECT_EQ(list.find("Bob "), std::string::npos) << list;

    leave_dead_node_3();
    std::remove(path("ACTION.3").c_str());
    std::remove(path("CHAT.3").c_str());
    presence_set_clock(fake_clock);
    EXPECT_TRUE(IGMAction("Hero waves.\n\r", "", "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                          kEveryNode, 0, 0));
    EXPECT_TRUE(Announce("Hero : hello\n\r", "", "", kEveryNode, 0));
    EXPECT_EQ(file_bytes("ACTION.2").size(), kActionRecordSize);
    EXPECT_EQ(file_bytes("CHAT.2").size(), 3 * kTextSlotSize);
    EXPECT_FALSE(exists("ACTION.3"));
    EXPECT_FALSE(exists("CHAT.3"));
    EXPECT_EQ(count_of(output(), "could not be delivered"), 0u);
}

LockProbe probe_sees_no_lock(int) {
    return LockProbe::free;
}
LockProbe probe_cannot_tell(int) {
    return LockProbe::unknown;
}

// Node 3 runs on another machine: this session, node 1, sees no lock of it (or
// can probe none), only the time node 3 keeps fresh, and node 3 sees the same of
// node 1. Neither clears the other while both live; once node 3 is killed its
// files go, after the clearing delay and not before.
TEST_F(LivenessTest, WhereLocksStayOnOneMachineThePresencesTimeDecides) {
    const struct {
        const char* what;
        MountLocks mount;
        LockProbe (*probe)(int fd);
    } cases[] = {
        {"locks kept on each machine (NFS nolock)", {false, 60}, probe_sees_no_lock},
        {"a short attribute cache", {false, 1}, probe_sees_no_lock},
        {"locks that cannot be probed", {true, 60}, probe_cannot_tell},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        presence_set_mount_locks(&c.mount);
        presence_set_lock_probe(c.probe);
        presence_set_clock(fake_clock);
        ASSERT_TRUE(write_presence_file());
        EXPECT_EQ(od_control.kernel_function, &keep_presence_alive);
        leave_dead_node_3();
        auto session = std::make_unique<SessionProcess>(path("ZUL_IGMS.3"));
        timespec node_3_time = mtime_of("ZUL_IGMS.3");
        const auto delay = std::chrono::seconds(c.mount.attribute_cache) + kClearingMargin;

        // Both live for a few clearing delays: node 3 sets its time on every
        // refresh, this session's kernel refreshes its own.
        Clock::time_point node_3_refreshed = fake_now;
        const int seconds = static_cast<int>(3 * delay / std::chrono::seconds(1));
        for (int second = 1; second <= seconds; ++second) {
            fake_now += std::chrono::seconds(1);
            od_kernel();
            if (fake_now - node_3_refreshed >= kPresenceRefresh) {
                node_3_time.tv_sec += 5;
                const timespec times[2] = {node_3_time, node_3_time};
                ASSERT_EQ(utimensat(AT_FDCWD, path("ZUL_IGMS.3").c_str(), times, 0), 0);
                node_3_refreshed = fake_now;
            }
            ASSERT_EQ(presence_state(3), NodeState::live) << "second " << second;
            std::snprintf(node, sizeof node, "3");
            const NodeState node_1_from_node_3 = presence_state(1);
            std::snprintf(node, sizeof node, "1");
            ASSERT_EQ(node_1_from_node_3, NodeState::live) << "second " << second;
        }
        for (const char* name : kDeadNodeFiles) {
            EXPECT_TRUE(exists(name)) << name;
        }

        // Killed: its time stands still from its last refresh.
        session->kill();
        while (fake_now + std::chrono::seconds(1) < node_3_refreshed + delay) {
            fake_now += std::chrono::seconds(1);
            od_kernel();
            ASSERT_EQ(presence_state(3), NodeState::live);
        }
        EXPECT_TRUE(exists("ACTION.3"));
        fake_now = node_3_refreshed + delay;
        EXPECT_EQ(presence_state(3), NodeState::stale);
        for (const char* name : kDeadNodeFiles) {
            EXPECT_FALSE(exists(name)) << name;
        }
        EXPECT_TRUE(exists("ZUL_IGMS.1"));
        RemoveTempFiles();
    }
}

// A journey to a sibling module that writes no presence of its own leaves this
// one in place, and it must not look dead meanwhile.
TEST_F(LivenessTest, PresenceStaysFreshWhileAChildProgramRuns) {
    ASSERT_TRUE(write_presence_file());
    const timespec before = mtime_of("ZUL_IGMS.1");
    fake_now += kPresenceRefresh;
    ASSERT_TRUE(od_spawn("/bin/sleep 0.3"));
    const timespec after = mtime_of("ZUL_IGMS.1");
    EXPECT_TRUE(after.tv_sec > before.tv_sec ||
                (after.tv_sec == before.tv_sec && after.tv_nsec > before.tv_nsec));
}

// Who holds node 1 for a new session on it: only a live session of this
// program, and never the one that started this process through a sibling.
TEST_F(LivenessTest, HolderOfTheNodeANewSessionWouldTake) {
    const struct {
        const char* what;
        const char* record; // "ours", "sibling", "short", "none"
        bool held;
        bool named_in_environment;
        std::optional<std::string> holder;
    } cases[] = {
        {"a live session", "ours", true, false, "Joanna"},
        {"a dead session", "ours", false, false, std::nullopt},
        {"nobody", "none", false, false, std::nullopt},
        {"a sibling module that started this one", "sibling", false, false, std::nullopt},
        {"a sibling that locks its own", "sibling", true, false, std::nullopt},
        {"one not yet written", "short", true, false, std::nullopt},
        {"the session that started this one through a sibling", "ours", true, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string record = c.record;
        if (record == "ours") {
            write_presence(1, "Joanna", 1);
        } else if (record == "sibling") {
            write_presence(1, "Joanna", 1, "Thessa's Hostelry");
        } else if (record == "short") {
            write_file("ZUL_IGMS.1", std::string(20, 'J'));
        }
        if (c.held) {
            hold("ZUL_IGMS.1");
        }
        if (c.named_in_environment) {
            struct stat info = {};
            ASSERT_EQ(stat(path("ZUL_IGMS.1").c_str(), &info), 0);
            setenv("KELVORA_PRESENCE",
                   (std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino)).c_str(), 1);
        }
        EXPECT_EQ(node_holder(doorpath, 1, kProgramName), c.holder);
        unsetenv("KELVORA_PRESENCE");
        for (const int fd : held_) {
            close(fd);
        }
        held_.clear();
        std::remove(path("ZUL_IGMS.1").c_str());
    }
    ASSERT_TRUE(write_presence_file());
    EXPECT_EQ(node_holder(doorpath, 1, kProgramName), std::nullopt) << "this process's own";
    EXPECT_EQ(node_in_use_line(7, "Bad\x1b[2J\x9bname\x82"),
              "Node 7 is in use by Bad?[2J?name\x82.");
}

// The second session says who is there, on its screen and in the log as the
// configuration read at the start sets it, and ends before it touches anything;
// on a free node it goes on.
TEST_F(LivenessTest, SecondSessionOnALiveNodeIsRefused) {
    write_presence(1, "Joanna", 1);
    hold("ZUL_IGMS.1");
    const std::string log = path("KELV001.LOG");
    std::snprintf(od_control.logfile_name, sizeof od_control.logfile_name, "%s", log.c_str());
    std::snprintf(od_control.config_file, sizeof od_control.config_file, "%s",
                  path("KELVORA.CFG").c_str());
    write_file("KELVORA.CFG", "Nodes 4\n");
    const std::string before = file_bytes("ZUL_IGMS.1");
    EXPECT_EXIT(refuse_if_node_in_use(), ::testing::ExitedWithCode(1), "");
    EXPECT_NE(file_bytes("KELV001.LOG").find("Node 1 is in use by Joanna."), std::string::npos)
        << file_bytes("KELV001.LOG");
    EXPECT_EQ(file_bytes("ZUL_IGMS.1"), before);
    for (const int fd : held_) {
        close(fd);
    }
    held_.clear();
    refuse_if_node_in_use(); // a dead session's node: returns
    write_file("KELVORA.CFG", "DisableLogging\n");
    ASSERT_TRUE(door_read_config(od_control.config_file)); // as the start reads it first
    std::remove(log.c_str());
    hold("ZUL_IGMS.1");
    EXPECT_EXIT(refuse_if_node_in_use(), ::testing::ExitedWithCode(1), "");
    EXPECT_FALSE(exists("KELV001.LOG")) << "the sysop turned the log off";
}

} // namespace
