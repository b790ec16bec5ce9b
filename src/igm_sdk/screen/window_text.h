// One row of text inside a window: texts that come from other nodes or from a
// sysop's catalogue may be longer than the window is wide, and must not run over
// its border.
#pragma once

#include <string>

namespace kelvora {

// text as one window row: its colour codes kept, at most width characters shown,
// cut at its first line end, with control characters (which could move the
// cursor) left out. A colour-code character without its closing one shows
// nothing, as od_printf shows it.
std::string fit_to_row(const char* text, int width);

// Prints fit_to_row(text, width) at the cursor.
void print_in_row(const char* text, int width);

} // namespace kelvora
