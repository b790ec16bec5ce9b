// A caller whose connection stays open but who reads nothing more: a stalled
// client, a socket whose buffers are full, a terminal nobody reads. The node must
// not freeze on it: one SIGTERM ends the visit at once through its way out, and so
// does the inactivity time-out, with the record and the node information written
// back and the presence gone. A caller who keeps typing but never reads is ended
// by the time-out too, though the kernel's buffers hold megabytes before the
// program's own output ever waits.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "door/od.h"
#include "pty_session.h"
#include "realm_fixture.h"
#include "socket_visit.h"

namespace kelvora::e2e {
namespace {

constexpr const char* kMenuLastLine = "Q)uit back to L.O.R.D.";
constexpr auto kPatience = 15s;

// The caller's side, over a terminal or a socket, as far as a stall needs it.
struct StalledCaller {
    std::function<bool()> started;
    std::function<bool(std::chrono::milliseconds)> wait_menu;
    std::function<void(std::string_view)> type_unread;
    std::function<size_t()> unread;
    std::function<void(int)> kill;
    std::function<std::optional<int>(std::chrono::milliseconds)> wait_exit_unread;
};

StalledCaller over_terminal(std::shared_ptr<PtySession> visit) {
    return {
        [visit] { return visit->started(); },
        [visit](std::chrono::milliseconds timeout) {
            return visit->wait_for(kMenuLastLine, timeout);
        },
        [visit](std::string_view keys) { visit->send_unread(keys); },
        [visit] { return visit->unread_bytes(); },
        [visit](int sig) { visit->kill(sig); },
        [visit](std::chrono::milliseconds timeout) { return visit->wait_exit(timeout, false); }};
}

StalledCaller over_socket(std::shared_ptr<SocketVisit> visit) {
    return {
        [visit] { return visit->started(); },
        [visit](std::chrono::milliseconds timeout) {
            return visit->wait_text(kMenuLastLine, 0, timeout);
        },
        [visit](std::string_view keys) { visit->send_unread(keys); },
        [visit] { return visit->unread_bytes(); },
        [visit](int sig) { visit->kill(sig); },
        [visit](std::chrono::milliseconds timeout) { return visit->wait_exit(timeout, false); }};
}

struct StallCase {
    const char* name;
    bool socket;
    bool by_sysop; // SIGTERM; otherwise the inactivity time-out ends it
};

void PrintTo(const StallCase& test_case, std::ostream* out) {
    *out << test_case.name;
}

class StalledReaderTest : public ::testing::TestWithParam<StallCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(realm.ready()) << realm.setup_log();
        std::ofstream(realm.door_file("KELVORA.CFG"), std::ios::app) << "InactivityTimeout 20\n";
    }

    StalledCaller start() {
        const PtyOptions pty = realm.visit_options(1);
        if (!GetParam().socket) {
            return over_terminal(std::make_shared<PtySession>(pty));
        }
        SocketVisitOptions options;
        options.argv = pty.argv;
        options.env = pty.env;
        options.cwd = pty.cwd;
        // Small buffers at both ends, so that a few screens fill them.
        options.program_send_buffer = 4096;
        options.caller_receive_buffer = 4096;
        return over_socket(std::make_shared<SocketVisit>(options));
    }

    RealmFixture realm;
};

TEST_P(StalledReaderTest, EndsThroughTheWayOut) {
    StalledCaller caller = start();
    ASSERT_TRUE(caller.started());
    ASSERT_TRUE(caller.wait_menu(kPatience));
    const std::string written[] = {realm.lord_file("PLAYER.DAT"), realm.door_file("PLAYERS.INV"),
                                   realm.lord_file("INFO.1")};
    for (const std::string& path : written) {
        ASSERT_TRUE(realm.age(path)) << path;
    }

    // Keys that each draw the menu again (some 3 kB), typed by a caller who reads
    // nothing: far more than a terminal or a socket holds. Then what waits unread
    // stops growing: the line is full.
    for (int key = 0; key < 120; ++key) {
        caller.type_unread("x");
        usleep(40000);
    }
    size_t unread = caller.unread();
    int still = 0;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (still < 10 && std::chrono::steady_clock::now() < deadline) {
        usleep(100000);
        const size_t now_unread = caller.unread();
        still = now_unread > unread ? 0 : still + 1;
        unread = std::max(unread, now_unread);
    }
    ASSERT_EQ(still, 10) << "the line never filled";
    ASSERT_FALSE(caller.wait_exit_unread(0ms)) << "the visit ended by itself";

    if (GetParam().by_sysop) {
        caller.kill(SIGTERM);
        EXPECT_EQ(caller.wait_exit_unread(5s), OD_ERRORLEVEL_TERMINATED);
    } else {
        // The last key came just now; the time-out is 20 seconds.
        EXPECT_EQ(caller.wait_exit_unread(30s), OD_ERRORLEVEL_INACTIVITY);
    }
    const std::string log = read_file(realm.door_file("KELV001.LOG")).value_or("");
    EXPECT_NE(log.find(GetParam().by_sysop ? "Session ended: ended by the sysop"
                                           : "seconds (errorlevel 4)"),
              std::string::npos)
        << log;
    for (const std::string& path : written) {
        EXPECT_FALSE(realm.still_aged(path)) << path << " was not written at exit";
    }
    EXPECT_FALSE(path_exists(realm.door_file("ZUL_IGMS.1")));
    const std::optional<StoredWarrior> warrior = realm.read_warrior(0);
    ASSERT_TRUE(warrior && warrior->has_inventory);
}

INSTANTIATE_TEST_SUITE_P(Stalls, StalledReaderTest,
                         ::testing::Values(StallCase{"TerminalSysopEnds", false, true},
                                           StallCase{"TerminalInactivity", false, false},
                                           StallCase{"SocketSysopEnds", true, true},
                                           StallCase{"SocketInactivity", true, false}),
                         [](const ::testing::TestParamInfo<StallCase>& test_case) {
                             return test_case.param.name;
                         });

// The kernel's default buffers on the program's side (megabytes, at a menu of
// some 3 kB a key), a client whose small window fills with the first screens, and
// a key every half second for as long as the visit lasts.
TEST(TypistWhoNeverReads, IsEndedByTheInactivityTimeOut) {
    constexpr int kTimeoutSeconds = 10;
    RealmFixture realm;
    ASSERT_TRUE(realm.ready()) << realm.setup_log();
    std::ofstream(realm.door_file("KELVORA.CFG"), std::ios::app)
        << "InactivityTimeout " << kTimeoutSeconds << "\n";
    const PtyOptions pty = realm.visit_options(1);
    SocketVisitOptions options;
    options.argv = pty.argv;
    options.env = pty.env;
    options.cwd = pty.cwd;
    options.caller_receive_buffer = 4096;
    SocketVisit visit(options);
    ASSERT_TRUE(visit.started());
    ASSERT_TRUE(visit.wait_text(kMenuLastLine, 0, kPatience)) << visit.text();

    // Typing from here on, reading nothing: the client's window is full once what
    // waits unread at its end stops growing.
    auto next_key = std::chrono::steady_clock::now();
    auto type_when_due = [&] {
        if (std::chrono::steady_clock::now() >= next_key) {
            visit.send_unread("x");
            next_key += 500ms;
        }
    };
    size_t unread = visit.unread_bytes();
    auto last_growth = std::chrono::steady_clock::now();
    const auto fill_deadline = last_growth + 30s;
    while (std::chrono::steady_clock::now() - last_growth < 2s) {
        ASSERT_LT(std::chrono::steady_clock::now(), fill_deadline)
            << "the client's window never filled";
        type_when_due();
        usleep(50000);
        if (visit.unread_bytes() > unread) {
            unread = visit.unread_bytes();
            last_growth = std::chrono::steady_clock::now();
        }
    }
    const auto full = last_growth;

    std::optional<int> status;
    const auto give_up = full + std::chrono::seconds(kTimeoutSeconds) + 5s;
    while (!status && std::chrono::steady_clock::now() < give_up) {
        type_when_due();
        status = visit.wait_exit(50ms, false);
    }
    ASSERT_EQ(status, OD_ERRORLEVEL_INACTIVITY) << "still on line, the keys coming";
    const std::string log = read_file(realm.door_file("KELV001.LOG")).value_or("");
    EXPECT_NE(log.find("the caller read nothing for 10 seconds (errorlevel 4)"), std::string::npos)
        << log;
    EXPECT_FALSE(path_exists(realm.door_file("ZUL_IGMS.1")));
}

} // namespace
} // namespace kelvora::e2e
