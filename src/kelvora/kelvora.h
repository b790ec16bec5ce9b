// The program itself: its entry, the realm's main menu with the journeys to the
// sibling modules, the configuration line handler and the re-reading of the
// host's node information after a journey.
#pragma once

namespace kelvora {

// The process entry; main hands over at once.
int kelvora_main(int argc, char** argv);

// Prints the usage text on standard output.
void command_line();

// The handler of every KELVORA.CFG line (the keyword arrives upper-cased).
void MyConfig(char* keyword, char* value);

// Re-reads INFO.<node> after a sibling module: the fairy, the time left, the
// alias, the names and clean mode (on, never off). An error ends the process at
// once with errorlevel 1, without the exit steps.
void rereadlordinfo();

// The realm's main menu, until the caller presses Q.
void Title();

// Brings the session up to date after a sibling module has returned; does not
// return when the caller died inside it.
void UpdateZUL_IGMS();

// The visible width of a text with colour codes: what lies between two colour
// code characters and the line-end characters take no columns.
int visible_width(const char* text);

} // namespace kelvora
