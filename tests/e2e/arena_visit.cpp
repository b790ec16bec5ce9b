// Reading what a node printed and walking a caller into the arena.
#include "arena_visit.h"

#include <gtest/gtest.h>

#include "menu_keys.h"

namespace kelvora::e2e {

// Here from is an offset into the raw output, not into the returned text, so a size taken from
// output() earlier fits. It should not fall inside an escape sequence, whose tail would then be
// kept as text.
std::string printed(const PtySession& visit, size_t from) {
    const std::string& out = visit.output();
    std::string text;
    for (size_t i = from; i < out.size(); ++i) {
        if (out[i] != '\x1b') {
            text += out[i];
            continue;
        }
        // For ESC [ 2 J, i skips to the 2 (0x32, below 0x40) and stops on J (0x4a); the for loop's
        // own step then passes J. A sequence still cut off at the end of the output adds nothing.
        if (i + 1 < out.size() && out[i + 1] == '[') {
            i += 2;
            while (i < out.size() && (out[i] < 0x40 || out[i] > 0x7e)) {
                ++i; // parameters and intermediates, up to the final byte
            }
        } else {
            // Any other escape is taken as two bytes long.
            ++i;
        }
    }
    return text;
}

bool was_printed(const PtySession& visit, const std::string& text, size_t from) {
    return printed(visit, from).find(text) != std::string::npos;
}

// The whole stretch is stripped anew on each pass, because a sequence or the text itself may
// arrive in pieces.
bool wait_printed(PtySession& visit, const std::string& text, size_t from) {
    const auto until = std::chrono::steady_clock::now() + kAcrossNodes;
    while (!was_printed(visit, text, from)) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        visit.pump(50ms);
    }
    return true;
}

bool shows(PtySession& visit, const std::string& text) {
    return visit.screen_text().find(text) != std::string::npos;
}

// True at once if text was never on the screen, so wait for it to appear first, as dismiss does.
bool wait_gone(PtySession& visit, const char* text) {
    const auto until = std::chrono::steady_clock::now() + kAcrossNodes;
    while (shows(visit, text)) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        visit.pump(50ms);
    }
    return true;
}

bool dismiss(PtySession& visit, const char* text) {
    if (!visit.wait_for(text, kAcrossNodes)) {
        return false;
    }
    visit.send(" ");
    return wait_gone(visit, text);
}

// A missing menu is recorded as a failure but the session is still returned; check HasFailure()
// before going on.
std::unique_ptr<PtySession> arrive_at_menu(RealmFixture& realm, int node) {
    std::unique_ptr<PtySession> visit = realm.start_visit(node);
    EXPECT_TRUE(visit->wait_for(kRealmMenuLastLine, kAcrossNodes)) << "node " << node << "\n"
                                                                   << visit->screen_text();
    return visit;
}

// An ASSERT here ends only this function, so the caller must check for failure. handle is the name
// the arena is expected to show, which differs from typed when that is empty and the prompt's name
// is kept.
void enter_arena(PtySession& visit, const std::string& typed, const std::string& handle) {
    ASSERT_TRUE(press_slow(visit, "H", kPausePrompt)) << visit.screen_text();
    visit.send(" ");
    ASSERT_TRUE(visit.wait_for("Enter the handle you want to use in the arena :", kAcrossNodes))
        << visit.screen_text();
    visit.send(typed + "\r");
    ASSERT_TRUE(visit.wait_for("(In the Arena as " + handle + ")", kAcrossNodes))
        << visit.screen_text();
    ASSERT_TRUE(visit.wait_for(kPausePrompt)) << visit.screen_text();
    visit.send(" ");
    ASSERT_TRUE(wait_gone(visit, kOnLineListTitle)) << visit.screen_text();
}

} // namespace kelvora::e2e
