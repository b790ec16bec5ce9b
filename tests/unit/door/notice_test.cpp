// The toolkit's notices on an ANSI screen: the time warnings and the inactivity
// warning over the bottom row, leaving the program's screen, cursor and colours
// alone, and the row painted back from the model a few seconds later, even after
// the program has written and scrolled meanwhile; the end messages without a
// scroll. Read on a stand-in terminal fed everything sent.
#include <gtest/gtest.h>

#include <string>

#include "door/door_internal.h"
#include "input_fixture.h"

namespace {

constexpr int64_t kStart = 1000000;
constexpr int64_t kMinute = 60000;
constexpr int64_t kSecond = 1000;

class Notices : public InputTest {
  protected:
    void SetUp() override {
        InputTest::SetUp();
        g_test_step = 0;
        g_test_now = kStart;
        od_control.user_ansi = true;
        od_control.user_timelimit = 10;
        od_control.inactivity_timeout = 0;
        od_init();
        // A full screen of the program's own, the cursor left mid-screen in a
        // colour of its own.
        for (int row = 1; row <= OD_SCREEN_ROWS; ++row) {
            od_set_cursor(row, 1);
            od_set_attrib(0x10 + row % 7);
            od_printf("Row %d of the program's screen", row);
        }
        od_set_cursor(12, 30);
        od_set_attrib(0x1E);
        take();
    }
    // Runs the kernel at kStart + elapsed; false when it ended the session.
    bool kernel_at(int64_t elapsed) {
        g_test_now = kStart + elapsed;
        try {
            od_kernel();
        } catch (const ExitCalled&) {
            take();
            return false;
        }
        take();
        return true;
    }
    void take() { sent_ += memory_link_take_output(); }
    ScreenModel terminal() {
        take();
        ScreenModel t;
        t.feed(sent_.data(), sent_.size());
        return t;
    }
    static std::string screen_bytes(const ScreenModel& m) {
        std::string b(OD_SCREEN_BYTES, '\0');
        m.save(reinterpret_cast<unsigned char*>(b.data()));
        return b;
    }
    // Rows 1 to last of a and b hold the same cells.
    static bool same_rows(const ScreenModel& a, const ScreenModel& b, int last) {
        for (int row = 1; row <= last; ++row) {
            for (int col = 1; col <= OD_SCREEN_COLUMNS; ++col) {
                if (a.cell(row, col).ch != b.cell(row, col).ch ||
                    a.cell(row, col).attribute != b.cell(row, col).attribute) {
                    return false;
                }
            }
        }
        return true;
    }
    std::string sent_;
};

TEST_F(Notices, TimeWarningCoversTheBottomRowAndGoesAgain) {
    const std::string before = screen_bytes(od_screen_model());
    ASSERT_TRUE(kernel_at(5 * kMinute));
    // The program's screen is as it was, and the caller's too but for row 25.
    EXPECT_EQ(screen_bytes(od_screen_model()), before);
    ScreenModel shown = terminal();
    EXPECT_TRUE(same_rows(shown, od_screen_model(), OD_SCREEN_ROWS - 1));
    EXPECT_EQ(shown.row_text(OD_SCREEN_ROWS), " You have 5 minutes left in this session.");
    EXPECT_EQ(shown.cell(OD_SCREEN_ROWS, 2).attribute, 0x4F);
    EXPECT_EQ(shown.cursor_row(), 12);
    EXPECT_EQ(shown.cursor_column(), 30);
    EXPECT_EQ(shown.attribute(), 0x1E);
    // What the program writes next lands where it meant it to, in its colour.
    od_printf("Hello");
    shown = terminal();
    EXPECT_EQ(shown.row_text(12).substr(29, 5), "Hello");
    EXPECT_EQ(shown.cell(12, 30).attribute, 0x1E);

    ASSERT_TRUE(kernel_at(5 * kMinute + 4 * kSecond));
    EXPECT_NE(terminal().row_text(OD_SCREEN_ROWS), od_screen_model().row_text(OD_SCREEN_ROWS));
    ASSERT_TRUE(kernel_at(5 * kMinute + 5 * kSecond));
    EXPECT_TRUE(same_rows(terminal(), od_screen_model(), OD_SCREEN_ROWS));
    EXPECT_EQ(terminal().cursor_row(), od_screen_model().cursor_row());
    EXPECT_EQ(terminal().attribute(), od_screen_model().attribute());
}

TEST_F(Notices, ScreenScrolledUnderTheNoticeIsWholeAfterwards) {
    ASSERT_TRUE(kernel_at(5 * kMinute));
    od_set_cursor(OD_SCREEN_ROWS, 1);
    od_printf("one\n\rtwo\n\rthree\n\r"); // three lines scroll the screen up
    ASSERT_TRUE(kernel_at(5 * kMinute + 5 * kSecond));
    EXPECT_TRUE(same_rows(terminal(), od_screen_model(), OD_SCREEN_ROWS));
}

TEST_F(Notices, InactivityWarningComesAndGoesTheSameWay) {
    od_control.inactivity_timeout = 60;
    ASSERT_TRUE(kernel_at(30 * kSecond));
    EXPECT_EQ(terminal().row_text(OD_SCREEN_ROWS).substr(0, 21), " Are you still there?");
    ASSERT_TRUE(kernel_at(35 * kSecond));
    EXPECT_TRUE(same_rows(terminal(), od_screen_model(), OD_SCREEN_ROWS));
}

TEST_F(Notices, EndOfTheTimeLimitScrollsNothing) {
    EXPECT_FALSE(kernel_at(10 * kMinute));
    const ScreenModel shown = terminal();
    EXPECT_TRUE(same_rows(shown, od_screen_model(), OD_SCREEN_ROWS - 1));
    EXPECT_EQ(shown.row_text(OD_SCREEN_ROWS), " Your time limit for this session has run out.");
}

} // namespace
