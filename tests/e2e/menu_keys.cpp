// Typing at the realm's menus with retries.
#include "menu_keys.h"

namespace kelvora::e2e {

bool press(PtySession& visit, const char* key, const char* expected) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        visit.send(key);
        if (visit.wait_for(expected, 2s)) {
            return true;
        }
    }
    return false;
}

bool press_slow(PtySession& visit, const char* key, const char* expected,
                std::chrono::milliseconds timeout) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Takes in output already waiting, so that late bytes from before the key are not mistaken
        // for an answer to it.
        visit.pump(0ms);
        const size_t before = visit.output().size();
        visit.send(key);
        if (visit.wait_for(expected, 2s)) {
            return true;
        }
        // Any new byte means the key was taken. Typing it again could answer the next prompt, so
        // from here on it only waits.
        if (visit.output().size() > before) {
            return visit.wait_for(expected, timeout);
        }
    }
    return false;
}

std::optional<int> quit(PtySession& visit) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        visit.send("Q");
        // Tests whether a status came, not its value, so exit code 0 is returned too.
        if (std::optional<int> status = visit.wait_exit(2s)) {
            return status;
        }
    }
    return std::nullopt;
}

} // namespace kelvora::e2e
