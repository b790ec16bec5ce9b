// Windows and screen copies: a removed window leaves the model exactly as it was
// and the caller's terminal repainted to match; restores never touch the last cell.
#include <gtest/gtest.h>

#include <string>

#include "screen_fixture.h"

namespace {

// Drives the door's window and screen-save calls over a screen whose rows differ, and checks two
// pictures: the model the library keeps and the one a terminal would have from the bytes sent.
// Tests fill the screen, record it, change it and then undo the change, so recording has to come
// before the window or the clearing. The filled screen differs from the terminal in one cell,
// which comparisons of the two must allow for.
class Windows : public ScreenTest {
  protected:
    // Every row different in text and colours, the last cell included.
    void fill_screen() {
        // Letters and colours step along the row and from row to row, so a shifted or missing cell
        // shows. Row 1, column 1 gets attribute 8 and 'C'; the cell below it gets 15 and 'D'. The
        // mask keeps attributes within 0 to 127.
        od_set_attrib(0x07);
        for (int row = 1; row <= OD_SCREEN_ROWS; ++row) {
            od_set_cursor(row, 1);
            // The bottom row stops at column 79, so no character is sent for the last cell.
            const int width = row == OD_SCREEN_ROWS ? 79 : 80;
            for (int column = 1; column <= width; ++column) {
                od_set_attrib((row * 7 + column) & 0x7F);
                od_putch('A' + (row + column) % 26);
            }
        }
        // Goes straight into the model and sends nothing: the terminal keeps a blank where the
        // model has '#'.
        door_screen().set_cell(25, 80, ScreenCell{'#', 0x4E});
        // A cursor and colour unlike those the fill ends with, so that a test can tell whether
        // they were put back.
        od_set_cursor(7, 33);
        od_set_attrib(0x1B);
    }
};

TEST_F(Windows, RemovalPutsBackExactlyWhatWasThere) {
    fill_screen();
    const std::string before = bytes(screen());
    const ScreenModel terminal_before = terminal();

    OdWindow* window = od_window_create(5, 10, 75, 13, "Make your choice", 9, 11, 0, 0);
    ASSERT_NE(window, nullptr);
    // Frame, centred title and cleared inside.
    EXPECT_EQ(screen().cell(10, 5).ch, 0xDA);
    EXPECT_EQ(screen().cell(10, 5).attribute, 9);
    EXPECT_EQ(screen().cell(13, 75).ch, 0xD9);
    // The frame is 71 columns wide and the title with its two blanks 18, so it starts 26 columns
    // in, at column 31, which is index 30 of the row text.
    EXPECT_EQ(screen().row_text(10).substr(30, 18), " Make your choice ");
    EXPECT_EQ(screen().cell(10, 32).attribute, 11);
    EXPECT_EQ(screen().cell(10, 30).ch, 0xC4);
    EXPECT_EQ(screen().cell(11, 6).ch, ' ');
    EXPECT_EQ(screen().cell(11, 6).attribute, 0);
    EXPECT_EQ(screen().cell(11, 4).ch, terminal_before.cell(11, 4).ch); // left of the frame
    ScreenModel seen = terminal();
    seen.set_cell(25, 80, screen().cell(25, 80)); // the one cell the fill set directly
    EXPECT_TRUE(same_cells(seen, screen()));

    // What the program prints inside goes with the window.
    od_set_attrib(3);
    // Moves the cursor and changes the colour, so the checks for row 7, column 33 and 0x1B below
    // can't pass by chance.
    od_set_cursor(11, 7);
    od_printf("`bright green`Your choice?");

    EXPECT_TRUE(od_window_remove(window));
    EXPECT_EQ(bytes(screen()), before);
    EXPECT_EQ(screen().cursor_row(), 7);
    EXPECT_EQ(screen().cursor_column(), 33);
    EXPECT_EQ(screen().attribute(), 0x1B);
    // The terminal got the repaint; the last cell it never had from us.
    EXPECT_TRUE(same_cells(terminal(), terminal_before));
}

// The frame's bottom right corner would fall on row 25, column 80. The border stops at column 79
// there and '#' stays in the model.
TEST_F(Windows, AWindowInTheCornerNeverWritesTheLastCell) {
    fill_screen();
    const std::string before = bytes(screen());
    OdWindow* window = od_window_create(60, 20, 80, 25, "Corner", 2, 10, 2, 0);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(screen().cell(25, 79).ch, 0xC4);
    EXPECT_EQ(screen().cell(25, 80).ch, '#');
    EXPECT_TRUE(od_window_remove(window));
    EXPECT_EQ(bytes(screen()), before);
    const ScreenModel t = terminal();
    EXPECT_EQ(t.cell(25, 80).ch, ' ');
    EXPECT_EQ(t.row_text(1), screen().row_text(1)); // nothing scrolled
}

TEST_F(Windows, TitleIsCutToTheFrame) {
    OdWindow* window = od_window_create(1, 1, 8, 3, "A much too long title", 2, 10, 2, 0);
    ASSERT_NE(window, nullptr);
    // Eight columns less two corners leave six: a blank, four characters of the title and a blank.
    EXPECT_EQ(screen().row_text(1), "\xDA A mu \xBF");
    EXPECT_TRUE(od_window_remove(window));
    window = od_window_create(1, 1, 8, 3, "", 2, 10, 2, 0);
    ASSERT_NE(window, nullptr);
    // An empty title gets no blanks around it; the border runs unbroken.
    EXPECT_EQ(screen().row_text(1), "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
    EXPECT_TRUE(od_window_remove(window));
    EXPECT_EQ(screen().text(), "");
}

TEST_F(Windows, RefusedForPlainCallersAndBadRectangles) {
    od_control.user_ansi = false;
    EXPECT_EQ(od_window_create(5, 10, 75, 13, "x", 9, 11, 0, 0), nullptr);
    EXPECT_EQ(take(), "");
    od_control.user_ansi = true;
    // Left, top, right, bottom: first each edge one step off the screen, then no width, no height,
    // and left beyond right.
    const int bad[][4] = {{0, 1, 10, 5},  {1, 0, 10, 5}, {1, 1, 81, 5}, {1, 1, 10, 26},
                          {10, 1, 10, 5}, {1, 5, 10, 5}, {10, 1, 5, 5}};
    for (const auto& r : bad) {
        EXPECT_EQ(od_window_create(r[0], r[1], r[2], r[3], "x", 9, 11, 0, 0), nullptr)
            << r[0] << "," << r[1] << "," << r[2] << "," << r[3];
    }
    EXPECT_EQ(take(), "");
    EXPECT_FALSE(od_window_remove(nullptr));
}

TEST_F(Windows, RestoreRepaintsTheWholeScreen) {
    fill_screen();
    unsigned char copy[OD_SCREEN_BYTES];
    ASSERT_TRUE(od_save_screen(copy));
    EXPECT_EQ(std::string(copy, copy + OD_SCREEN_BYTES), bytes(screen()));

    od_clr_scr();
    od_printf("`bright red`Something else entirely\n\r");
    ASSERT_TRUE(od_restore_screen(copy));
    EXPECT_EQ(bytes(screen()), std::string(copy, copy + OD_SCREEN_BYTES));
    EXPECT_EQ(screen().cursor_row(), 7);
    EXPECT_EQ(screen().cursor_column(), 33);
    EXPECT_EQ(screen().attribute(), 0x1B);
    // The terminal was cleared in between, so the last cell stays blank there.
    ScreenModel t = terminal();
    EXPECT_EQ(t.cell(25, 80).ch, ' ');
    t.set_cell(25, 80, screen().cell(25, 80));
    EXPECT_TRUE(same_cells(t, screen()));
    EXPECT_FALSE(od_save_screen(nullptr));
    EXPECT_FALSE(od_restore_screen(nullptr));
}

TEST_F(Windows, PlainRestoreClearsAndWritesTheRows) {
    od_control.user_ansi = false;
    od_printf("first row\r\n\r\nthird row");
    unsigned char copy[OD_SCREEN_BYTES];
    ASSERT_TRUE(od_save_screen(copy));
    od_printf("\r\nSome prompt? ");
    // Drops the output so far, so that the next take() holds the restore alone.
    take();
    ASSERT_TRUE(od_restore_screen(copy));
    // The literal is split because the 'f' of "first" would otherwise be read as part of the hex
    // escape. Nothing follows the last used row, and the prompt's row is gone.
    EXPECT_EQ(take(), "\x0c"
                      "first row\r\n\r\nthird row");
    EXPECT_EQ(screen().text(), "first row\n\nthird row");
}

} // namespace
