// Two callers in the arena, one of them up to no good: a handle that shows like
// the other's is refused, a notice typed as an action command goes nowhere, a
// page answered with the other's handle reaches that caller, and a chat line cut
// to its slot shows no half of a colour name.
#include <gtest/gtest.h>

#include <string>

#include "menu_keys.h"
#include "pty_session.h"
#include "realm_fixture.h"

namespace kelvora::e2e {
namespace {

constexpr const char* kMenuLastLine = "Q)uit back to L.O.R.D.";
constexpr const char* kPause = "< Press any key to continue >";
constexpr const char* kHandlePrompt = "Enter the handle you want to use in the arena :";
constexpr const char* kStatusBar = "Use /? for a menu of commands.";
// Waits across nodes are bounded generously and end as soon as the text shows.
constexpr auto kAcross = 15s;

// What the program printed from byte from on, without its escape sequences, so
// that a line is found even after the arena has scrolled it away.
std::string printed(const PtySession& visit, size_t from = 0) {
    const std::string& out = visit.output();
    std::string text;
    for (size_t i = from; i < out.size(); ++i) {
        if (out[i] != '\x1b') {
            text += out[i];
        } else if (i + 1 < out.size() && out[i + 1] == '[') {
            for (i += 2; i < out.size() && (out[i] < 0x40 || out[i] > 0x7e); ++i) {
            }
        } else {
            ++i;
        }
    }
    return text;
}

bool wait_printed(PtySession& visit, const std::string& text, size_t from = 0) {
    const auto until = std::chrono::steady_clock::now() + kAcross;
    while (printed(visit, from).find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        visit.pump(50ms);
    }
    return true;
}

bool was_printed(const PtySession& visit, const std::string& text, size_t from = 0) {
    return printed(visit, from).find(text) != std::string::npos;
}

bool dismiss(PtySession& visit, const std::string& text) {
    if (!visit.wait_for(text, kAcross)) {
        return false;
    }
    visit.send(" ");
    const auto until = std::chrono::steady_clock::now() + kAcross;
    while (visit.screen_text().find(text) != std::string::npos) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        visit.pump(50ms);
    }
    return true;
}

// Node 1 holds account 0 (Sir Galahad), node 2 account 1 (Lady Rowena).
class HostileCallersTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(realm.ready()) << realm.setup_log(); }

    std::unique_ptr<PtySession> arrive(int node) {
        std::unique_ptr<PtySession> visit = realm.start_visit(node);
        EXPECT_TRUE(visit->wait_for(kMenuLastLine, kAcross)) << visit->screen_text();
        return visit;
    }

    // From the realm menu to the handle prompt, where typed replaces the name.
    static void ask_for_handle(PtySession& visit, const std::string& typed) {
        ASSERT_TRUE(press_slow(visit, "H", kPause)) << visit.screen_text();
        visit.send(" ");
        ASSERT_TRUE(visit.wait_for(kHandlePrompt, kAcross)) << visit.screen_text();
        visit.send(typed + "\r");
    }

    // The on-line list shown on entry and its pause, then the status bar.
    static void settle_in(PtySession& visit, const std::string& handle) {
        ASSERT_TRUE(visit.wait_for("(In the Arena as " + handle + ")", kAcross))
            << visit.screen_text();
        ASSERT_TRUE(visit.wait_for(kPause)) << visit.screen_text();
        visit.send(" ");
        ASSERT_TRUE(visit.wait_for(kStatusBar, kAcross)) << visit.screen_text();
    }

    // A prompt of the arena and the answer to it.
    static void answer(PtySession& visit, const char* keys, const std::string& prompt,
                       const std::string& reply) {
        const size_t from = visit.output().size();
        visit.send(keys);
        ASSERT_TRUE(wait_printed(visit, prompt, from)) << printed(visit, from);
        visit.send(reply);
    }

    RealmFixture realm{RealmOptions{8, 2, false}};
};

TEST_F(HostileCallersTest, ForgedHandlesAndNoticesGoNowhereAndAPageFindsAHandle) {
    std::unique_ptr<PtySession> first = arrive(1);
    std::unique_ptr<PtySession> second = arrive(2);
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(dismiss(*first, "Lady Rowena has arrived at")) << first->screen_text();
    ask_for_handle(*first, "Vic");
    settle_in(*first, "Vic");
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(dismiss(*second, "Vic has entered the Arena of Warriors!"))
        << second->screen_text();

    // Vi``c shows as Vic.
    ask_for_handle(*second, "Vi``c");
    ASSERT_TRUE(second->wait_for("Vic is already in use on node 1.", kAcross))
        << second->screen_text();
    EXPECT_TRUE(second->wait_for("For now, your handle will be Lady Rowena."))
        << second->screen_text();
    ASSERT_TRUE(second->wait_for(kPause)) << second->screen_text();
    second->send(" ");
    settle_in(*second, "Lady Rowena");
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(wait_printed(*first, "Lady Rowena has entered the Arena of Warriors!"))
        << printed(*first);
    const size_t watched = first->output().size();

    // Only the program tells of a death.
    answer(*second, "\\", "Enter the action command", "DEAD!USER\r");
    answer(*second, "", "Enter handle, node", "Vic\r");
    const size_t refused = second->output().size();
    EXPECT_TRUE(wait_printed(*second, "What?!?!", refused)) << printed(*second, refused);

    // The page travels in the same queue behind anything the forgery had sent.
    answer(*second, "/P", "Page which node", "vic\r");
    answer(*second, "", "Send a personal page (y / N) ?:", "n");
    EXPECT_TRUE(
        wait_printed(*first, "Lady Rowena is paging you from the Arena of Warriors!", watched))
        << printed(*first, watched);
    EXPECT_FALSE(was_printed(*first, "has been killed", watched)) << printed(*first, watched);

    // A 20-character handle and a 70-character line do not fit one slot; the
    // cut falls before the colour name at its end.
    answer(*second, "/H", "Enter your new arena handle: ", "Abcdefghijklmnopqrst\r");
    ASSERT_TRUE(wait_printed(*first, "Lady Rowena is now known as Abcdefghijklmnopqrst."))
        << printed(*first);
    const std::string typed(58, 't');
    second->send(typed + "`bright red`");
    EXPECT_TRUE(wait_printed(*first, "Abcdefghijklmnopqrst : " + typed + "\n\r", watched))
        << printed(*first, watched);
    EXPECT_FALSE(was_printed(*first, "bright", watched)) << printed(*first, watched);

    second->send("/E");
    ASSERT_TRUE(second->wait_for(kMenuLastLine, kAcross)) << second->screen_text();
    EXPECT_EQ(quit(*second), 0) << second->screen_text();
    first->send("/E");
    ASSERT_TRUE(first->wait_for(kMenuLastLine, kAcross)) << first->screen_text();
    EXPECT_EQ(quit(*first), 0) << first->screen_text();
}

} // namespace
} // namespace kelvora::e2e
