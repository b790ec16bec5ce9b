// Texts fitted into one row of a window: what is shown, what is cut, and that
// colour codes take no room.
#include <gtest/gtest.h>

#include <string>

#include "door/memory_link.h"
#include "door/od.h"
#include "igm_sdk/screen/window_text.h"

using namespace kelvora;

namespace {

// Width counts visible characters only, while the expected row includes the colour codes, so it
// can be longer than the width.
struct FitCase {
    const char* name;
    std::string text;
    int width;
    std::string row;
};

// Codes are kept even once the row is full: with width 4, "ab" and "cd" fill it, the closing
// `green` still passes and "ef" is cut. An unclosed code character is dropped and uses no width.
const FitCase kFitCases[] = {
    {"ShortTextStaysWhole", "`bright green`Ann`green` : hello\n\r", 20,
     "`bright green`Ann`green` : hello"},
    {"LongTextIsCutAtTheWidth", "abcdefghij", 4, "abcd"},
    {"ColourCodesTakeNoRoom", "`red`ab`blue`cd`green`ef", 4, "`red`ab`blue`cd`green`"},
    {"ExactWidthKeepsItsLastCharacter", "abcd", 4, "abcd"},
    {"CutAtTheFirstLineEnd", "first\n\rsecond", 40, "first"},
    {"CarriageReturnEndsTheRow", "first\rsecond", 40, "first"},
    {"ControlCharactersAreLeftOut", "a\x1b[2Jb\tc\x07", 40, "a[2Jbc"},
    {"UnclosedCodeCharacterShowsNothing", "ab`cd", 3, "abc"},
    {"EmptyCodeKept", "a``b", 2, "a``b"},
    {"NothingFitsInNoRoom", "`red`abc", 0, "`red`"},
    {"EmptyText", "", 10, ""},
};

class FitToRow : public ::testing::TestWithParam<FitCase> {
  protected:
    void SetUp() override {
        // Clears colour settings another test may have changed.
        od_reset_for_tests();
        od_use_memory_link();
    }
    void TearDown() override { od_reset_for_tests(); }
};

TEST_P(FitToRow, ShowsWhatFits) {
    const FitCase& c = GetParam();
    EXPECT_EQ(fit_to_row(c.text.c_str(), c.width), c.row);
}

// The case name becomes the test name, so it must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(Rows, FitToRow, ::testing::ValuesIn(kFitCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(FitToRow, FollowsTheColourCodeCharacterInForce) {
    od_control.colour_char = '~';
    // The backtick is now ordinary text and takes the third place.
    EXPECT_EQ(fit_to_row("~red~ab`cd", 3), "~red~ab`");
    od_control.colour_codes = false;
    EXPECT_EQ(fit_to_row("~red~ab", 3), "~re");
}

} // namespace
