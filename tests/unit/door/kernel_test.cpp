// The kernel's clocks and ways out: the time limit counting down with its
// warnings and its end, a new limit from the program, the inactivity time-out,
// the signals, a lost carrier and the carrier test.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "input_fixture.h"

namespace {

constexpr int64_t kStart = 1000000;
constexpr int64_t kMinute = 60000;
constexpr int64_t kSecond = 1000;

// The clock stands still unless the test moves it.
class Kernel : public InputTest {
  protected:
    void SetUp() override {
        InputTest::SetUp();
        g_test_step = 0;
        g_test_now = kStart;
    }
    // Starts the session with minutes left and no inactivity time-out.
    static void start(int minutes, int inactivity_seconds = 0) {
        od_control.user_timelimit = minutes;
        od_control.inactivity_timeout = inactivity_seconds;
        od_init();
        memory_link_take_output();
    }
    // Runs the kernel at kStart + elapsed; what it sent, or "EXIT n" when it ended
    // the session.
    static std::string kernel_at(int64_t elapsed) {
        g_test_now = kStart + elapsed;
        try {
            od_kernel();
        } catch (const ExitCalled& exit) {
            return memory_link_take_output() + "EXIT " + std::to_string(exit.errorlevel);
        }
        return memory_link_take_output();
    }
};

struct Moment {
    int64_t elapsed;
    int minutes_left;
    const char* sent; // a part of what the kernel sent; "" for nothing at all
};

void expect_moments(const std::vector<Moment>& moments,
                    const std::function<std::string(int64_t)>& run) {
    for (const Moment& m : moments) {
        const std::string sent = run(m.elapsed);
        if (m.sent[0] == '\0') {
            EXPECT_EQ(sent, "") << "at " << m.elapsed << " ms";
        } else {
            EXPECT_NE(sent.find(m.sent), std::string::npos)
                << "at " << m.elapsed << " ms: " << sent;
        }
        if (sent.find("EXIT") == std::string::npos) {
            EXPECT_EQ(od_control.user_timelimit, m.minutes_left) << "at " << m.elapsed << " ms";
        }
    }
}

TEST_F(Kernel, TimeLimitWarnsAtFiveThreeTwoAndOneMinutes) {
    start(10);
    expect_moments(
        {
            {0, 10, ""},
            {kMinute - 1, 10, ""},
            {kMinute, 9, ""},
            {5 * kMinute - 1, 6, ""},
            {5 * kMinute, 5, "You have 5 minutes left"},
            {5 * kMinute + 30 * kSecond, 5, ""},
            {6 * kMinute, 4, ""},
            {7 * kMinute, 3, "You have 3 minutes left"},
            {8 * kMinute, 2, "You have 2 minutes left"},
            {8 * kMinute + 1, 2, ""},
            {9 * kMinute, 1, "You have 1 minute left"},
            {10 * kMinute - 1, 1, ""},
            {10 * kMinute, 0, "has run out.\n\rEXIT 3"},
        },
        kernel_at);
}

TEST_F(Kernel, NewLimitFromTheProgramCountsFromThen) {
    start(10);
    kernel_at(3 * kMinute);
    od_control.user_timelimit = 20; // e.g. read again after a child program
    expect_moments(
        {
            {3 * kMinute, 20, ""},
            {18 * kMinute - 1, 6, ""},
            {18 * kMinute, 5, "You have 5 minutes left"},
            {23 * kMinute, 0, "EXIT 3"},
        },
        kernel_at);
}

TEST_F(Kernel, ShorterLimitGivesOneWarning) {
    start(10);
    kernel_at(kMinute);
    od_control.user_timelimit = 2;
    const std::string sent = kernel_at(kMinute);
    EXPECT_NE(sent.find("You have 2 minutes left"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("5 minutes"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("3 minutes"), std::string::npos) << sent;
    EXPECT_EQ(kernel_at(2 * kMinute), "\a\n\rYou have 1 minute left in this session.\n\r");
}

TEST_F(Kernel, NoLimitForTheSysopsOwnSession) {
    od_control.local_mode = true;
    start(0, 60);
    EXPECT_EQ(kernel_at(600 * kMinute), "");
}

TEST_F(Kernel, InactivityWarnsThenEnds) {
    start(60, 300);
    expect_moments(
        {
            {269 * kSecond, 56, ""},
            {270 * kSecond, 56, "Are you still there? The session ends in 30 seconds"},
            {280 * kSecond, 56, ""},
        },
        kernel_at);
    // A key starts the silence again, with a warning of its own.
    g_test_now = kStart + 290 * kSecond;
    memory_link_type("k");
    EXPECT_EQ(od_get_key(false), 'k');
    memory_link_take_output();
    expect_moments(
        {
            {299 * kSecond, 56, ""},
            {559 * kSecond, 51, ""},
            {560 * kSecond, 51, "Are you still there?"},
            {590 * kSecond, 51, "No key was pressed for 300 seconds; the session ends.\n\rEXIT 4"},
        },
        kernel_at);
}

TEST_F(Kernel, ShortInactivityTimeoutWarnsHalfWay) {
    start(60, 10);
    EXPECT_EQ(kernel_at(4 * kSecond), "");
    EXPECT_NE(kernel_at(5 * kSecond).find("ends in 5 seconds"), std::string::npos);
    EXPECT_NE(kernel_at(10 * kSecond).find("EXIT 4"), std::string::npos);
}

TEST_F(Kernel, NoInactivityTimeoutWhenOff) {
    start(600, 0);
    EXPECT_EQ(kernel_at(100 * kMinute), "");
}

TEST_F(Kernel, NoticeKeepsTheCallersColour) {
    od_control.user_ansi = true;
    start(5);
    od_set_attrib(0x02);
    kernel_at(0);
    EXPECT_EQ(od_screen_model().attribute(), 0x02);
}

// A dropped line may be told twice at once, by the kernel and by the host that
// started the program: that is no stuck process, and the way out still runs.
TEST_F(Kernel, SignalsEndTheSessionAtTheNextKernel) {
    struct Case {
        int signal_number;
        int times;
        int errorlevel;
    };
    const Case cases[] = {
        {SIGHUP, 1, OD_ERRORLEVEL_CARRIER},
        {SIGTERM, 1, OD_ERRORLEVEL_TERMINATED},
        {SIGHUP, 2, OD_ERRORLEVEL_CARRIER},
        {SIGTERM, 2, OD_ERRORLEVEL_TERMINATED},
    };
    for (const Case& each : cases) {
        od_reset_for_tests();
        od_set_exit_hook(throw_on_exit);
        od_use_memory_link();
        start(60);
        for (int i = 0; i < each.times; ++i) {
            raise(each.signal_number);
        }
        EXPECT_EQ(exit_level([] { od_kernel(); }), each.errorlevel)
            << each.signal_number << " raised " << each.times << " times";
    }
}

// A hang-up arrives as a signal before any read has failed: the exit path must
// still see a caller without carrier, whatever the link says.
TEST_F(Kernel, HangUpSignalLeavesNoCarrierForTheWayOut) {
    static bool carrier_at_exit;
    carrier_at_exit = true;
    od_control.baud = 38400;
    od_control.before_exit = [] { carrier_at_exit = od_carrier(); };
    start(60);
    ASSERT_TRUE(od_carrier());
    raise(SIGHUP);
    EXPECT_FALSE(od_carrier()); // already before the kernel has taken it
    EXPECT_EQ(exit_level([] { od_kernel(); }), OD_ERRORLEVEL_CARRIER);
    EXPECT_FALSE(carrier_at_exit);
    EXPECT_EQ(od_control.od_error, ERR_NONE);
}

TEST_F(Kernel, SecondSignalEndsAStuckProcess) {
    start(60);
    EXPECT_EXIT(
        {
            raise(SIGTERM); // the kernel never runs to take it
            std::this_thread::sleep_for(std::chrono::milliseconds(1600));
            raise(SIGTERM);
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

TEST_F(Kernel, LostCarrierEndsTheSession) {
    start(60);
    memory_link_hang_up();
    EXPECT_EQ(exit_level([] { od_kernel(); }), OD_ERRORLEVEL_CARRIER);
}

TEST_F(Kernel, CarrierTest) {
    od_control.baud = 0;
    od_control.od_error = ERR_NONE;
    EXPECT_FALSE(od_carrier());
    EXPECT_EQ(od_control.od_error, ERR_NOREMOTE);

    od_control.baud = 38400;
    od_control.od_error = ERR_NONE;
    EXPECT_TRUE(od_carrier());
    EXPECT_EQ(od_control.od_error, ERR_NONE);
    memory_link_hang_up();
    EXPECT_FALSE(od_carrier());
}

} // namespace
