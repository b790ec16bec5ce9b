// The key buffer and the key reads: extended keys passed over by od_get_key,
// answers matched without regard to case, the buffer cleared, a lost carrier
// ending the wait, and od_input_str keeping to its range and length.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "input_fixture.h"

namespace {

class Keyboard : public InputTest {};

TEST_F(Keyboard, GetKeyPassesOverExtendedKeys) {
    type_then_hang_up("\x1b[Ax\x1b[3~y");
    EXPECT_EQ(od_get_key(true), 'x');
    EXPECT_EQ(od_get_key(true), 'y');
}

TEST_F(Keyboard, GetInputGivesExtendedKeys) {
    type_then_hang_up("\x1b[Ax\r\n");
    EXPECT_EQ(od_get_input(true), OD_KEY_UP);
    EXPECT_EQ(od_get_input(true), 'x');
    EXPECT_EQ(od_get_input(true), '\r');
    EXPECT_EQ(exit_level([] { od_get_input(true); }), OD_ERRORLEVEL_CARRIER);
}

TEST_F(Keyboard, NoWaitWithNothingTyped) {
    EXPECT_EQ(od_get_key(false), 0);
    memory_link_type("k");
    EXPECT_EQ(od_get_key(false), 'k');
    EXPECT_EQ(od_get_key(false), 0);
}

// Nothing tells of input on this link, so waits are not joined: a key could sit
// unseen through all of them.
TEST_F(Keyboard, WaitsAreNotJoinedWhereInputIsNotAnnounced) {
    EXPECT_EQ(od_wait_ticks_until_key(50, 3), 1);
}

TEST_F(Keyboard, LoneEscArrivesOnceTheWaitIsOver) {
    memory_link_type("\x1b");
    EXPECT_EQ(od_get_key(true), 27);
}

TEST_F(Keyboard, AnswerIsTakenAsItStandsInTheKeys) {
    type_then_hang_up("xqy"
                      "N"
                      "\r");
    EXPECT_EQ(od_get_answer("YN\r"), 'Y');
    EXPECT_EQ(od_get_answer("yn"), 'n');
    EXPECT_EQ(od_get_answer("YN\r"), '\r');
}

TEST_F(Keyboard, ClearingDropsWhatWasTyped) {
    memory_link_type("ab");
    EXPECT_EQ(od_get_key(false), 'a'); // the kernel took both keys from the link
    od_clear_keybuffer();
    EXPECT_EQ(od_get_key(false), 0);
}

TEST_F(Keyboard, LostCarrierEndsTheWait) {
    type_then_hang_up("a");
    EXPECT_EQ(od_get_key(true), 'a');
    EXPECT_EQ(exit_level([] { od_get_key(true); }), OD_ERRORLEVEL_CARRIER);
}

struct InputCase {
    const char* name;
    std::string typed;
    int max_length;
    unsigned char min_char;
    unsigned char max_char;
    std::string stored;
    std::string echoed;
};

class InputStr : public InputTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(InputStr, StoresAndEchoesOnlyWhatItAccepts) {
    const InputCase& c = GetParam();
    type_then_hang_up(c.typed);
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    od_input_str(buffer, c.max_length, c.min_char, c.max_char);
    EXPECT_EQ(std::string(buffer), c.stored) << c.name;
    EXPECT_EQ(memory_link_take_output(), c.echoed) << c.name;
}

const InputCase kInputs[] = {
    {"plain line", "Hello\r", 20, 32, 127, "Hello", "Hello\n\r"},
    {"outside the range", "aB1c~\r", 20, 'a', 'z', "ac", "ac\n\r"},
    {"high bytes above the range",
     "\xb1"
     "a\xdb\r",
     20, 32, 127, "a", "a\n\r"},
    {"control keys",
     "a\x05\tb\x1b"
     "c\r",
     20, 32, 127, "abc", "abc\n\r"},
    {"extended keys", "a\x1b[Db\r", 20, 32, 127, "ab", "ab\n\r"},
    {"at most max length", "abcdef\r", 3, 32, 127, "abc", "abc\n\r"},
    {"backspace", "ab\bc\r", 20, 32, 127, "ac", "ab\b \bc\n\r"},
    {"DEL is backspace", "ab\x7f\r", 20, 32, 127, "a", "ab\b \b\n\r"},
    {"backspace on empty", "\b\ba\r", 20, 32, 127, "a", "a\n\r"},
    {"backspace frees room", "abc\bd\r", 3, 32, 127, "abd", "abc\b \bd\n\r"},
    {"empty answer", "\r", 20, 32, 127, "", "\n\r"},
    {"digits only", "12a3\r", 9, '0', '9', "123", "123\n\r"},
    // In any range: on an 8-bit terminal they would open a sequence.
    {"bytes that open a terminal sequence",
     "Caf\x82\x9b"
     "2J\x90\x98\x9d\x9e\x9f\x85!\r",
     20, 32, 255,
     "Caf\x82"
     "2J\x85!",
     "Caf\x82"
     "2J\x85!\n\r"},
};

INSTANTIATE_TEST_SUITE_P(Lines, InputStr, ::testing::ValuesIn(kInputs));

TEST_F(Keyboard, InputStrLeavesTheNextLineTyped) {
    type_then_hang_up("one\r\ntwo\r\n"); // CR LF is one Enter: no empty line between
    char first[8];
    char second[8];
    od_input_str(first, 7, 32, 127);
    od_input_str(second, 7, 32, 127);
    EXPECT_STREQ(first, "one");
    EXPECT_STREQ(second, "two");
}

} // namespace
