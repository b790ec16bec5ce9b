// The colour names of od_printf: a back-quoted name such as "bright red on blue"
// describes the PC attribute the following text takes.
#pragma once

#include <string>
#include <string_view>

// The attribute a colour name selects, given the current attribute. Words are
// separated by blanks and compared without regard to case:
//   [bright|dark] [flashing|blinking] colour [on [bright|flashing] colour]
// in any order within each side of "on". Colours: black, blue, green, cyan, red,
// magenta, brown, yellow (bright brown, 14), white and grey (7). "bright black" is 8,
// "bright white" 15. Flashing, or a bright background, sets bit 7. Without a
// foreground colour the current one is kept (made dark unless "bright" is said);
// without "on" the background is black. Unknown words are ignored; a name with no
// known word (the empty name among them) returns current unchanged.
int colour_code_attribute(std::string_view name, int current);

// text as od_printf shows it with code as the colour-code character: every name
// between two code characters is gone with both of them, and a code character
// left without a partner is dropped alone.
std::string without_colour_codes(std::string_view text, char code);
