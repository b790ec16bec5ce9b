// A caller's way into the arena and around it, for the end-to-end tests of
// several nodes: what the program printed (its escape sequences left out, so a
// line is found after the arena has scrolled it away), notices answered, and
// entering under a handle. Waits across nodes are bounded generously.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "pty_session.h"
#include "realm_fixture.h"

namespace kelvora::e2e {

inline constexpr const char* kRealmMenuLastLine = "Q)uit back to L.O.R.D.";
inline constexpr const char* kPausePrompt = "< Press any key to continue >";
inline constexpr const char* kOnLineListTitle = "List of Players and NPCs On-line :";
// A pass of the arena sleeps about 300 ms and a loaded machine is slow.
inline constexpr auto kAcrossNodes = 15s;

// What the program printed from byte from on, without its escape sequences.
std::string printed(const PtySession& visit, size_t from = 0);
bool was_printed(const PtySession& visit, const std::string& text, size_t from = 0);
// Reads until text has been printed after from; false after kAcrossNodes.
bool wait_printed(PtySession& visit, const std::string& text, size_t from = 0);

bool shows(PtySession& visit, const std::string& text);
// Reads until text has left the screen; false after kAcrossNodes.
bool wait_gone(PtySession& visit, const char* text);
// Waits for a notice (a window, or the plain screen) and answers its key.
bool dismiss(PtySession& visit, const char* text);

// Starts a visit on node of realm and waits for the realm menu; fails the test
// (the visit is still returned) when the menu does not come.
std::unique_ptr<PtySession> arrive_at_menu(RealmFixture& realm, int node);

// From the realm menu through the arena's art to the handle prompt, where typed
// replaces the warrior's name (empty keeps it); then the on-line list shown on
// entry with this caller's handle, and its pause. Fails the test when a step
// does not come.
void enter_arena(PtySession& visit, const std::string& typed, const std::string& handle);

} // namespace kelvora::e2e
