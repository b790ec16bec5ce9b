// Output to the caller: colour codes to minimal SGR, plain callers without escape
// codes, clearing, files, scrolling and boxes, each checked on the wire and in the
// screen model.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "screen_fixture.h"

namespace {

using Output = ScreenTest;

TEST_F(Output, LongTextIsSentWhole) {
    // More than the 2000 cells of a whole screen, so a formatter with a small fixed buffer would
    // cut it and lose the colour change after it.
    const std::string body(5000, 'x');
    od_printf("`bright red`%s`green`end", body.c_str());
    // The first change resets the terminal, whose colours are unknown until then.
    EXPECT_EQ(take(), "\x1b[0;40;1;31m" + body + "\x1b[0;40;32mend");
    EXPECT_EQ(screen().attribute(), 0x02);
}

// Attributes are PC text bytes: the low three bits are the foreground, bit 3 is bright, bits 4 to
// 6 the background and bit 7 blink. Red and blue trade places between these numbers and SGR, so
// background 1 in 0x1F is sent as 44.
struct AttributeCase {
    int from;
    int to;
    const char* sent;
};

TEST_F(Output, AttributeChangesAreMinimal) {
    // Only the parts that differ are sent: 0x02 to 0x71 changes both colours and gives 34;47,
    // while 0x71 to 0x01 keeps the foreground and gives just 40. Bright and blink are switched off
    // by a 0, which also drops the colours, so both are then sent again.
    const AttributeCase cases[] = {
        {0x07, 0x07, ""},
        {0x07, 0x0F, "\x1b[1m"},
        {0x0F, 0x07, "\x1b[0;37;40m"}, // bright off needs a reset
        {0x07, 0x1F, "\x1b[1;44m"},
        {0x0A, 0x0C, "\x1b[31m"},
        {0x8C, 0x0C, "\x1b[0;40;1;31m"}, // blink off needs a reset
        {0x02, 0x71, "\x1b[34;47m"},
        {0x71, 0x01, "\x1b[40m"},
        {0x07, 0x8E, "\x1b[1;5;33m"},
        {0x4E, 0x06, "\x1b[0;40;33m"},
    };
    for (const AttributeCase& c : cases) {
        od_set_attrib(c.from);
        // Drops what it took to reach the starting attribute, which depends on the row before.
        take();
        od_set_attrib(c.to);
        EXPECT_EQ(take(), c.sent) << c.from << " to " << c.to;
        EXPECT_EQ(screen().attribute(), c.to);
    }
}

struct CodeCase {
    const char* format;
    const char* sent; // after a first od_set_attrib(7)
};

TEST_F(Output, ColourCodesInText) {
    // Every row starts from 0x07, so "Dark Green" needs only 32; the name matches in any case, and
    // its second use sends nothing as the colour is already set.
    const CodeCase cases[] = {
        {"`bright green`Hi", "\x1b[1;32mHi"},
        {"a``b", "ab"},                      // the empty name changes nothing
        {"`red`a`red`b", "\x1b[31mab"},      // no change, nothing sent
        {"a`bright red b", "abright red b"}, // unterminated: the rest as text
        {"`nonsense`x", "x"},
        {"50%% done", "50% done"},
        {"`Dark Green`%d`dark green`", "\x1b[32m42"},
    };
    for (const CodeCase& c : cases) {
        od_set_attrib(0x07);
        take();
        // The 42 is for the one row with %d; printf formats ignore arguments they do not use.
        od_printf(c.format, 42);
        EXPECT_EQ(take(), c.sent) << c.format;
    }
}

TEST_F(Output, CodeCharacterIsSettableAndCodesCanBeOff) {
    od_set_attrib(0x07);
    take();
    od_control.colour_char = '~';
    // With ~ as the code character the backquotes are ordinary text, and the closing ~~ is an
    // empty name that sends nothing.
    od_printf("~red~`red` in quotes~~");
    EXPECT_EQ(take(), "\x1b[31m`red` in quotes");
    od_control.colour_char = '`';
    od_control.colour_codes = false;
    od_printf("`green`plain");
    EXPECT_EQ(take(), "`green`plain");
}

TEST_F(Output, PlainCallersGetNoEscapeCodes) {
    od_control.user_ansi = false;
    od_printf("`bright red on blue`Hello `green`there\n\r");
    od_set_attrib(0x1F);
    // Calls that need cursor movement refuse and send nothing, whereas the two clearing calls
    // below have a plain substitute.
    EXPECT_FALSE(od_set_cursor(5, 5));
    EXPECT_FALSE(od_scroll(1, 3, 80, 23, 1, 0));
    EXPECT_FALSE(od_draw_box(1, 1, 10, 5));
    od_clr_line();
    od_clr_scr();
    od_printf("after");
    // od_clr_line at column 1: blanks to column 79 and back.
    EXPECT_EQ(take(), "Hello there\n\r" + std::string(79, ' ') + std::string(79, '\b') +
                          "\x0c"
                          "after");
    EXPECT_EQ(screen().text(), "after");
}

TEST_F(Output, EveryAnsiFlagCountsAsAnsi) {
    for (int flag = 0; flag < 3; ++flag) {
        door_reset_control();
        // Just one flag is on in each pass, so each must be enough by itself.
        od_control.user_ansi = flag == 0;
        od_control.user_avatar = flag == 1;
        od_control.user_rip = flag == 2;
        EXPECT_TRUE(od_set_cursor(2, 3)) << flag;
        EXPECT_EQ(take(), "\x1b[2;3H") << flag;
    }
}

TEST_F(Output, ClearScreen) {
    // Leaves a red background in force: many terminals clear with the current background, so the
    // colour has to change before the clear is sent.
    od_printf("`bright white on red`junk");
    od_set_cursor(10, 10);
    take();
    od_clr_scr();
    // Cleared in white on black, whatever the terminal's own colours are.
    EXPECT_EQ(take(), "\x1b[0;37;40m\x1b[2J\x1b[H");
    EXPECT_EQ(screen().text(), "");
    EXPECT_EQ(screen().cell(10, 10).attribute, 0x07);
    EXPECT_EQ(screen().cursor_row(), 1);
    EXPECT_EQ(screen().attribute(), 0x07);

    od_control.user_ansi = false;
    od_printf("more junk");
    take();
    od_clr_scr();
    EXPECT_EQ(take(), "\x0c");
    EXPECT_EQ(screen().text(), "");
}

TEST_F(Output, RipResetOnClearReachesOnlyTheTerminal) {
    od_control.user_ansi = false;
    od_control.user_rip = true;
    od_control.rip_reset_on_clear = true;
    od_clr_scr();
    const std::string out = take();
    EXPECT_EQ(out.find("!|*"), 2u) << testing::PrintToString(out);
    // Had the RIP command been fed to the model, it would stand there as text.
    EXPECT_EQ(screen().text(), "");
}

TEST_F(Output, ClearLine) {
    // The cursor goes back to column 4, so the clear starts at the d and leaves "abc".
    od_printf("abcdefghij\x1b[1;4H`bright red flashing`");
    take();
    od_clr_line();
    EXPECT_EQ(screen().row_text(1), "abc");
    // Cleared in the plain attribute, not in a blink some terminals draw as a bar;
    // the program's colour is back for what follows.
    EXPECT_EQ(take(), "\x1b[0;37;40m\x1b[K\x1b[1;5;31m");
    EXPECT_EQ(screen().cell(1, 4).attribute, 0x07);
    EXPECT_EQ(screen().attribute(), 0x8C);
    EXPECT_TRUE(same_cells(terminal(), screen()));
    od_control.user_ansi = false;
    od_printf("\r\nklmnopqrst\b\b\b\b\b");
    take();
    od_clr_line();
    const std::string out = take();
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_EQ(screen().row_text(2), "klmno");
    EXPECT_EQ(screen().cursor_column(), 6);
    // Never as far as column 80, which would wrap.
    EXPECT_EQ(out.size(), 2u * 74);
}

// Owns a file on disk for the length of a test: written in the constructor, removed in the
// destructor.
class TempFile {
  public:
    explicit TempFile(const std::string& content) {
        std::string name = (std::filesystem::temp_directory_path() / "kelvora-send-XXXXXX");
        // mkstemp writes the real name over the X's in place, so path_ can only be taken after it.
        const int fd = mkstemp(name.data());
        path_ = name;
        if (fd >= 0) {
            // EXPECT rather than ASSERT, because a fatal assertion returns from the function and
            // cannot be used in a constructor.
            EXPECT_EQ(write(fd, content.data(), content.size()),
                      static_cast<ssize_t>(content.size()));
            close(fd);
        }
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const char* path() const { return path_.c_str(); }

  private:
    std::string path_;
};

TEST_F(Output, SendFileStopsAtCtrlZ) {
    // Long enough to be read in several pieces, with sequences cut between them.
    std::string moves;
    // 9000 bytes of cursor-right moves. The cursor stops at column 80, so the ! after them lands
    // in the last column of row 2, behind 79 blanks.
    for (int i = 0; i < 3000; ++i) {
        moves += "\x1b[C";
    }
    TempFile art("\x1b[1;33mGold\x1b[0m\r\n" + moves +
                 "!\x1a"
                 "SAUCE00 art");
    EXPECT_TRUE(od_send_file(art.path()));
    const std::string out = take();
    // The file's bare reset goes out with white on black spelled out, so the result does not hang
    // on the terminal's default colours.
    EXPECT_EQ(out, "\x1b[1;33mGold\x1b[0;37;40m\r\n" + moves + "!");
    EXPECT_EQ(screen().row_text(2), std::string(79, ' ') + "!");
    EXPECT_EQ(screen().row_text(1), "Gold");
    EXPECT_EQ(screen().cell(1, 1).attribute, 0x0E);
    EXPECT_EQ(out.find("SAUCE"), std::string::npos);

    EXPECT_FALSE(od_send_file("/nonexistent/kelvora/art.ans"));
    EXPECT_FALSE(od_send_file(std::filesystem::temp_directory_path().c_str()));
    EXPECT_EQ(take(), "");
}

TEST_F(Output, DisplayEmulationFeedsTheModel) {
    od_disp_emu("\x1b[5;10H\x1b[1;32m*\x1b[0m", true);
    EXPECT_EQ(take(), "\x1b[5;10H\x1b[1;32m*\x1b[0;37;40m");
    EXPECT_EQ(screen().cell(5, 10).ch, '*');
    EXPECT_EQ(screen().cell(5, 10).attribute, 0x0A);
    // Without remote echo only the model changes.
    od_disp_emu("\x1b[6;1H#", false);
    EXPECT_EQ(take(), "");
    EXPECT_EQ(screen().cell(6, 1).ch, '#');
}

TEST_F(Output, CharactersAndRepeats) {
    od_putch('A');
    od_repeat(0xC4, 3);
    od_repeat('x', 0);
    EXPECT_EQ(take(), "A\xC4\xC4\xC4");
}

TEST_F(Output, ScrollMovesTheRectangleAndRepaintsIt) {
    od_set_attrib(0x07);
    for (int row = 1; row <= 25; ++row) {
        od_set_cursor(row, 1);
        // Rows 1 to 25 get the letters b to z, so no two are alike and a move by the wrong
        // distance shows. A row is 67 characters long and cannot wrap, which on row 25 would
        // scroll the screen.
        od_printf("`bright cyan`row %02d`white` %s", row,
                  std::string(60, static_cast<char>('a' + row % 26)).c_str());
    }
    // A cursor position and colour unlike those of the repaint, to show that od_scroll puts both
    // back.
    od_set_cursor(23, 5);
    od_set_attrib(0x02);
    // A copy, since the model itself changes with the scroll.
    const ScreenModel before = screen();

    // Columns 1 to 80 of rows 3 to 23 move up by one: row 4 lands on row 3 and row 23 is left
    // blank, while rows 2 and 24 stay.
    EXPECT_TRUE(od_scroll(1, 3, 80, 23, 1, 0));
    EXPECT_EQ(screen().row_text(2), before.row_text(2));
    EXPECT_EQ(screen().row_text(3), before.row_text(4));
    EXPECT_EQ(screen().row_text(22), before.row_text(23));
    EXPECT_EQ(screen().row_text(23), "");
    EXPECT_EQ(screen().cell(23, 40).attribute, 0x07); // plain blanks, not the current colour
    EXPECT_EQ(screen().row_text(24), before.row_text(24));
    EXPECT_EQ(screen().cell(3, 1).attribute, 0x0B);
    EXPECT_EQ(screen().cursor_row(), 23);
    EXPECT_EQ(screen().cursor_column(), 5);
    EXPECT_EQ(screen().attribute(), 0x02);
    // The caller's terminal shows the same.
    EXPECT_TRUE(same_cells(terminal(), screen()));

    // A negative distance in a rectangle narrower than the screen, where the cells on either side
    // must survive the repaint.
    EXPECT_TRUE(od_scroll(10, 5, 20, 8, -2, 0));
    EXPECT_TRUE(same_cells(terminal(), screen()));
    EXPECT_FALSE(od_scroll(0, 3, 80, 23, 1, 0));
    EXPECT_FALSE(od_scroll(1, 3, 81, 23, 1, 0));
}

TEST_F(Output, DrawBoxUsesTheBoxCharacters) {
    od_set_attrib(0x1E);
    // Something for the box to cover: its inside is blanked, and of the ten x's in row 2 the six
    // beyond column 5 remain.
    od_printf("\x1b[2;2Hxxxxxxxxxx\x1b[3;2Hxxxxxxxxxx");
    EXPECT_TRUE(od_draw_box(1, 1, 5, 4));
    EXPECT_EQ(screen().row_text(1), "\xDA\xC4\xC4\xC4\xBF");
    EXPECT_EQ(screen().row_text(2), "\xB3   \xB3xxxxxx");
    EXPECT_EQ(screen().row_text(4), "\xC0\xC4\xC4\xC4\xD9");
    EXPECT_EQ(screen().cell(2, 3).attribute, 0x1E);

    // The game's mixed single and double lines.
    const unsigned char game[8] = {218, 196, 183, 179, 212, 188, 205, 186};
    std::copy(game, game + 8, od_control.box_chars);
    EXPECT_TRUE(od_draw_box(70, 22, 80, 25));
    // Columns 70 to 80 are eleven cells, two corners and nine line characters; substr counts from
    // 0, so 69 is column 70.
    EXPECT_EQ(screen().row_text(22).substr(69), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB7");
    EXPECT_EQ(screen().row_text(23).substr(69), "\xB3         \xBA");
    // The bottom-right cell of the screen is never written.
    EXPECT_EQ(screen().row_text(25).substr(69), "\xD4\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD");
    EXPECT_EQ(screen().row_text(24).size(), 80u);
    EXPECT_TRUE(same_cells(terminal(), screen()));

    // A box needs its right edge beyond its left one, and row 26 lies below the screen.
    EXPECT_FALSE(od_draw_box(5, 1, 5, 4));
    EXPECT_FALSE(od_draw_box(1, 20, 10, 26));
}

} // namespace
