// Ctrl-C and Ctrl-\ typed while the program starts, before it has the caller's
// terminal in raw mode: a host that leaves the terminal in its own mode lets them
// raise signals then, and they must not end the visit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "menu_keys.h"
#include "pty_session.h"
#include "realm_fixture.h"

namespace kelvora::e2e {
namespace {

// The signals pid ignores, from /proc; nullopt when it is gone.
std::optional<unsigned long long> ignored_signals(pid_t pid) {
    const std::optional<std::string> status = read_file("/proc/" + std::to_string(pid) + "/status");
    if (!status) {
        return std::nullopt;
    }
    const size_t at = status->find("SigIgn:");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    return std::strtoull(status->c_str() + at + 7, nullptr, 16);
}

constexpr unsigned long long kBreakSignals = 1ull << (SIGINT - 1) | 1ull << (SIGQUIT - 1);

TEST(BreakKeysTest, TypedWhileTheProgramStartsTheyEndNothing) {
    RealmFixture realm;
    ASSERT_TRUE(realm.ready()) << realm.setup_log();
    // Another node holding the node information keeps the start waiting in its
    // retries (well under half a second of them), before the terminal is raw.
    const int info = open(realm.lord_file("INFO.1").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(info, 0);
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(info, F_OFD_SETLK, &whole), 0);
    PtySession visit(realm.visit_options(1));
    ASSERT_TRUE(visit.started());

    // Caught there, while it holds the two signals and the terminal still raises
    // them: stopped, let have the file, typed at, and let go.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    bool holding = false;
    while (!holding && std::chrono::steady_clock::now() < deadline) {
        const std::optional<unsigned long long> ignored = ignored_signals(visit.pid());
        ASSERT_TRUE(ignored) << "the program ended while starting";
        holding = (*ignored & kBreakSignals) == kBreakSignals;
        if (!holding) {
            usleep(200);
        }
    }
    visit.kill(SIGSTOP);
    close(info);
    ASSERT_TRUE(holding) << "the program never held Ctrl-C and Ctrl-\\ while it started";
    visit.send("\x03\x1c");
    usleep(200000); // the terminal raises the signals meanwhile
    visit.kill(SIGCONT);

    ASSERT_TRUE(visit.wait_for("Q)uit back to L.O.R.D.", 15s)) << visit.screen_text();
    const std::optional<unsigned long long> ignored = ignored_signals(visit.pid());
    ASSERT_TRUE(ignored);
    EXPECT_EQ(*ignored & kBreakSignals, 0u) << "the signals were not given back";
    EXPECT_EQ(quit(visit), 0) << visit.screen_text();
}

} // namespace
} // namespace kelvora::e2e
