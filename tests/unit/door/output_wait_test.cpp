// A caller who stops reading: output waits in the link's backlog, the program
// runs on until the backlog is long, and from then on waits with the kernel still
// at work, so the sysop's signal, the carrier and the time-outs end the session
// through the exit path, whose own output gives up in bounded time.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "input_fixture.h"

namespace {

constexpr int64_t kSecond = 1000;

class OutputWait : public InputTest {
  protected:
    void SetUp() override {
        InputTest::SetUp();
        g_exits_seen = 0;
        od_control.before_exit = [] {
            ++g_exits_seen;
            od_printf("Goodbye from the way out.\n\r"); // waits behind the rest
        };
    }
    static void start(int inactivity_seconds) {
        od_control.user_timelimit = 60;
        od_control.inactivity_timeout = inactivity_seconds;
        od_init();
        memory_link_take_output();
        memory_link_stall(true);
    }
    // More than the backlog may hold, printed as the program would.
    static void print_a_lot() {
        const std::string line(79, 'x');
        for (int i = 0; i < 1000; ++i) {
            od_printf("%s\n\r", line.c_str());
        }
    }
    static inline int g_exits_seen = 0;
};

TEST_F(OutputWait, ShortBacklogLetsTheProgramRunOn) {
    start(20);
    od_printf("%s", std::string(4000, 'y').c_str());
    od_kernel();
    g_test_now += 19 * kSecond;
    od_kernel(); // not read for 19 seconds: still within the time-out
    memory_link_stall(false);
    EXPECT_EQ(memory_link_take_output().substr(0, 4000), std::string(4000, 'y'));
    EXPECT_EQ(g_exits_seen, 0);
}

TEST_F(OutputWait, SysopEndsASessionWaitingForItsCaller) {
    start(300);
    raise(SIGTERM);
    EXPECT_EQ(exit_level(print_a_lot), OD_ERRORLEVEL_TERMINATED);
    EXPECT_EQ(g_exits_seen, 1);
}

TEST_F(OutputWait, CallerWhoReadsNothingIsEndedByTheInactivityTimeout) {
    start(20);
    const int64_t began = g_test_now;
    EXPECT_EQ(exit_level(print_a_lot), OD_ERRORLEVEL_INACTIVITY);
    EXPECT_EQ(g_exits_seen, 1);
    // The time-out, and a bounded wait of the way out after it.
    EXPECT_GE(g_test_now - began, 20 * kSecond);
    EXPECT_LT(g_test_now - began, 30 * kSecond);
}

TEST_F(OutputWait, HangUpEndsASessionWaitingForItsCaller) {
    start(300);
    raise(SIGHUP);
    EXPECT_EQ(exit_level(print_a_lot), OD_ERRORLEVEL_CARRIER);
    EXPECT_FALSE(od_carrier());
}

// Keys keep coming, but the screen they ask for is never read.
TEST_F(OutputWait, TypingWithoutReadingIsInactivityToo) {
    start(20);
    od_printf("A line the caller never reads.\n\r");
    for (int second = 0; second < 19; ++second) {
        g_test_now += kSecond;
        memory_link_type("k");
        od_kernel();
        EXPECT_EQ(od_get_key(false), 'k');
    }
    g_test_now += 2 * kSecond;
    memory_link_type("k");
    EXPECT_EQ(exit_level([] { od_kernel(); }), OD_ERRORLEVEL_INACTIVITY);
}

} // namespace
