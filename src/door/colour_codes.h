// The colour names of od_printf: a back-quoted name such as "bright red on blue"
// describes the PC attribute the following text takes; and a text as it shows
// once its colour codes are taken out, or as a caller's eye reads it.
#pragma once

#include <optional>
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

// Whether name selects the same attribute whatever the current one is: it says
// its foreground colour.
bool colour_name_sets_all(std::string_view name);

// The shortest way this parser reads name alike from every current attribute
// ("Dark Green" is "green", "dark yellow" "brown"); nullopt when the name has no
// known word and so changes nothing. A name without a foreground colour depends
// on the current attribute and comes back as it stands.
std::optional<std::string> shortest_colour_name(std::string_view name);

// text as od_printf shows it with code as the colour-code character: every name
// between two code characters is gone with both of them, and a code character
// left without a partner is dropped alone.
std::string without_colour_codes(std::string_view text, char code);

// text with its code character without a partner (the last one, when they are
// odd in number) taken out. It shows as before, and put in front of other text it
// can no longer pair with a code character there and swallow what lies between.
std::string with_closed_colour_codes(std::string_view text, char code);

// Whether any colour name of text changes the attribute.
bool changes_colour(std::string_view text, char code);

// text as a caller's eye reads it when start is the attribute in force before it:
// the colour codes gone as od_printf takes them, and every character drawn in its
// own background's colour (black on black, red on red) given as a blank.
std::string visible_text(std::string_view text, char code, int start);
