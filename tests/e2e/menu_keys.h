// Typing at the realm's menus the way a patient caller does. A menu drops keys
// typed before it asks for one, and a key can slip in between the menu reaching
// the screen and the program asking; so a key that brought nothing is typed again.
#pragma once

#include <optional>

#include "pty_session.h"

namespace kelvora::e2e {

// Types key until expected is on the screen; false after three tries.
bool press(PtySession& visit, const char* key, const char* expected);

// Types key until expected is on the screen, for keys whose screen can be slow to
// come (art): typed again only when the program wrote nothing at all in answer
// (the menu dropped it), else waited for up to timeout; false when it never came.
bool press_slow(PtySession& visit, const char* key, const char* expected,
                std::chrono::milliseconds timeout = 10s);

// Q at the realm menu, typed again when it was not taken; the exit code, nullopt
// when the program did not end.
std::optional<int> quit(PtySession& visit);

} // namespace kelvora::e2e
