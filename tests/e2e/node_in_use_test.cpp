// A node is one caller's: while Sir Galahad plays on node 1, a second session
// started there (by the host, or by kelvdoor from this door directory or from a
// second one whose DOORDIR is this one) is refused with one line naming him, and
// touches nothing: his presence, his arena marker and INFO.1 stay as they were,
// and he is still listed and playing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "arena_visit.h"
#include "menu_keys.h"
#include "pty_session.h"
#include "realm_fixture.h"

namespace kelvora::e2e {
namespace {

constexpr const char* kRefusal = "Node 1 is in use by Sir Galahad.";

// Node n holds account n - 1: Sir Galahad, Lady Rowena.
class NodeInUseTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(realm.ready()) << realm.setup_log(); }

    std::unique_ptr<PtySession> arrive(int node) { return arrive_at_menu(realm, node); }

    // A second door directory of links whose DOORDIR is the realm's.
    std::string second_door_dir() {
        const std::string dir = realm.root() + "door-utf8/";
        const ProcessResult made =
            run_process({std::string(KELVORA_BUILD_DIR) + "/lordhost", "door", dir,
                         KELVORA_BUILD_DIR, "--nodes", "2", "--lord", realm.lord_dir()},
                        realm.root());
        EXPECT_EQ(made.status, 0) << made.out << made.err;
        std::ofstream(dir + "KELVORA.CFG", std::ios::app) << "DOORDIR " << realm.door_dir() << "\n";
        return dir;
    }

    RealmFixture realm{RealmOptions{8, 2, false}};
};

ino_t inode_of(const std::string& path) {
    struct stat info = {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

TEST_F(NodeInUseTest, SecondSessionIsRefusedAndTheFirstCallerPlaysOn) {
    std::unique_ptr<PtySession> first = arrive(1);
    std::unique_ptr<PtySession> second = arrive(2);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(dismiss(*first, "Lady Rowena has arrived at")) << first->screen_text();
    enter_arena(*first, "", "Sir Galahad");
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(dismiss(*second, "Sir Galahad has entered the Arena of Warriors!"))
        << second->screen_text();

    const std::optional<std::string> info = read_file(realm.lord_file("INFO.1"));
    const std::optional<std::string> presence = read_file(realm.door_file("ZUL_IGMS.1"));
    const std::optional<std::string> handle = read_file(realm.door_file("INCHAT.1"));
    const ino_t presence_inode = inode_of(realm.door_file("ZUL_IGMS.1"));
    ASSERT_TRUE(info && presence && handle);

    // The host starts another visit on node 1.
    const ProcessResult host = realm.run_program({"1", realm.lord_dir()});
    EXPECT_EQ(host.status, 1);
    EXPECT_NE(host.out.find(kRefusal), std::string::npos) << host.out << host.err;
    const std::optional<std::string> log = read_file(realm.door_file("KELV001.LOG"));
    EXPECT_NE(log.value_or("").find(kRefusal), std::string::npos) << log.value_or("(no log)");

    // The board gives node 1 to Brian Nolan, through either door directory.
    const std::string drop = realm.root() + "node1/DOOR32.SYS";
    std::filesystem::create_directories(realm.root() + "node1");
    std::ofstream(drop, std::ios::binary) << "0\n0\n0\nBBS\n1\nBrian Nolan\nBran\n60\n60\n1\n1\n";
    for (const std::string& door : {realm.door_dir(), second_door_dir()}) {
        SCOPED_TRACE(door);
        const ProcessResult board =
            run_process({door + "kelvdoor", drop, realm.lord_dir()}, realm.root());
        EXPECT_EQ(board.status, 1);
        EXPECT_NE(board.out.find(kRefusal), std::string::npos) << board.out << board.err;
        EXPECT_NE(board.err.find("INFO.1 is left as it is"), std::string::npos) << board.err;
    }

    EXPECT_EQ(read_file(realm.lord_file("INFO.1")), info);
    EXPECT_EQ(read_file(realm.door_file("ZUL_IGMS.1")), presence);
    EXPECT_EQ(inode_of(realm.door_file("ZUL_IGMS.1")), presence_inode);
    EXPECT_EQ(read_file(realm.door_file("INCHAT.1")), handle);

    // Still listed where he is, and still playing.
    ASSERT_TRUE(press(*second, "O", kOnLineListTitle)) << second->screen_text();
    ASSERT_TRUE(second->wait_for(kPausePrompt, kAcrossNodes)) << second->screen_text();
    EXPECT_TRUE(shows(*second, "Node   1 : Sir Galahad at")) << second->screen_text();
    EXPECT_TRUE(shows(*second, "(In the Arena as Sir Galahad)")) << second->screen_text();
    second->send(" ");
    ASSERT_TRUE(second->wait_for(kRealmMenuLastLine, kAcrossNodes)) << second->screen_text();
    const size_t from = first->output().size();
    first->send("/L");
    ASSERT_TRUE(wait_printed(*first, kPausePrompt, from)) << printed(*first, from);
    EXPECT_TRUE(was_printed(*first, "Node   2 : Lady Rowena at", from)) << printed(*first, from);
    first->send(" ");

    first->send("/E");
    ASSERT_TRUE(first->wait_for(kRealmMenuLastLine, kAcrossNodes)) << first->screen_text();
    EXPECT_EQ(quit(*first), 0) << first->screen_text();
    for (const char* notice :
         {"Sir Galahad has left the Arena of Warriors!", "Sir Galahad has departed"}) {
        ASSERT_TRUE(dismiss(*second, notice)) << notice << "\n" << second->screen_text();
    }
    EXPECT_EQ(quit(*second), 0) << second->screen_text();
}

} // namespace
} // namespace kelvora::e2e
