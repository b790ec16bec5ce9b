// The screen model's ANSI interpreter: golden rows, cursor and attributes after
// the sequences the toolkit and art send, and survival of arbitrary bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "door/screen_model.h"

namespace {

void feed(ScreenModel& m, const std::string& s) {
    m.feed(s.data(), s.size());
}

ScreenModel after(const std::string& s) {
    ScreenModel m;
    feed(m, s);
    return m;
}

TEST(ScreenModel, TextAndColoursLandInCells) {
    ScreenModel m = after("\x1b[2;5HHello\x1b[1;31mX\x1b[0m\r\n\x1b[44mY");
    EXPECT_EQ(m.row_text(2), "    HelloX");
    EXPECT_EQ(m.cell(2, 9).attribute, 0x07);
    EXPECT_EQ(m.cell(2, 10).attribute, 0x0C);
    EXPECT_EQ(m.cell(3, 1).ch, 'Y');
    EXPECT_EQ(m.cell(3, 1).attribute, 0x17);
    EXPECT_EQ(m.text(), "\n    HelloX\nY");
}

struct CursorCase {
    const char* bytes;
    int row;
    int column;
};

TEST(ScreenModel, CursorMovement) {
    const CursorCase cases[] = {
        {"\x1b[H", 1, 1},
        {"\x1b[10;20H", 10, 20},
        {"\x1b[10;20f", 10, 20},
        {"\x1b[0;0H", 1, 1},
        {"\x1b[5H", 5, 1},
        {"\x1b[;7H", 1, 7},
        {"\x1b[99;99H", 25, 80},
        {"\x1b[99999999999999999999H", 25, 1}, // numbers saturate instead of overflowing
        {"\x1b[10;10H\x1b[3A", 7, 10},
        {"\x1b[10;10H\x1b[A", 9, 10},
        {"\x1b[10;10H\x1b[0A", 9, 10},
        {"\x1b[2;2H\x1b[9A", 1, 2},
        {"\x1b[10;10H\x1b[4B", 14, 10},
        {"\x1b[10;10H\x1b[40B", 25, 10},
        {"\x1b[10;10H\x1b[5C", 10, 15},
        {"\x1b[10;10H\x1b[99C", 10, 80},
        {"\x1b[10;10H\x1b[3D", 10, 7},
        {"\x1b[10;10H\x1b[30D", 10, 1},
        {"\x1b[4;6H\x1b[s\x1b[20;1H\x1b[u", 4, 6},
        {"\x1b[4;6H\x1b"
         "7\x1b[20;1H\x1b"
         "8",
         4, 6},
        {"abc\r", 1, 1},
        {"abc\n", 2, 4},
        {"abc\b\b", 1, 2},
        {"\b", 1, 1},
        {"\t", 1, 9},
        {"abcdefghi\t", 1, 17},
        {"\x1b[1;78H\t\t", 1, 80},
        {"\x1b[5;5H\x0c", 1, 1},
    };
    for (const CursorCase& c : cases) {
        ScreenModel m = after(c.bytes);
        EXPECT_EQ(m.cursor_row(), c.row) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(m.cursor_column(), c.column) << testing::PrintToString(std::string(c.bytes));
    }
}

struct EraseCase {
    const char* sequence;
    // Whether each probe cell is still 'x' after the erase; the cursor is at row 3,
    // column 5.
    bool r2c80, r3c4, r3c5, r3c6, r4c1;
};

TEST(ScreenModel, EraseDisplayAndLine) {
    const EraseCase cases[] = {
        {"\x1b[J", true, true, false, false, false},
        {"\x1b[0J", true, true, false, false, false},
        {"\x1b[1J", false, false, false, true, true},
        {"\x1b[2J", false, false, false, false, false},
        {"\x1b[K", true, true, false, false, true},
        {"\x1b[1K", true, false, false, true, true},
        {"\x1b[2K", true, false, false, false, true},
        {"\x1b[7J", true, true, true, true, true}, // unknown modes erase nothing
    };
    for (const EraseCase& c : cases) {
        ScreenModel m;
        feed(m, "\x1b[44m" + std::string(24 * 80, 'x') + "\x1b[0m\x1b[3;5H");
        feed(m, c.sequence);
        const std::string what = testing::PrintToString(std::string(c.sequence));
        EXPECT_EQ(m.cell(2, 80).ch == 'x', c.r2c80) << what;
        EXPECT_EQ(m.cell(3, 4).ch == 'x', c.r3c4) << what;
        EXPECT_EQ(m.cell(3, 5).ch == 'x', c.r3c5) << what;
        EXPECT_EQ(m.cell(3, 6).ch == 'x', c.r3c6) << what;
        EXPECT_EQ(m.cell(4, 1).ch == 'x', c.r4c1) << what;
        // Erased cells take the current attribute.
        if (!c.r3c5) {
            EXPECT_EQ(m.cell(3, 5).attribute, 0x07) << what;
        }
    }
    // A full clear also homes the cursor, as BBS art expects.
    ScreenModel m = after("\x1b[9;9Hx\x1b[2J");
    EXPECT_EQ(m.cursor_row(), 1);
    EXPECT_EQ(m.cursor_column(), 1);
}

struct SgrCase {
    const char* sequence;
    int attribute;
};

TEST(ScreenModel, SelectGraphicRendition) {
    const SgrCase cases[] = {
        {"\x1b[1m", 0x0F},
        {"\x1b[5m", 0x87},
        {"\x1b[7m", 0x70},
        {"\x1b[31m", 0x04},
        {"\x1b[32m", 0x02},
        {"\x1b[33m", 0x06},
        {"\x1b[34m", 0x01},
        {"\x1b[35m", 0x05},
        {"\x1b[36m", 0x03},
        {"\x1b[30m", 0x00},
        {"\x1b[31;44m", 0x14},
        {"\x1b[1;33;41m", 0x4E},
        {"\x1b[1;31m\x1b[0m", 0x07},
        {"\x1b[1;31m\x1b[m", 0x07},
        {"\x1b[31;44m\x1b[39m", 0x17},
        {"\x1b[31;44m\x1b[49m", 0x04},
        {"\x1b[1;5;32m\x1b[0;36m", 0x03},
        {"\x1b[1;34;47m\x1b[7m", 0x1F},
        {"\x1b[38;5;200m", 0x07},
        {"\x1b[48;2;1;2;3;1m", 0x0F}, // no PC colour
    };
    for (const SgrCase& c : cases) {
        EXPECT_EQ(after(c.sequence).attribute(), c.attribute)
            << testing::PrintToString(std::string(c.sequence));
    }
}

TEST(ScreenModel, WrapWaitsAtColumnEighty) {
    // A full row then CR LF leaves no empty row between.
    ScreenModel m = after(std::string(80, 'a') + "\r\nb");
    EXPECT_EQ(m.cursor_row(), 2);
    EXPECT_EQ(m.row_text(2), "b");
    EXPECT_EQ(m.row_text(1), std::string(80, 'a'));
    // The 81st character wraps.
    m = after(std::string(81, 'a'));
    EXPECT_EQ(m.row_text(2), "a");
    EXPECT_EQ(m.cursor_column(), 2);
    // At column 80 the cursor stays on the last column until the next glyph.
    m = after(std::string(80, 'a'));
    EXPECT_EQ(m.cursor_row(), 1);
    EXPECT_EQ(m.cursor_column(), 80);
    // A cursor move cancels the pending wrap.
    m = after(std::string(80, 'a') + "\x1b[1;80Hz");
    EXPECT_EQ(m.row_text(1), std::string(79, 'a') + "z");
    EXPECT_EQ(m.row_text(2), "");
}

TEST(ScreenModel, ScrollsAtTheBottom) {
    std::string lines;
    for (int i = 1; i <= 26; ++i) {
        lines += "L" + std::to_string(i) + "\r\n";
    }
    ScreenModel m = after("\x1b[41m" + lines);
    EXPECT_EQ(m.row_text(1), "L3");
    EXPECT_EQ(m.row_text(24), "L26");
    EXPECT_EQ(m.row_text(25), "");
    EXPECT_EQ(m.cursor_row(), 25);
    // The new row is blank in the current attribute.
    EXPECT_EQ(m.cell(25, 40).attribute, 0x47);
    // Writing the last cell of the screen scrolls only when the next glyph comes.
    m = after("top\x1b[25;80HZ");
    EXPECT_EQ(m.row_text(1), "top");
    feed(m, "!");
    EXPECT_EQ(m.row_text(1), "");
    EXPECT_EQ(m.row_text(24), std::string(79, ' ') + "Z");
    EXPECT_EQ(m.row_text(25), "!");
}

TEST(ScreenModel, ControlsThatShowNothingAndGlyphsThatDo) {
    ScreenModel m = after(std::string("a\x07"
                                      "b\0c",
                                      5));
    EXPECT_EQ(m.row_text(1), "abc");
    // Low codes other than the real controls are the PC's glyphs.
    m = after("\x05\x10\x1a\x7f");
    EXPECT_EQ(m.row_text(1), "\x05\x10\x1a\x7f");
    // A form feed clears the screen.
    m = after("junk\r\nmore\x0cnew");
    EXPECT_EQ(m.text(), "new");
}

TEST(ScreenModel, UnknownAndBrokenSequencesAreConsumed) {
    // Private modes and unknown finals do nothing; the text after them shows.
    EXPECT_EQ(after("\x1b[?25lA\x1b[?7hB\x1b[6nC\x1b[2;3rD").row_text(1), "ABCD");
    // A one-byte escape other than save/restore is swallowed.
    EXPECT_EQ(after("\x1b"
                    "cA\x1b=B")
                  .row_text(1),
              "AB");
    // A control inside a sequence ends it and is obeyed.
    ScreenModel m = after("xy\x1b[12\rZ");
    EXPECT_EQ(m.row_text(1), "Zy");
    // Overlong parameter lists are cut, not overrun.
    EXPECT_EQ(
        after("\x1b[" + std::string(200, '1') + ";" + std::string(100, ';') + "mQ").row_text(1),
        "Q");
    // ESC ESC [ starts a fresh sequence.
    EXPECT_EQ(after("\x1b\x1b[3CX").row_text(1), "   X");
}

TEST(ScreenModel, ScrollRectangle) {
    ScreenModel m = after("\x1b[3;1Haaaaaaaaaa\x1b[4;1Hbbbbbbbbbb\x1b[5;1Hcccccccccc");
    m.scroll(3, 3, 6, 5, 1);
    EXPECT_EQ(m.row_text(3), "aabbbbaaaa");
    EXPECT_EQ(m.row_text(4), "bbccccbbbb");
    EXPECT_EQ(m.row_text(5), "cc    cccc");
    m.scroll(3, 3, 6, 5, -2);
    EXPECT_EQ(m.row_text(3), "aa    aaaa");
    EXPECT_EQ(m.row_text(4), "bb    bbbb");
    EXPECT_EQ(m.row_text(5), "ccbbbbcccc");
    // A distance beyond the height blanks the rectangle.
    m.scroll(1, 3, 80, 5, 50);
    EXPECT_EQ(m.text(), "");
}

TEST(ScreenModel, SaveAndLoadKeepTheLayout) {
    ScreenModel m = after("\x1b[1;32mA\x1b[2;1H\x1b[0;44mB");
    unsigned char buffer[OD_SCREEN_BYTES];
    m.save(buffer);
    EXPECT_EQ(buffer[0], 'A');
    EXPECT_EQ(buffer[1], 0x0A);
    EXPECT_EQ(buffer[160], 'B');
    EXPECT_EQ(buffer[161], 0x17);
    EXPECT_EQ(buffer[3999], 0x07);
    ScreenModel other;
    other.load(buffer);
    unsigned char again[OD_SCREEN_BYTES];
    other.save(again);
    EXPECT_EQ(std::string(buffer, buffer + OD_SCREEN_BYTES),
              std::string(again, again + OD_SCREEN_BYTES));
}

TEST(ScreenModel, ArbitraryBytesNeverBreakIt) {
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<char>(seed >> 16);
    };
    ScreenModel m;
    for (int round = 0; round < 200; ++round) {
        std::string junk;
        for (int i = 0; i < 500; ++i) {
            // Weight the bytes towards the parser's own alphabet.
            const char c = next();
            junk.push_back((c & 3) == 0 ? '\x1b' : (c & 3) == 1 ? '[' : c);
        }
        feed(m, junk);
        ASSERT_GE(m.cursor_row(), 1);
        ASSERT_LE(m.cursor_row(), OD_SCREEN_ROWS);
        ASSERT_GE(m.cursor_column(), 1);
        ASSERT_LE(m.cursor_column(), OD_SCREEN_COLUMNS);
    }
    // And it still understands a clean sequence afterwards.
    feed(m, "\x1b[0m\x1b[2J\x1b[HOK");
    EXPECT_EQ(m.text(), "OK");
    EXPECT_EQ(m.cell(1, 1).attribute, 0x07);
}

} // namespace
