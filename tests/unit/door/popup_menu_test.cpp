// The pop-up menu: chosen by hot key, arrows, the numeric pad and Enter; Esc with
// and without the cancel flag; drawn sized to its items and taken away again.
#include <gtest/gtest.h>

#include <string>

#include "input_fixture.h"

namespace {

constexpr const char* kItems = " ^Attack | ^Heal |Scroll| ^Quit ";

class PopupMenu : public InputTest {
  protected:
    void SetUp() override {
        InputTest::SetUp();
        od_control.user_ansi = true;
    }
    static int choose(unsigned flags = MENU_ALLOW_CANCEL) {
        return od_popup_menu("Menu", kItems, 3, 2, 1, flags);
    }
};

struct MenuCase {
    const char* name;
    std::string typed;
    unsigned flags;
    int choice;
};

class MenuTable : public PopupMenu, public ::testing::WithParamInterface<MenuCase> {};

TEST_P(MenuTable, Chooses) {
    memory_link_type(GetParam().typed); // no hang-up: a lone Esc needs the clock
    EXPECT_EQ(choose(GetParam().flags), GetParam().choice) << GetParam().name;
}

const MenuCase kMenuCases[] = {
    {"enter takes the first item", "\r", MENU_ALLOW_CANCEL, 1},
    {"hot key", "h", MENU_ALLOW_CANCEL, 2},
    {"hot key in upper case", "Q", MENU_ALLOW_CANCEL, 4},
    {"hot key chooses at once", "q\r", MENU_ALLOW_CANCEL, 4},
    {"a key that is no hot key", "xz\r", MENU_ALLOW_CANCEL, 1},
    {"down arrow", "\x1b[B\x1b[B\r", MENU_ALLOW_CANCEL, 3},
    {"up from the top goes round", "\x1b[A\r", MENU_ALLOW_CANCEL, 4},
    {"down from the bottom goes round", "\x1b[A\x1b[B\r", MENU_ALLOW_CANCEL, 1},
    {"numeric pad 2 and 8",
     "222"
     "8\r",
     MENU_ALLOW_CANCEL, 3},
    {"end goes to the last", "\x1b[F\r", MENU_ALLOW_CANCEL, 4},
    {"item without a hot key by arrows", "\x1bOB\x1bOB\r", MENU_ALLOW_CANCEL, 3},
    {"Esc cancels", "\x1b", MENU_ALLOW_CANCEL, 0},
    {"Esc after moving cancels", "\x1b[B\x1b", MENU_ALLOW_CANCEL, 0},
    {"Esc ignored without the flag", "\x1bh", 0, 2},
};

INSTANTIATE_TEST_SUITE_P(Keys, MenuTable, ::testing::ValuesIn(kMenuCases));

TEST_F(PopupMenu, DrawnSizedToItsItemsWithoutCarets) {
    type_then_hang_up("\x1b[B"); // the caller drops with the bar on the second item
    EXPECT_EQ(exit_level([] { choose(); }), OD_ERRORLEVEL_CARRIER);
    const ScreenModel& s = g_screen_at_exit;
    // Frame from column 3: the widest item is 8 wide, so it spans columns 3 to 12.
    EXPECT_EQ(s.row_text(2), "  \xda\xc4 Menu \xc4\xbf");
    EXPECT_EQ(s.row_text(3), "  \xb3 Attack \xb3");
    EXPECT_EQ(s.row_text(4), "  \xb3 Heal   \xb3");
    EXPECT_EQ(s.row_text(5), "  \xb3Scroll  \xb3");
    EXPECT_EQ(s.row_text(6), "  \xb3 Quit   \xb3");
    EXPECT_EQ(s.row_text(7), "  \xc0\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xc4\xd9");
    // The bar lies on the second item; hot keys stand out from the rest.
    const int bar = s.cell(4, 4).attribute;
    EXPECT_NE(bar, s.cell(3, 4).attribute);
    EXPECT_NE(s.cell(3, 5).attribute, s.cell(3, 6).attribute);
    EXPECT_NE(s.cell(4, 5).attribute, bar);
}

TEST_F(PopupMenu, LeavesTheScreenAsItWas) {
    od_printf("some text under the menu\n\rand more");
    unsigned char before[OD_SCREEN_BYTES];
    od_screen_model().save(before);
    const int row = od_screen_model().cursor_row();
    const int column = od_screen_model().cursor_column();
    memory_link_type("h");
    EXPECT_EQ(od_popup_menu("Menu", kItems, 1, 1, 1, 0), 2);
    unsigned char after[OD_SCREEN_BYTES];
    od_screen_model().save(after);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(before), sizeof before),
              std::string(reinterpret_cast<char*>(after), sizeof after));
    EXPECT_EQ(od_screen_model().cursor_row(), row);
    EXPECT_EQ(od_screen_model().cursor_column(), column);
}

TEST_F(PopupMenu, PushedBackOntoTheScreen) {
    type_then_hang_up("");
    EXPECT_EQ(exit_level([] { od_popup_menu("Menu", kItems, 78, 24, 1, 0); }),
              OD_ERRORLEVEL_CARRIER);
    // Ten columns wide and six rows high: the frame ends at column 80, row 25.
    EXPECT_EQ(g_screen_at_exit.cell(20, 71).ch, 0xDA);
    EXPECT_EQ(g_screen_at_exit.cell(24, 80).ch, 0xB3);
    EXPECT_EQ(g_screen_at_exit.cell(25, 79).ch, 0xC4);
}

TEST_F(PopupMenu, NoMenuForPlainCallers) {
    od_control.user_ansi = false;
    memory_link_type("h");
    EXPECT_EQ(choose(), 0);
}

} // namespace
