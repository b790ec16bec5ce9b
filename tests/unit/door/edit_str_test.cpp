// The field editor: each flag the game uses, the editing keys, and how the field
// looks while it is edited and once it is left.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "input_fixture.h"

namespace {

// Drives od_edit_str with bytes queued on the memory link and checks its return code, the text
// left in the buffer and the cells of the screen model. The editor runs to its end inside the
// call, so the keys have to be typed before it. The table cases cover flags and keys through
// edit(), which fills the shared buffer_ first. The tests of the field's looks read the model
// afterwards, or the copy that the exit hook took when the line dropped in the middle of an edit.
constexpr int kRow = 5;
constexpr int kColumn = 10;
constexpr int kNormal = 0x03;
constexpr int kHighlight = 0x21;
constexpr char kBlank = static_cast<char>(0xB1);

class EditStr : public InputTest {
  protected:
    void SetUp() override {
        InputTest::SetUp();
        // Comes after the base SetUp, which resets the toolkit; without cursor control od_edit_str
        // only answers EDIT_RETURN_ERROR.
        od_control.user_ansi = true;
    }
    // Edits text in a field of width positions with the given flags.
    int edit(const char* text, int width, unsigned flags) {
        std::snprintf(buffer_, sizeof buffer_, "%s", text);
        const std::string format(static_cast<size_t>(width), '?');
        return od_edit_str(buffer_, format.c_str(), kRow, kColumn, kNormal, kHighlight, kBlank,
                           flags);
    }
    // The characters of a field of width positions on a screen.
    static std::string field(const ScreenModel& screen, int width) {
        std::string cells;
        for (int i = 0; i < width; ++i) {
            cells.push_back(static_cast<char>(screen.cell(kRow, kColumn + i).ch));
        }
        return cells;
    }
    // Whether all of them stand in attribute.
    static bool all_in(const ScreenModel& screen, int width, int attribute) {
        for (int i = 0; i < width; ++i) {
            if (screen.cell(kRow, kColumn + i).attribute != attribute) {
                return false;
            }
        }
        return true;
    }
    // Room for 63 characters and the terminator. od_edit_str is not told this size, so the widths
    // used here must stay below 64.
    char buffer_[64] = {};
};

struct EditCase {
    const char* name;
    const char* text;
    int width;
    unsigned flags;
    // Raw bytes as a terminal sends them, so one cursor key is a whole sequence, such as \x1b[D
    // for left.
    std::string typed;
    int result;
    const char* stored;
};

class EditTable : public EditStr, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTable, EndsWithTheText) {
    const EditCase& c = GetParam();
    memory_link_type(c.typed); // no hang-up: a lone Esc needs the clock to settle it
    // The suite has no name generator, so gtest only numbers the cases; the name in the message
    // tells which one failed.
    EXPECT_EQ(edit(c.text, c.width, c.flags), c.result) << c.name;
    EXPECT_STREQ(buffer_, c.stored) << c.name;
}

constexpr unsigned kEdit = EDIT_FLAG_EDIT_STRING;
constexpr unsigned kCancel = EDIT_FLAG_ALLOW_CANCEL;
constexpr unsigned kAutoEnter = EDIT_FLAG_AUTO_ENTER;
constexpr unsigned kAutoDelete = EDIT_FLAG_AUTO_DELETE;

// Each typed string must end the edit itself, by Enter, by Esc with kCancel or by filling the
// field under kAutoEnter; otherwise the wait goes on until test_clock throws. In the home and
// delete case "abcd" loses its a, then its d, and "bc" is left. Literals are split after \x9b
// because a hex escape would swallow the 2 that follows.
const EditCase kEdits[] = {
    {"starts empty without the edit flag", "abc", 10, 0, "z\r", EDIT_RETURN_ACCEPT, "z"},
    {"edits the existing text", "abc", 10, kEdit, "d\r", EDIT_RETURN_ACCEPT, "abcd"},
    {"inserts at the cursor", "abc", 10, kEdit, "\x1b[D\x1b[Dx\r", EDIT_RETURN_ACCEPT, "axbc"},
    {"home, delete, end, backspace", "abcd", 10, kEdit, "\x1b[H\x1b[3~\x1b[F\b\r",
     EDIT_RETURN_ACCEPT, "bc"},
    {"backspace in the middle", "abcd", 10, kEdit, "\x1bOD\x1bOD\x7f\r", EDIT_RETURN_ACCEPT, "acd"},
    {"delete at the end does nothing", "ab", 10, kEdit, "\x1b[3~\r", EDIT_RETURN_ACCEPT, "ab"},
    {"left stops at the start", "ab", 10, kEdit, "\x1b[D\x1b[D\x1b[Dx\r", EDIT_RETURN_ACCEPT,
     "xab"},
    {"right stops at the end", "ab", 10, kEdit, "\x1b[C\x1b[Cx\r", EDIT_RETURN_ACCEPT, "abx"},
    {"insert toggles overwrite", "abc", 10, kEdit, "\x1b[H\x1b[2~XY\r", EDIT_RETURN_ACCEPT, "XYc"},
    {"full field takes no more", "", 3, 0, "abcd\r", EDIT_RETURN_ACCEPT, "abc"},
    {"text longer than the field is cut", "abcdef", 4, kEdit, "\r", EDIT_RETURN_ACCEPT, "abcd"},
    {"control keys ignored", "", 10, 0, "a\x05\tb\r", EDIT_RETURN_ACCEPT, "ab"},
    {"bytes that open a terminal sequence ignored", "", 10, 0,
     "\x82\x9b"
     "2J\x90\x98\x9d\x9e\x9f\x85\r",
     EDIT_RETURN_ACCEPT,
     "\x82"
     "2J\x85"},
    {"Esc restores the text", "abc", 10, kEdit | kCancel, "xy\x1b", EDIT_RETURN_CANCEL, "abc"},
    {"Esc after editing keys", "abc", 10, kEdit | kCancel, "\b\b\x1b", EDIT_RETURN_CANCEL, "abc"},
    {"Esc ignored without the cancel flag", "ab", 10, kEdit, "\x1bq\r", EDIT_RETURN_ACCEPT, "abq"},
    {"accepted when full", "", 3, kAutoEnter, "abc", EDIT_RETURN_ACCEPT, "abc"},
    {"accepted when filled up from text", "ab", 3, kEdit | kAutoEnter, "c", EDIT_RETURN_ACCEPT,
     "abc"},
    {"enter still accepts a short text", "", 3, kAutoEnter, "a\r", EDIT_RETURN_ACCEPT, "a"},
    {"first key clears", "Ann", 20, kEdit | kAutoDelete, "Bo\r", EDIT_RETURN_ACCEPT, "Bo"},
    {"enter first keeps the text", "Ann", 20, kEdit | kAutoDelete, "\r", EDIT_RETURN_ACCEPT, "Ann"},
    {"an editing key first keeps the text", "Ann", 20, kEdit | kAutoDelete, "\x1b[Dx\r",
     EDIT_RETURN_ACCEPT, "Anxn"},
    {"only the first key clears", "Ann", 20, kEdit | kAutoDelete, "B\x1b[HA\r", EDIT_RETURN_ACCEPT,
     "AB"},
    {"Esc after a clearing key restores", "Ann", 20, kEdit | kCancel | kAutoDelete, "Bo\x1b",
     EDIT_RETURN_CANCEL, "Ann"},
};

INSTANTIATE_TEST_SUITE_P(Flags, EditTable, ::testing::ValuesIn(kEdits));

TEST_F(EditStr, WhileEditingTheFieldIsHighlightedWithBlanks) {
    type_then_hang_up("c"); // the caller drops after one key: the screen stays as it was
    // The editor takes the c, and its next read meets the lost carrier and ends in the exit hook,
    // so the field is never redrawn as left.
    EXPECT_EQ(exit_level([this] { edit("ab", 6, kEdit); }), OD_ERRORLEVEL_CARRIER);
    // Three characters and three fill characters make up the width of 6.
    EXPECT_EQ(field(g_screen_at_exit, 6), "abc\xb1\xb1\xb1");
    EXPECT_TRUE(all_in(g_screen_at_exit, 6, kHighlight));
    EXPECT_EQ(g_screen_at_exit.cursor_row(), kRow);
    EXPECT_EQ(g_screen_at_exit.cursor_column(), kColumn + 3);
}

TEST_F(EditStr, AcceptedFieldIsRedrawnInTheNormalColour) {
    // Left puts the cursor on the c, so the ! goes in before it; the two unused positions must
    // then be spaces, no longer kBlank.
    memory_link_type("\x1b[D!\r");
    ASSERT_EQ(edit("abc", 6, kEdit), EDIT_RETURN_ACCEPT);
    const ScreenModel& screen = od_screen_model();
    EXPECT_EQ(field(screen, 6), "ab!c  ");
    EXPECT_TRUE(all_in(screen, 6, kNormal));
}

TEST_F(EditStr, CancelledFieldShowsTheOldText) {
    // The buffer would read "abczz" if accepted; Esc has to undo both the text and what the field
    // shows.
    memory_link_type("zz\x1b");
    ASSERT_EQ(edit("abc", 6, kEdit | kCancel), EDIT_RETURN_CANCEL);
    const ScreenModel& screen = od_screen_model();
    EXPECT_EQ(field(screen, 6), "abc   ");
    EXPECT_TRUE(all_in(screen, 6, kNormal));
}

TEST_F(EditStr, FieldAtTheRightEdgeIsCut) {
    memory_link_type("abcdefgh\r");
    std::snprintf(buffer_, sizeof buffer_, "%s", "");
    // Columns 76 to 80 hold five characters, so the format's last three positions are dropped and
    // f, g and h are ignored.
    EXPECT_EQ(od_edit_str(buffer_, "????????", 3, 76, kNormal, kHighlight, ' ', 0),
              EDIT_RETURN_ACCEPT);
    EXPECT_STREQ(buffer_, "abcde");
    // On the last row the field keeps off the last cell.
    memory_link_type("abcdefgh\r");
    // Four characters fit in columns 76 to 79; one written at row 25, column 80 could scroll the
    // terminal. The "abcde" still in buffer_ does not matter, as without the edit flag the field
    // starts empty.
    EXPECT_EQ(od_edit_str(buffer_, "????????", 25, 76, kNormal, kHighlight, ' ', 0),
              EDIT_RETURN_ACCEPT);
    EXPECT_STREQ(buffer_, "abcd");
}

TEST_F(EditStr, RefusedWithoutCursorControlOrAField) {
    od_control.user_ansi = false;
    EXPECT_EQ(edit("abc", 6, kEdit), EDIT_RETURN_ERROR);
    od_control.user_ansi = true;
    EXPECT_EQ(od_edit_str(buffer_, "", kRow, kColumn, kNormal, kHighlight, ' ', 0),
              EDIT_RETURN_ERROR);
    EXPECT_EQ(od_edit_str(buffer_, "???", 26, 1, kNormal, kHighlight, ' ', 0), EDIT_RETURN_ERROR);
    // The last two calls lack the edit flag, which would empty the text, so this also shows that a
    // refusal comes before the buffer is touched.
    EXPECT_STREQ(buffer_, "abc");
}

} // namespace
