// The README's demo with two terminals: `lordhost demo --node 1` and `--node 2`
// on one sample realm, whose callers meet in the Arena of Warriors. The realm is
// prepared first (--setup) and its Kelvorans sent away, as a sysop may; the demo
// itself raises the nodes a kept configuration scans.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "menu_keys.h"
#include "pty_session.h"
#include "realm_fixture.h"
#include "unit/platform/temp_dir.h"

namespace kelvora::e2e {
namespace {

constexpr const char* kMenuLastLine = "Q)uit back to L.O.R.D.";
constexpr const char* kPause = "< Press any key to continue >";
constexpr auto kAcross = 15s;

std::string lordhost() {
    return std::string(KELVORA_BUILD_DIR) + "/lordhost";
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

bool wait_gone(PtySession& visit, const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + kAcross;
    while (visit.screen_text().find(text) != std::string::npos) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        visit.pump(50ms);
    }
    return true;
}

class DemoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const ProcessResult setup =
            run_process({lordhost(), "demo", dir_.path(), "--setup"}, dir_.path());
        ASSERT_EQ(setup.status, 0) << setup.out << setup.err;
        const std::optional<std::string> config = read_file(config_path());
        ASSERT_TRUE(config);
        EXPECT_NE(config->find("\nNodes 4\n"), std::string::npos) << *config;
        // As a demo kept from before two nodes were played would have it.
        std::string edited = std::regex_replace(*config, std::regex("\nNodes 4\n"), "\nNodes 1\n");
        edited =
            std::regex_replace(edited, std::regex("\nTotal_NPCs [0-9]+\n"), "\nTotal_NPCs 0\n");
        std::ofstream(config_path(), std::ios::binary | std::ios::trunc) << edited;
    }

    std::string config_path() const { return dir_ / "door/KELVORA.CFG"; }

    std::unique_ptr<PtySession> join(int node) {
        PtyOptions options;
        options.argv = {lordhost(), "demo", dir_.path(), "--node", std::to_string(node)};
        options.env = {"KELVORA_SEED=1", "TERM=ansi"};
        options.cwd = dir_.path();
        auto visit = std::make_unique<PtySession>(options);
        EXPECT_TRUE(visit->wait_for(kMenuLastLine, kAcross)) << "node " << node << "\n"
                                                             << visit->screen_text();
        return visit;
    }

    // From the realm menu into the arena under the warrior's own name.
    static void enter_arena(PtySession& visit, const std::string& warrior) {
        ASSERT_TRUE(press_slow(visit, "H", kPause)) << visit.screen_text();
        visit.send(" ");
        ASSERT_TRUE(visit.wait_for("Enter the handle you want to use in the arena", kAcross))
            << visit.screen_text();
        visit.send("\r");
        ASSERT_TRUE(visit.wait_for("(In the Arena as " + warrior + ")", kAcross))
            << visit.screen_text();
    }

    TempDir dir_;
};

TEST_F(DemoTest, SecondNodeMeetsTheFirstInTheArena) {
    std::unique_ptr<PtySession> first = join(1);
    std::unique_ptr<PtySession> second = join(2);
    ASSERT_FALSE(HasFailure());
    EXPECT_NE(read_file(config_path()).value_or("").find("\nNodes 4\n"), std::string::npos);
    EXPECT_NE(first->output().find("Starting node 1 as Sir Galahad."), std::string::npos);
    EXPECT_NE(second->output().find("Starting node 2 as Lady Rowena."), std::string::npos);

    const std::string arrival = "Lady Rowena has arrived at";
    ASSERT_TRUE(first->wait_for(arrival, kAcross)) << first->screen_text();
    first->send(" ");
    ASSERT_TRUE(wait_gone(*first, arrival)) << first->screen_text();
    enter_arena(*first, "Sir Galahad");
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(first->wait_for(kPause)) << first->screen_text();
    first->send(" ");

    const std::string entered = "Sir Galahad has entered the Arena of Warriors!";
    ASSERT_TRUE(second->wait_for(entered, kAcross)) << second->screen_text();
    second->send(" ");
    ASSERT_TRUE(wait_gone(*second, entered)) << second->screen_text();
    enter_arena(*second, "Lady Rowena");
    ASSERT_FALSE(HasFailure());
    // The on-line list shown on entry has the first caller in it.
    EXPECT_NE(second->screen_text().find("Sir Galahad"), std::string::npos)
        << second->screen_text();
    ASSERT_TRUE(second->wait_for(kPause)) << second->screen_text();
    second->send(" ");

    second->send("Well met, Sir Galahad!\r");
    EXPECT_TRUE(first->wait_for("Lady Rowena : Well met, Sir Galahad!", kAcross))
        << first->screen_text();

    for (PtySession* visit : {second.get(), first.get()}) {
        visit->send("/E");
        ASSERT_TRUE(visit->wait_for(kMenuLastLine, kAcross)) << visit->screen_text();
        EXPECT_EQ(quit(*visit), 0) << visit->screen_text();
    }
    // The host's report after each visit.
    EXPECT_NE(second->output().find("--- after the visit on node 2 ---"), std::string::npos);
}

// A newcomer's first demo, straight or after --setup, finds the band made: the
// visit goes to the realm menu without one window per new Kelvoran, and the
// Kelvorans are there in the on-line list.
TEST(DemoFirstVisitTest, ReachesTheMenuWithoutAnnouncements) {
    for (const bool setup_first : {false, true}) {
        TempDir dir;
        if (setup_first) {
            const ProcessResult setup =
                run_process({lordhost(), "demo", dir.path(), "--setup"}, dir.path());
            ASSERT_EQ(setup.status, 0) << setup.out << setup.err;
            EXPECT_EQ(read_file(dir / "door/NPC.DAT").value_or("").size(), 10u * 236u);
        }
        PtyOptions options;
        options.argv = {lordhost(), "demo", dir.path()};
        options.env = {"KELVORA_SEED=1", "TERM=ansi"};
        options.cwd = dir.path();
        PtySession visit(options);
        ASSERT_TRUE(visit.wait_for(kMenuLastLine, kAcross)) << setup_first << visit.screen_text();
        EXPECT_EQ(visit.output().find("Incoming Inter-IGM Announcement"), std::string::npos)
            << setup_first;
        EXPECT_EQ(visit.output().find("has entered "), std::string::npos) << setup_first;
        ASSERT_TRUE(press(visit, "O", "Kelvoran : ")) << setup_first << visit.screen_text();
        EXPECT_EQ(count_of(visit.screen_text(), "Kelvoran : "), 10u) << visit.screen_text();
        visit.send(" ");
        ASSERT_TRUE(visit.wait_for(kMenuLastLine, kAcross)) << visit.screen_text();
        EXPECT_EQ(quit(visit), 0) << visit.screen_text();
    }
}

// A realm made the way a board makes one has no band until its first visit, which
// makes it and greets each newcomer.
TEST(DemoFirstVisitTest, ABoardsOwnRealmStillGreetsItsNewBand) {
    TempDir dir;
    const std::string lord_dir = dir / "lord/";
    const std::string door_dir = dir / "door/";
    const ProcessResult made =
        run_process({lordhost(), "make", lord_dir, "--nodes", "1"}, dir.path());
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    const ProcessResult door = run_process(
        {lordhost(), "door", door_dir, KELVORA_BUILD_DIR, "--npcs", "2", "--lord", lord_dir},
        dir.path());
    ASSERT_EQ(door.status, 0) << door.out << door.err;
    PtyOptions options;
    options.argv = {lordhost(), "run", lord_dir, door_dir, "1"};
    options.env = {"KELVORA_SEED=1", "TERM=ansi"};
    options.cwd = dir.path();
    PtySession visit(options);
    // Each notice is drawn once, in a window of its own that waits for a key.
    for (size_t newcomer = 1; newcomer <= 2; ++newcomer) {
        const auto until = std::chrono::steady_clock::now() + kAcross;
        while (count_of(visit.output(), "has entered ") < newcomer &&
               std::chrono::steady_clock::now() < until) {
            visit.pump(50ms);
        }
        ASSERT_EQ(count_of(visit.output(), "has entered "), newcomer) << visit.screen_text();
        ASSERT_TRUE(visit.wait_for("Press any key", kAcross)) << visit.screen_text();
        EXPECT_NE(visit.screen_text().find("has entered Kelvora!"), std::string::npos)
            << visit.screen_text();
        visit.send(" ");
    }
    ASSERT_TRUE(visit.wait_for(kMenuLastLine, kAcross)) << visit.screen_text();
    EXPECT_EQ(count_of(visit.output(), "has entered "), 2u);
    EXPECT_EQ(quit(visit), 0) << visit.screen_text();
}

} // namespace
} // namespace kelvora::e2e
