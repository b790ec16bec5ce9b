// ColorHelp: the screen that teaches callers the colour names they may put in
// their messages. Its examples show the names between back-quotes literally, so
// those texts are printed with the tilde as the colour-code character.
#include "door/od.h"
#include "igm_sdk/arena/chat_entry.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/screen/prompts.h"

namespace kelvora {

namespace {

constexpr char kTilde = '~';
constexpr char kBackQuote = '`';

// One text of the help: the code character it is written for, a format and the
// strings it takes (unused ones are passed and ignored).
struct HelpText {
    char code;
    const char* format;
    const char* args[3];
};

// The opening lines explain the back-quotes by showing them.
constexpr HelpText kIntro[] = {
    {kTilde,
     "   ~Bright Green~If you want to use "
     "~Red~C~Blue~O~Bright White~L~Yellow~O~Cyan~R~MAGENTA~S~Bright Green~ in your messages, just "
     "enclose the ",
     {}},
    {kTilde,
     " ~bright green~following color names in back-quotes (e.g. `red`) within your message.",
     {}},
    {kTilde,
     "  ~bright green~To use the background colors or modifiers, use the following format",
     {}},
    {kTilde, "          ~Bright green~`[Modifier] [Foreground] on [Modifier] [Background]`.", {}},
};

constexpr const char* kTitleFormat = "`bright green`%-25s";

// Each colour shown in itself, on the left as a foreground, on the right as a
// background.
constexpr HelpText kForeground[] = {
    {kBackQuote, "`bright Black`%-10s`Blue`%-10s`Green`%-10s``", {"  Black", "  Blue", "  Green"}},
    {kBackQuote, "`Cyan`%-10s`red`%-10s`Magenta`%-10s``", {"  Cyan", "  Red", "  Magenta"}},
    {kBackQuote, "`brown`%-10s`white`%-10s`yellow`%-10s``", {"  Brown", "  White", "  Yellow"}},
};
constexpr HelpText kBackground[] = {
    {kBackQuote,
     "`white on black`%-10s`white on blue`%-10s`white on green`%-10s``",
     {"  Black", "  Blue", "  Green"}},
    {kBackQuote,
     "`white on Cyan`%-10s`white on red`%-10s`white on Magenta`%-10s``",
     {"  Cyan", "  Red", "  Magenta"}},
    {kBackQuote, "`white on brown`%-10s`black on white`%-10s``", {"  Brown", "  White"}},
};

constexpr HelpText kModifiersTitle = {kBackQuote, "`bright green`Color Modifiers", {}};
constexpr HelpText kModifiers = {
    kBackQuote, "  `Bright green`Bright    `Dark green`Dark    `Green on Flashing`Flashing``", {}};
constexpr HelpText kExamplesTitle = {kTilde, "~bright green~%-20s", {"Some Examples"}};
constexpr HelpText kExamples[] = {
    {kTilde, "~blue on grey~`Blue on grey`~~ ~bright red on blue~`Bright red on blue`~~", {}},
    {kTilde, "  ~bright white on flashing red~`Bright white on flashing red`~~", {}},
};

void print(const HelpText& text) {
    od_control.colour_char = text.code;
    const char* a = text.args[0] != nullptr ? text.args[0] : "";
    const char* b = text.args[1] != nullptr ? text.args[1] : "";
    const char* c = text.args[2] != nullptr ? text.args[2] : "";
    od_printf(text.format, a, b, c);
}

void print_line(const HelpText& text) {
    print(text);
    od_printf("\n\r");
}

// The window form: every text at its place.
struct PlacedText {
    int row;
    int column;
    HelpText text;
};

constexpr HelpText kForegroundTitle = {kBackQuote, kTitleFormat, {"Foreground Colors"}};
constexpr HelpText kBackgroundTitle = {kBackQuote, kTitleFormat, {"Background Colors"}};
constexpr HelpText kPressAnyKey = {
    kBackQuote, "`dark green`< `bright green`Press any key to continue`dark green` >", {}};

constexpr PlacedText kWindowTexts[] = {
    {3, 5, kIntro[0]},         {4, 5, kIntro[1]},         {5, 5, kIntro[2]},
    {6, 5, kIntro[3]},         {9, 12, kForegroundTitle}, {9, 47, kBackgroundTitle},
    {10, 5, kForeground[0]},   {10, 40, kBackground[0]},  {11, 5, kForeground[1]},
    {11, 40, kBackground[1]},  {12, 5, kForeground[2]},   {12, 40, kBackground[2]},
    {14, 12, kModifiersTitle}, {15, 5, kModifiers},       {14, 49, kExamplesTitle},
    {15, 40, kExamples[0]},    {16, 40, kExamples[1]},    {18, 25, kPressAnyKey},
};

void show_window_form() {
    od_clr_scr();
    OdWindow* window = od_window_create(3, 2, 77, 19, "Color Help Screen", 0x02, 0x0A, 0x02, 0);
    for (const PlacedText& placed : kWindowTexts) {
        od_set_cursor(placed.row, placed.column);
        print(placed.text);
    }
    od_control.colour_char = kBackQuote;
    od_get_key(true);
    od_window_remove(window);
}

// The plain form runs the same texts down the screen. The foreground title carries
// its line end inside the padded field, and the background, modifier and example
// titles have none, so their first row follows on the title's line.
void show_plain_form() {
    od_control.colour_char = kBackQuote;
    od_printf("`Bright Green`Color Help Screen\n\r `Dark Green`(Note: you may not be able to see "
              "colors, but others will)\n\r");
    for (const HelpText& text : kIntro) {
        print_line(text);
    }
    print({kBackQuote, kTitleFormat, {"Foreground Colors\n\r"}});
    for (const HelpText& text : kForeground) {
        print_line(text);
    }
    print(kBackgroundTitle);
    for (const HelpText& text : kBackground) {
        print_line(text);
    }
    print(kModifiersTitle);
    print_line(kModifiers);
    print(kExamplesTitle);
    for (const HelpText& text : kExamples) {
        print_line(text);
    }
    od_control.colour_char = kBackQuote;
    pause();
}

} // namespace

void ColorHelp() {
    const char colour_char = od_control.colour_char;
    od_save_screen(screen);
    if (od_control.user_ansi || od_control.user_avatar || od_control.user_rip) {
        show_window_form();
    } else {
        show_plain_form();
    }
    od_control.colour_char = colour_char;
    od_restore_screen(screen);
}

} // namespace kelvora
