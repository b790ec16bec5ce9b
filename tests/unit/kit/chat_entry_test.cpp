// Chat entry and the colour help: which typed lines become the composed slots in
// the window and the plain form, how the later lines line up under the first, and
// the help screen's back-quoted examples shown literally.
#include <gtest/gtest.h>

#include <string>

#include "door/memory_link.h"
#include "door/od.h"
#include "door/screen_model.h"
#include "hub_realm.h"
#include "igm_sdk/arena/chat_entry.h"
#include "igm_sdk/common/types.h"

using namespace kelvora;

namespace {

// The screen as it stood when the typist's marker first showed up: what the
// caller saw while the screen waited for keys.
ScreenModel seen;
// Guards the one snapshot of a test. The saved screen itself is not cleared between tests, so a
// test has to assert this flag before it looks at the screen.
bool seen_taken = false;
// Stands in for the door's clock, so it runs whenever the code under test asks for the time, as it
// does while waiting for keys. The screen is copied while keys are still queued and the marker is
// visible, and before typist_clock is called, so nothing that call does can alter the copy.
int64_t snapshot_clock() {
    const hub_test::Typist& t = hub_test::typist();
    if (!seen_taken && !t.keys.empty() &&
        od_screen_model().text().find(t.marker) != std::string::npos) {
        seen = od_screen_model();
        seen_taken = true;
    }
    return hub_test::typist_clock();
}

// Serves both as the window's title and as the marker the typist waits for.
constexpr char kTitle[] = "Personal Page to Node 2. Blank line to quit.";

// The first slot carries the sender's name: "Hi" is expected as "`Bright Green`Ann`Dark Green` :
// Hi" and a line end.
std::string first_line(const std::string& text) {
    return "`Bright Green`Ann`Dark Green` : " + text + "\n\r";
}
// "Ann" and " : " make six columns before the first line's text.
std::string later_line(const std::string& text) {
    return "      " + text + "`Dark Green`\n\r";
}

class ChatEntryTest : public hub_test::HubRealm {
  protected:
    void SetUp() override {
        // The base sets up first, so that the clock installed next is the one that stays.
        HubRealm::SetUp();
        od_set_clock(snapshot_clock);
        seen_taken = false;
    }

    // A struct around the array, as a function cannot return a bare array.
    struct Lines {
        std::string text[3];
    };
    // Runs one entry and returns the three slots. A first_char of 0 means that no key was typed
    // ahead.
    Lines enter(char first_char = 0) {
        char a[kTextSlotSize], b[kTextSlotSize], c[kTextSlotSize];
        // Leftovers of an earlier message must not survive an entry.
        std::snprintf(a, sizeof a, "old");
        std::snprintf(b, sizeof b, "old");
        std::snprintf(c, sizeof c, "old");
        GetChatLines(a, b, c, first_char, "Ann", kTitle);
        // The buffers end with this call, so their text is copied into strings.
        return {{a, b, c}};
    }
};

// An empty string among the expected lines means that the slot must come back empty, with no name,
// colour or line end in it.
struct ChatCase {
    const char* name;
    const char* keys;
    char first_char;
    std::string lines[3];
};

// Has to stand above the tables: they copy it during static initialisation, which follows the
// order of definition within a file.
const std::string kFull(kChatFieldLength, 'x');

// Enter on an empty field ends the entry, and Esc drops the field being typed but keeps the lines
// before it. In the last row the third back-quote opens a colour name that is not closed, so it is
// left out: "`red`don`t" becomes "`red`dont".
const ChatCase kWindowCases[] = {
    {"empty first field", "\r", 0, {"", "", ""}},
    {"Esc in the first field", "Hi\x1b", 0, {"", "", ""}},
    {"empty second field", "Hi\r\r", 0, {first_line("Hi"), "", ""}},
    {"Esc in the second field", "Hi\rThere\x1b", 0, {first_line("Hi"), "", ""}},
    {"Esc in the third field",
     "Hi\rThere\rYou\x1b",
     0,
     {first_line("Hi"), later_line("There"), ""}},
    {"three lines",
     "Hi\rThere\rYou\r",
     0,
     {first_line("Hi"), later_line("There"), later_line("You")}},
    // Without the accept when full, "There" would find no room and the Enter
    // after it would end the first field.
    {"full field taken without Enter",
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxThere\r\r",
     0,
     {first_line(kFull), later_line("There"), ""}},
    {"first character starts the first field", "hy\r\r", 'W', {first_line("Why"), "", ""}},
    // Left open, it would swallow the colour name that ends a later line.
    {"a colour code left open is closed",
     "`red`don`t\rI`ll\r\r",
     0,
     {first_line("`red`dont"), later_line("Ill"), ""}},
};

TEST_F(ChatEntryTest, WindowFormComposesTheLinesUpToABlankOrEsc) {
    for (const ChatCase& c : kWindowCases) {
        od_clr_scr();
        // Row 21, column 20 lies inside the window, which spans rows 19 to 23 and columns 11 to
        // 69. The word is therefore covered during the entry and must return to the same place,
        // after 20 line ends and 19 blanks.
        od_set_cursor(21, 20);
        od_printf("BEHIND");
        // Queued before the call, since GetChatLines does not return until the entry is over; the
        // keys are meant for the moment the title shows.
        hub_test::type_at_menu(kTitle, c.keys);
        const Lines got = enter(c.first_char);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(got.text[i], c.lines[i]) << c.name << ", line " << i + 1;
        }
        // The window is gone and what lay under it is back.
        EXPECT_EQ(od_screen_model().text(), std::string(20, '\n') + std::string(19, ' ') + "BEHIND")
            << c.name;
    }
}

TEST_F(ChatEntryTest, WindowFormShowsTheTitleAndAFieldOfFiftyThreeBlanks) {
    hub_test::type_at_menu(kTitle, "\r");
    // An empty first field ends the entry at once; the checks below look at the screen saved while
    // it waited.
    enter();
    ASSERT_TRUE(seen_taken);
    const std::string top = seen.row_text(19);
    EXPECT_NE(top.find(std::string(" ") + kTitle + " "), std::string::npos) << top;
    // Opposite corners of the frame. In a text attribute the low four bits are the foreground and
    // the next three the background, so 0x02 is green on black.
    EXPECT_EQ(seen.cell(19, 11).attribute, 0x02);
    EXPECT_EQ(seen.cell(23, 69).attribute, 0x02);
    for (int column = 12; column < 12 + kChatFieldLength; ++column) {
        // 0xB1 is the medium shade of code page 437, and 0x21 shows it in blue on green. The field
        // runs from column 12 to 64.
        EXPECT_EQ(seen.cell(20, column).ch, 0xB1) << column;
        EXPECT_EQ(seen.cell(20, column).attribute, 0x21) << column;
    }
    // The column right after the field must not be shaded, or the field would be longer than the
    // text it accepts.
    EXPECT_NE(seen.cell(20, 12 + kChatFieldLength).ch, 0xB1);
}

const ChatCase kPlainCases[] = {
    {"empty first answer", "\r", 0, {"", "", ""}},
    {"empty second answer", "Hello\r\r", 0, {first_line("Hello"), "", ""}},
    {"three answers",
     "Hello\rthere\ryou\r",
     0,
     {first_line("Hello"), later_line("there"), later_line("you")}},
    {"long answer cut to the field",
     "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxyyyyy\r\r",
     0,
     {first_line(kFull), "", ""}},
};

TEST_F(ChatEntryTest, PlainFormAsksNumberedLines) {
    // Without ANSI the same call takes the plain form.
    od_control.user_ansi = false;
    for (const ChatCase& c : kPlainCases) {
        od_clr_scr();
        // Typed straight away, as the plain form shows no title to wait for.
        memory_link_type(c.keys);
        const Lines got = enter();
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(got.text[i], c.lines[i]) << c.name << ", line " << i + 1;
        }
    }
    od_clr_scr();
    memory_link_type("Hello\rthere\r\r");
    enter();
    EXPECT_EQ(od_screen_model().text(), "You may enter three lines of chat at a time.\n"
                                        "Simply press enter if you don't want to enter a line.\n"
                                        " 1 - Hello\n"
                                        " 2 - there\n"
                                        " 3 -");
}

constexpr char kPressAnyKey[] = "< Press any key to continue >";

TEST_F(ChatEntryTest, ColourHelpWindowShowsBackQuotedNamesLiterally) {
    od_printf("UNDER");
    // Any key closes the help; the x stands for it and must not appear on the screen.
    hub_test::type_at_menu(kPressAnyKey, "x");
    ColorHelp();
    ASSERT_TRUE(seen_taken);
    // Rows 3 to 18 of the window from column 5, where its texts start.
    const auto gap = [](int blanks) { return std::string(static_cast<size_t>(blanks), ' '); };
    // One string for each of the rows 3 to 18, so row 15 is expected[12]. Blanks at the end are
    // left off, as the loop below trims them from the screen.
    const std::string expected[] = {
        "   If you want to use COLORS in your messages, just enclose the",
        " following color names in back-quotes (e.g. `red`) within your message.",
        "  To use the background colors or modifiers, use the following format",
        "          `[Modifier] [Foreground] on [Modifier] [Background]`.",
        "",
        "",
        gap(7) + "Foreground Colors" + gap(18) + "Background Colors",
        "  Black     Blue      Green" + gap(10) + "Black     Blue      Green",
        "  Cyan      Red       Magenta" + gap(8) + "Cyan      Red       Magenta",
        "  Brown     White     Yellow" + gap(9) + "Brown     White",
        "",
        gap(7) + "Color Modifiers" + gap(22) + "Some Examples",
        "  Bright    Dark    Flashing" + gap(7) + "`Blue on grey` `Bright red on blue`",
        gap(37) + "`Bright white on flashing red`",
        "",
        gap(20) + "< Press any key to continue >",
    };
    for (int row = 3; row <= 18; ++row) {
        // Index 4 is column 5, as columns count from 1.
        std::string inside = seen.row_text(row).substr(4, 72);
        // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole text
        // is erased and equals the empty string expected.
        inside.erase(inside.find_last_not_of(' ') + 1);
        EXPECT_EQ(inside, expected[row - 3]) << "row " << row;
    }
    EXPECT_NE(seen.row_text(2).find(" Color Help Screen "), std::string::npos);
    // The tilde names coloured the texts; the back-quoted ones stayed text.
    const int red_quote = 5 + static_cast<int>(expected[1].find('`'));
    EXPECT_EQ(seen.cell(4, red_quote).ch, '`');
    EXPECT_EQ(seen.cell(4, red_quote).attribute, 0x0A) << "bright green, as the line";
    // "COLORS" starts 22 characters into expected[0], which begins in column 5. The mask leaves
    // the foreground, here 4 for red.
    EXPECT_EQ(seen.cell(3, 5 + 22).attribute & 0x0F, 0x04) << "the C of COLORS in red";
    // In expected[12], 28 characters and a gap of 7 come before the first example, which puts its
    // back-quote in column 5 + 35 = 40.
    EXPECT_EQ(seen.cell(15, 40).ch, '`');
    EXPECT_EQ(seen.cell(15, 40).attribute, 0x71) << "blue on grey";
    // The second "Blue" of expected[7] starts at index 47, hence column 52. Its attribute 0x17 has
    // blue in the background bits.
    EXPECT_EQ(seen.cell(10, 52).attribute, 0x17) << "Blue as a background";
    // Everything as it was.
    EXPECT_EQ(od_control.colour_char, '`');
    EXPECT_EQ(od_screen_model().text(), "UNDER");
}

TEST_F(ChatEntryTest, ColourHelpPlainShowsBackQuotedNamesLiterally) {
    od_control.user_ansi = false;
    // The line end matters here: the plain help prints on from the cursor, so its title starts on
    // a row of its own.
    od_printf("UNDER\n\r");
    hub_test::type_at_menu(kPressAnyKey, "x");
    ColorHelp();
    ASSERT_TRUE(seen_taken);
    // The whole screen is compared, so a colour name taken as a code instead of text would show up
    // as a gap.
    EXPECT_EQ(seen.text(),
              "UNDER\n"
              "Color Help Screen\n"
              " (Note: you may not be able to see colors, but others will)\n"
              "   If you want to use COLORS in your messages, just enclose the\n"
              " following color names in back-quotes (e.g. `red`) within your message.\n"
              "  To use the background colors or modifiers, use the following format\n"
              "          `[Modifier] [Foreground] on [Modifier] [Background]`.\n"
              "Foreground Colors\n"
              "        Black     Blue      Green\n"
              "  Cyan      Red       Magenta\n"
              "  Brown     White     Yellow\n"
              "Background Colors          Black     Blue      Green\n"
              "  Cyan      Red       Magenta\n"
              "  Brown     White\n"
              "Color Modifiers  Bright    Dark    Flashing\n"
              "Some Examples       `Blue on grey` `Bright red on blue`\n"
              "  `Bright white on flashing red`\n"
              "                         < Press any key to continue >");
    // The back-quote must be the colour delimiter again, or later texts would print their colour
    // names instead of using them.
    EXPECT_EQ(od_control.colour_char, '`');
    EXPECT_EQ(od_screen_model().text(), "UNDER");
}

} // namespace
