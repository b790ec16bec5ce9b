// Typing at the realm's menus the way a patient caller does. A menu drops keys
// typed before it asks for one, and a key can slip in between the menu reaching
// the screen and the program asking; so a key that brought nothing is typed again.
#pragma once

#include <optional>

#include "pty_session.h"

namespace kelvora::e2e {

// Types key until expected is on the screen; false after three tries.
bool press(PtySession& visit, const char* key, const char* expected);

// Q at the realm menu, typed again when it was not taken; the exit code, nullopt
// when the program did not end.
std::optional<int> quit(PtySession& visit);

} // namespace kelvora::e2e
