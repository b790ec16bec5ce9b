// A caller whose node is killed (SIGKILL: no exit path, files left behind) is no
// ghost: within two seconds the other nodes no longer list it, at the realm menu
// or in the arena, no longer send to it, and its files are gone; the next
// caller on that node plays as usual.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "arena_visit.h"
#include "menu_keys.h"
#include "pty_session.h"
#include "realm_fixture.h"

namespace kelvora::e2e {
namespace {

// Node n holds account n - 1: Sir Galahad, Lady Rowena, Brannoc.
class KilledNodeTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(realm.ready()) << realm.setup_log(); }

    std::unique_ptr<PtySession> arrive(int node) { return arrive_at_menu(realm, node); }

    // Brannoc arrives on node 3 and goes into the arena, which the callers at the
    // realm menu are told of in windows.
    void brannoc_arrives_and_enters(const std::vector<PtySession*>& at_menu, PtySession* in_arena) {
        const size_t from = in_arena != nullptr ? in_arena->output().size() : 0;
        third = arrive(3);
        ASSERT_FALSE(HasFailure());
        for (PtySession* visit : at_menu) {
            ASSERT_TRUE(dismiss(*visit, "Brannoc has arrived at")) << visit->screen_text();
        }
        if (in_arena != nullptr) {
            ASSERT_TRUE(wait_printed(*in_arena, "Brannoc has arrived at", from))
                << printed(*in_arena, from);
        }
        enter_arena(*third, "", "Brannoc");
        ASSERT_FALSE(HasFailure());
        for (PtySession* visit : at_menu) {
            ASSERT_TRUE(dismiss(*visit, "Brannoc has entered the Arena of Warriors!"))
                << visit->screen_text();
        }
        if (in_arena != nullptr) {
            ASSERT_TRUE(wait_printed(*in_arena, "Brannoc has entered the Arena of Warriors!", from))
                << printed(*in_arena, from);
        }
    }

    size_t size_of(const std::string& name) const {
        std::error_code none;
        const auto size = std::filesystem::file_size(realm.door_file(name), none);
        return none ? 0 : static_cast<size_t>(size);
    }

    // Waits for a file another node writes.
    bool wait_file(const std::string& name) const {
        for (int i = 0; i < 300; ++i) {
            if (path_exists(realm.door_file(name))) {
                return true;
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    RealmFixture realm{RealmOptions{8, 3, false}};
    std::unique_ptr<PtySession> first;
    std::unique_ptr<PtySession> second;
    std::unique_ptr<PtySession> third;
};

TEST_F(KilledNodeTest, OthersStopListingAndSendingToItAndTheNextCallerPlays) {
    first = arrive(1);
    second = arrive(2);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(dismiss(*first, "Lady Rowena has arrived at")) << first->screen_text();
    brannoc_arrives_and_enters({first.get(), second.get()}, nullptr);
    ASSERT_FALSE(HasFailure());
    enter_arena(*second, "", "Lady Rowena");
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(dismiss(*first, "Lady Rowena has entered the Arena of Warriors!"))
        << first->screen_text();
    ASSERT_TRUE(wait_printed(*third, "Lady Rowena has entered the Arena of Warriors!"))
        << printed(*third);

    // Node 3 stops reading, so what the others send waits in its files; then it is
    // killed, the way the OOM killer or a crash would end it.
    third->kill(SIGSTOP);
    second->send("Are you there, Brannoc?\r");
    ASSERT_TRUE(wait_file("CHAT.3"));
    const ProcessResult knock = run_process({std::string(KELVORA_BUILD_DIR) + "/tests/send_action",
                                             realm.door_dir(), "3", "3", "Knock knock\\n\\r"},
                                            realm.root());
    ASSERT_EQ(knock.status, 0) << knock.err;
    const size_t chat_left = size_of("CHAT.3");
    const size_t queue_left = size_of("ACTION.3");
    EXPECT_GT(chat_left, 0u);
    EXPECT_GT(queue_left, 0u);
    third->kill(SIGKILL);
    ASSERT_EQ(third->wait_exit(), 128 + SIGKILL);
    const auto killed = std::chrono::steady_clock::now();
    std::this_thread::sleep_until(killed + 2s);

    // The first look after two seconds already finds nobody there.
    ASSERT_TRUE(press(*first, "O", kOnLineListTitle)) << first->screen_text();
    ASSERT_TRUE(first->wait_for(kPausePrompt, kAcrossNodes)) << first->screen_text();
    EXPECT_TRUE(shows(*first, "Node   2 : Lady Rowena at")) << first->screen_text();
    EXPECT_TRUE(shows(*first, "Node   3 : Nobody")) << first->screen_text();
    EXPECT_FALSE(shows(*first, "Brannoc")) << first->screen_text();
    first->send(" ");
    ASSERT_TRUE(first->wait_for(kRealmMenuLastLine, kAcrossNodes)) << first->screen_text();

    size_t from = second->output().size();
    second->send("/L");
    ASSERT_TRUE(wait_printed(*second, kPausePrompt, from)) << printed(*second, from);
    EXPECT_TRUE(was_printed(*second, "Node   3 : Nobody", from)) << printed(*second, from);
    EXPECT_FALSE(was_printed(*second, "(In the Arena as Brannoc)", from)) << printed(*second, from);
    second->send(" ");

    // Neither chat lines nor actions go there any more, and what was left is gone.
    from = second->output().size();
    second->send("Anyone?\r");
    ASSERT_TRUE(wait_printed(*second, "Lady Rowena : Anyone?", from)) << printed(*second, from);
    from = second->output().size();
    second->send("/A");
    ASSERT_TRUE(wait_printed(*second, "Attack who?", from)) << printed(*second, from);
    second->send("3\r");
    EXPECT_TRUE(wait_printed(*second, "3 is an Invalid Node Number!", from))
        << printed(*second, from);
    for (const char* name : {"ZUL_IGMS.3", "INCHAT.3", "CHAT.3", "ACTION.3"}) {
        EXPECT_FALSE(path_exists(realm.door_file(name))) << name;
    }

    // The next caller on node 3.
    brannoc_arrives_and_enters({first.get()}, second.get());
    ASSERT_FALSE(HasFailure());
    second->send("Welcome back!\r");
    EXPECT_TRUE(wait_printed(*third, "Lady Rowena : Welcome back!")) << printed(*third);
    third->send("Good to be back.\r");
    EXPECT_TRUE(wait_printed(*second, "Brannoc : Good to be back.")) << printed(*second);
    EXPECT_FALSE(was_printed(*third, "Knock knock")) << "the killed caller's queue was kept";
    EXPECT_FALSE(was_printed(*third, "Are you there")) << "the killed caller's lines were kept";

    third->send("/E");
    ASSERT_TRUE(third->wait_for(kRealmMenuLastLine, kAcrossNodes)) << third->screen_text();
    EXPECT_EQ(quit(*third), 0) << third->screen_text();
    second->send("/E");
    ASSERT_TRUE(second->wait_for(kRealmMenuLastLine, kAcrossNodes)) << second->screen_text();
    EXPECT_EQ(quit(*second), 0) << second->screen_text();
    for (const char* notice :
         {"Brannoc has left the Arena of Warriors!", "Brannoc has departed",
          "Lady Rowena has left the Arena of Warriors!", "Lady Rowena has departed"}) {
        ASSERT_TRUE(dismiss(*first, notice)) << notice << "\n" << first->screen_text();
    }
    EXPECT_EQ(quit(*first), 0) << first->screen_text();
}

} // namespace
} // namespace kelvora::e2e
