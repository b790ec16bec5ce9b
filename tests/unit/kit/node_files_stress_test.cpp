// Many senders against one receiver: eight processes append to one node's queue
// and chat file while that node takes them on every poll. Every record and every
// chat line must arrive exactly once, whole, and in each sender's order.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "door/memory_link.h"
#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/nodes/node_files.h"
#include "igm_sdk/store/record_codec.h"
#include "platform/share_open.h"

using namespace kelvora;

namespace {

constexpr int kSenders = 8;
constexpr int kPerSender = 2000;
// A bound so a lost wake-up cannot hang the suite; not a speed requirement.
constexpr auto kDeadline = std::chrono::seconds(60);

// The receiver is node 1 of 9; the senders are nodes 2 to 9.
class NodeFilesStressTest : public ::testing::Test {
  protected:
    void SetUp() override {
        od_reset_for_tests();
        od_use_memory_link();
        std::string pattern = ::testing::TempDir() + "kelvora-node-stress-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        dir_ += "/";
        std::snprintf(od_control.info_path, sizeof od_control.info_path, "%s", dir_.c_str());
        std::snprintf(doorpath, sizeof doorpath, "%s", dir_.c_str());
        std::snprintf(node, sizeof node, "1");
        nodes = kSenders + 1;
        echo = 0;
        std::memset(&lord, 0, sizeof lord);
        std::memset(&player, 0, sizeof player);
        std::snprintf(player.name, sizeof player.name, "Ann");
        std::snprintf(player.real_name, sizeof player.real_name, "Ann Smith");
        player.level = 1;
        player.hit_points = 100;
        player.hit_max = 100;
        uint8_t record[kHostRecordSize] = {};
        encode_host_record(player, record);
        std::ofstream(dir_ + "PLAYER.DAT", std::ios::binary)
            .write(reinterpret_cast<const char*>(record), sizeof record);
        std::ofstream(dir_ + "ZUL_IGMS.1", std::ios::binary);
        std::ofstream(dir_ + "INCHAT.1", std::ios::binary);
    }
    void TearDown() override {
        od_reset_for_tests();
        std::string command = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    // Forks the senders; each runs send(sender, sequence) kPerSender times as
    // node sender + 2 and leaves without returning into the test. Like the
    // callers of a board, they never outpace the receiver by more than it takes
    // at once: none appends while queue holds half of that (most bytes) or more.
    std::vector<pid_t> start_senders(void (*send)(int sender, int sequence), const char* queue,
                                     size_t most) {
        std::vector<pid_t> pids;
        const std::string path = dir_ + queue;
        for (int sender = 0; sender < kSenders; ++sender) {
            const pid_t pid = fork();
            if (pid == 0) {
                std::snprintf(node, sizeof node, "%d", sender + 2);
                for (int sequence = 0; sequence < kPerSender; ++sequence) {
                    struct stat info = {};
                    while (stat(path.c_str(), &info) == 0 &&
                           static_cast<size_t>(info.st_size) >= most / 2) {
                        usleep(100);
                    }
                    send(sender, sequence);
                }
                _exit(0);
            }
            pids.push_back(pid);
        }
        return pids;
    }
    // True while a sender runs; reaps those that ended, expecting clean exits.
    static bool senders_running(std::vector<pid_t>& pids) {
        for (auto it = pids.begin(); it != pids.end();) {
            int status = 0;
            if (waitpid(*it, &status, WNOHANG) == *it) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                it = pids.erase(it);
            } else {
                ++it;
            }
        }
        return !pids.empty();
    }
    static void stop(std::vector<pid_t>& pids) {
        for (pid_t pid : pids) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        pids.clear();
    }

    std::string dir_;
};

// Records what arrived: seen[sender] lists the sequence numbers in arrival order.
struct Arrivals {
    std::map<int, std::vector<int>> seen;
    int malformed = 0;

    void note(const char* text, char kind) {
        int sender = -1;
        int sequence = -1;
        char got_kind = 0;
        int used = 0;
        if (std::sscanf(text, "%c%d-%d%n", &got_kind, &sender, &sequence, &used) != 3 ||
            got_kind != kind || sender < 0 || sender >= kSenders) {
            ++malformed;
            return;
        }
        seen[sender].push_back(sequence);
    }
    // Every sender's numbers exactly once and in the order it sent them.
    void expect_complete() const {
        EXPECT_EQ(malformed, 0);
        ASSERT_EQ(seen.size(), static_cast<size_t>(kSenders));
        for (const auto& [sender, sequences] : seen) {
            SCOPED_TRACE("sender " + std::to_string(sender));
            ASSERT_EQ(sequences.size(), static_cast<size_t>(kPerSender));
            for (int i = 0; i < kPerSender; ++i) {
                ASSERT_EQ(sequences[i], i);
            }
        }
    }
};

void send_action(int sender, int sequence) {
    char text[32];
    std::snprintf(text, sizeof text, "@%d-%d\n\r", sender, sequence);
    // The changes make the sums checkable: one gold and the sequence as experience.
    IGMAction(text, "", "", 0, 0, 0, sequence, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0);
}

void send_chat(int sender, int sequence) {
    char first[32];
    char second[32];
    char third[32];
    std::snprintf(first, sizeof first, "C%d-%d", sender, sequence);
    std::snprintf(second, sizeof second, "D%d-%d", sender, sequence);
    std::snprintf(third, sizeof third, "E%d-%d", sender, sequence);
    Announce(first, second, third, 1, 0);
}

TEST_F(NodeFilesStressTest, EveryActionIsAppliedExactlyOnce) {
    std::vector<pid_t> pids =
        start_senders(send_action, "ACTION.1", kQueueRecordsMax * kActionRecordSize);
    const auto start = std::chrono::steady_clock::now();
    std::string shown;
    bool running = true;
    while (running || file_exists((dir_ + "ACTION.1").c_str())) {
        running = senders_running(pids);
        ProcessIGMAction(1);
        shown += memory_link_take_output();
        if (std::chrono::steady_clock::now() - start > kDeadline) {
            stop(pids);
            FAIL() << "the senders did not finish in time";
        }
    }
    Arrivals arrivals;
    for (size_t at = shown.find('@'); at != std::string::npos; at = shown.find('@', at + 1)) {
        arrivals.note(shown.c_str() + at, '@');
    }
    arrivals.expect_complete();
    EXPECT_EQ(player.gold, kSenders * kPerSender);
    EXPECT_EQ(player.experience, kSenders * (kPerSender * (kPerSender - 1) / 2));
    EXPECT_EQ(player.hit_points, 100);
}

TEST_F(NodeFilesStressTest, EveryChatLineArrivesExactlyOnce) {
    std::vector<pid_t> pids = start_senders(send_chat, "CHAT.1", kChatSlotsMax * kTextSlotSize);
    const auto start = std::chrono::steady_clock::now();
    std::vector<ChatSlot> all;
    std::vector<ChatSlot> taken;
    bool running = true;
    while (running || file_exists((dir_ + "CHAT.1").c_str())) {
        running = senders_running(pids);
        if (take_chat_lines(taken)) {
            all.insert(all.end(), taken.begin(), taken.end());
        }
        if (std::chrono::steady_clock::now() - start > kDeadline) {
            stop(pids);
            FAIL() << "the senders did not finish in time";
        }
    }
    ASSERT_EQ(all.size(), static_cast<size_t>(3 * kSenders * kPerSender));
    Arrivals arrivals;
    int split_calls = 0;
    for (size_t i = 0; i < all.size(); i += 3) {
        arrivals.note(all[i].data(), 'C');
        // The three slots of one call stay together.
        const std::string tail(all[i].data() + 1);
        if (tail != all[i + 1].data() + 1 || tail != all[i + 2].data() + 1 ||
            all[i + 1][0] != 'D' || all[i + 2][0] != 'E') {
            ++split_calls;
        }
    }
    EXPECT_EQ(split_calls, 0);
    arrivals.expect_complete();
}

} // namespace
