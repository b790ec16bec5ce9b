// Names and nodes: whether an arena handle may be taken, which node or
// non-player warrior a typed answer means, and the list of who is on line. All
// of it is read from the presence files (ZUL_IGMS.<n>, INCHAT.<n>) and the roster.
#pragma once

namespace kelvora {

// Handles and names are compared as a caller's eye reads them: without the colour
// codes the toolkit interprets and without control bytes; every blank-looking
// character (blank, CP437's no-break space 0xFF) and every character drawn in its
// background's colour is an empty cell, a run of them one blank, none at either
// end; then without regard to case. Two names that read alike in a line of any
// foreground colour are the same name. Texts read from other nodes' files are
// cleaned of control bytes, and of a colour code they leave open, before they
// are compared, shown or copied.

// 0 when handle may be used in the arena; -1 after printing why it may not: it
// shows as a number or as nothing, or looks like a handle in use on a node or a
// name of the roster (one's own warrior name is always allowed).
int CheckHandle(const char* handle);

// Resolves answer (a node number, a handle, a warrior name or part of one) into
// opponent and opponent_node (-4 for a non-player warrior). arena 1 accepts only
// callers inside the arena (by handle) and non-player warriors; arena 0 any caller
// inside one of the series' modules by warrior name, then callers inside the arena
// by handle, the target keeping its warrior name. 0 when a target was taken; -1
// after printing why none was.
int CheckInput(const char* answer, int arena);

// Saves the screen into `screen`, then shows every node with its caller and
// module, arena handles and the living non-player warriors. The caller of this
// pauses and restores the screen.
void ListOnLine();

// Whether text is a node number: the exact decimal form of a value other than 0
// ("7" is, "07", "7a", "0" and "" are not).
bool is_node_number(const char* text);

} // namespace kelvora
