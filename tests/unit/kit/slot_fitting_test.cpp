// Texts made to fit their 120-byte slot: long names are shortened inside the
// text so that what it ends with (a node number, an amount, the line end) reaches
// the other node, and no shortening leaves a colour code open.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "deeds_fixture.h"
#include "igm_sdk/actions/dispatch.h"
#include "igm_sdk/actions/fitted_text.h"
#include "igm_sdk/nodes/node_files.h"

using namespace kelvora;

namespace {

// Counts backticks. A colour code opens with one and closes with another, so an odd count means
// that a code was left open.
size_t codes_in(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '`'));
}

TEST(ShortenLongestName, TakesOneCharacterAndNeverLeavesACodeOpen) {
    struct Case {
        NameList names;
        bool shortened;
        NameList after;
    };
    // The longest name gives way: "Abc" (3) is cut and "De" (2) is kept. A cut that would break a
    // code takes the whole code, so "x`red`" becomes "x", and in "`red``b" the backtick that would
    // be left after "b" goes too. With nothing left to cut the answer is false, which lets a loop
    // of calls end.
    const Case cases[] = {
        {{"Abc", "De"}, true, {"Ab", "De"}},
        {{"Ab", "Cde"}, true, {"Ab", "Cd"}},
        {{"`red`x"}, true, {"`red`"}},
        {{"x`red`"}, true, {"x"}}, // "x`red" would swallow what follows
        {{"`red``b"}, true, {"`red`"}},
        {{"", ""}, false, {"", ""}},
        {{}, false, {}},
    };
    for (const Case& c : cases) {
        NameList names = c.names;
        EXPECT_EQ(shorten_longest_name(names), c.shortened);
        EXPECT_EQ(names, c.after);
    }
}

class SlotFittingTest : public deeds_test::RealmTest {
  protected:
    void SetUp() override {
        RealmTest::SetUp();
        mark("INCHAT", 2);
    }
};

TEST_F(SlotFittingTest, AWhisperFromALongHandleKeepsItsNodeNumber) {
    struct Case {
        const char* handle;
        const char* node_text;
        const char* shown_as; // the handle in the line
    };
    // Apart from handle and node number the line has 108 characters. Node "1" leaves 10 of 119 for
    // the handle, and "9999" leaves 7. "`red`Abcde" fills its 10 with the code counted in, while
    // "`bright red`" alone needs 12, so that handle vanishes.
    const Case cases[] = {
        {"Abcdefghij", "1", "Abcdefghij"}, // 119 characters: fits as it is
        {"Abcdefghijkl", "1", "Abcdefghij"},
        {"Abcdefghijklmnopqrst", "9999", "Abcdefg"},
        {"`red`Abcdefghijklmno", "1", "`red`Abcde"},
        {"`bright red`Abcdefgh", "1", ""}, // neither the colour name nor any letter fits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        std::snprintf(node, sizeof node, "%s", c.node_text);
        std::filesystem::remove(path("CHAT.2"));
        ChatAction(c.handle, "WHISPER", 2, 0, 0);
        const auto lines = chat(2);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], std::string("`dark green`...Shhhh...`Bright Green`") + c.shown_as +
                                " `Dark Green`whispered the following to you from node `bright "
                                "green`" +
                                c.node_text + ".\n\r");
        EXPECT_LE(lines[0].size(), kSlotTextLength);
    }
}

TEST_F(SlotFittingTest, AHealBetweenLongNamesKeepsItsAmount) {
    std::snprintf(opponent.plain_name, sizeof opponent.plain_name, "Zyxwvutsrqponmlkjihg");
    opponent.level = 1;
    opponent.hit_max = 20000;
    // The healed amount in the line is what is missing: 20000 - 7655 = 12345.
    opponent.hit_points = 20000 - 12345;
    player.gold = 1000000;
    ChatAction("Abcdefghijklmnopqrst", "HEAL", 2, 0, 0);
    // Without the names the line has 97 characters, so 22 are left for both. Two names of 20 end
    // at 11 each, because the longest one is shortened each time.
    const std::string line = "`Bright white`Abcdefghijk `cyan`healed `bright white`Zyxwvutsrqp"
                             "`cyan` of `bright cyan`12345`cyan` points of damage! \n\r";
    EXPECT_EQ(line.size(), kSlotTextLength);
    EXPECT_EQ(chat(2), std::vector<std::string>{line});
}

TEST_F(SlotFittingTest, AHookFromALongHandleKeepsItsDamage) {
    player.level = 500;
    for (const char* handle :
         {"Abcdefghijklmnopqrst", "`bright red`Abcdefgh", "Ab`red`cdefghijklmn"}) {
        SCOPED_TRACE(handle);
        std::filesystem::remove(path("ACTION.2"));
        // A hook can miss, and a miss leaves no ACTION.2. The loop stops at the first hit, so the
        // queue then holds one record.
        while (!exists("ACTION.2")) {
            ChatAction(handle, "hook", 2, 0, 0); // until it lands
        }
        const auto records = queue(2);
        ASSERT_EQ(records.size(), 1u);
        const std::string text = records[0].text1;
        const std::string ending =
            "`Bright green`" + std::to_string(-records[0].hit_points) + " `dark green` damage!\n\r";
        // Must stop the test on failure: with a shorter text the subtraction below would wrap
        // around and substr would throw.
        ASSERT_GE(text.size(), ending.size());
        EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
        EXPECT_EQ(codes_in(text) % 2, 0u) << text;
        EXPECT_LE(text.size(), kSlotTextLength);
    }
}

} // namespace
