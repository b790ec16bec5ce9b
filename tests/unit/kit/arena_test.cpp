// The arena's pieces that stand apart from its loop: which actions go without a
// target, and how a burst of chat lines is shown with its pauses.
#include <string>
#include <vector>

#include "deeds_fixture.h"
#include "igm_sdk/arena/arena.h"
#include "igm_sdk/nodes/node_files.h"

using namespace kelvora;

namespace {

// Sends numbered chat lines to a node, has them shown, and reduces the captured output to a short
// string of numbers and pause marks that can be compared at once. The pause is recognised by this
// prompt text. Keys for the expected pauses are typed before the lines are shown, one for each
// pause. A separate table checks which action words need a target.
constexpr const char* kPause = "Press any key to continue";

class ChatBurstTest : public deeds_test::RealmTest {
  protected:
    void SetUp() override {
        RealmTest::SetUp();
        mark("INCHAT", 1);
    }

    // The order in which lines and pauses reached the screen, a pause as "|".
    static std::string shown(const std::string& said, int lines) {
        std::string order;
        size_t at = 0;
        for (;;) {
            // npos is the largest size_t, so a marker that is not found never counts as the
            // nearest.
            size_t next_line = std::string::npos;
            int which = 0;
            for (int i = 1; i <= lines; ++i) {
                const size_t found = said.find("<" + std::to_string(i) + ">", at);
                if (found < next_line) {
                    next_line = found;
                    which = i;
                }
            }
            const size_t next_pause = said.find(kPause, at);
            if (next_line == std::string::npos && next_pause == std::string::npos) {
                return order;
            }
            if (next_pause < next_line) {
                order += "|";
                at = next_pause + 1;
            } else {
                order += std::to_string(which) + " ";
                at = next_line + 1;
            }
        }
    }

    // Spells a run of lines as shown() does, with a blank after each number.
    static std::string numbers(int from, int to) {
        std::string text;
        for (int i = from; i <= to; ++i) {
            text += std::to_string(i) + " ";
        }
        return text;
    }
};

// Fifteen calls carry three lines each. The twentieth line lies inside the seventh call's group,
// 19 to 21, so the pause comes after 21, and the next one after 42.
TEST_F(ChatBurstTest, FortyFiveLinesPauseAfterTheTwentyFirstAndTheFortySecond) {
    for (int i = 1; i <= 45; i += 3) {
        const std::string a = "<" + std::to_string(i) + ">\n\r";
        const std::string b = "<" + std::to_string(i + 1) + ">\n\r";
        const std::string c = "<" + std::to_string(i + 2) + ">\n\r";
        Announce(a.c_str(), b.c_str(), c.c_str(), 1, 1);
    }
    memory_link_type("  ");
    show_chat_lines();
    EXPECT_EQ(shown(output(), 45), numbers(1, 21) + "|" + numbers(22, 42) + "|" + numbers(43, 45));
    // Showing the lines also removes the node's chat file.
    EXPECT_FALSE(exists("CHAT.1"));
}

// The other two texts of each call are empty. One key is typed, as 25 lines reach just one pause.
TEST_F(ChatBurstTest, LinesSentOneByOnePauseOnTheEmptySlotAfterEveryTwentieth) {
    for (int i = 1; i <= 25; ++i) {
        const std::string text = "<" + std::to_string(i) + ">\n\r";
        Announce(text.c_str(), "", "", 1, 1);
    }
    memory_link_type(" ");
    show_chat_lines();
    EXPECT_EQ(shown(output(), 25), numbers(1, 20) + "|" + numbers(21, 25));
}

// A text too long for its slot goes on in the next slot of the same call: the
// pause waits for the end of its line, but never for a line of another call.
TEST_F(ChatBurstTest, APauseNeverFallsInsideALineThatGoesOnInTheNextSlot) {
    const auto lines = [](int from, int to) {
        for (int i = from; i <= to; ++i) {
            const std::string text = "<" + std::to_string(i) + ">\n\r";
            Announce(text.c_str(), "", "", 1, 1);
        }
    };
    lines(1, 19);
    Announce("<20>\n\r", "<21>", "<22>\n\r", 1, 1);
    lines(23, 24);
    memory_link_type(" ");
    show_chat_lines();
    EXPECT_EQ(shown(output(), 24), numbers(1, 22) + "|" + numbers(23, 24));

    lines(1, 17);
    Announce("<18>\n\r", "<19>\n\r", "<20>\n\r", 1, 1);
    Announce("<21>", "<22>", "<23>", 1, 1); // a sender's lines that never end
    lines(24, 24);
    memory_link_type(" ");
    show_chat_lines();
    EXPECT_EQ(shown(output(), 24), numbers(1, 23) + "|" + numbers(24, 24));
}

// A result of 0 means that the word needs no target. The whole word must match, in any case: "BAR"
// is no short form of "BARK", and "WHISTLE" differs from "WHISTLES".
TEST(CheckAction, OnlyTheUntargetedKeywordsGoWithoutATarget) {
    const std::pair<const char*, int> cases[] = {
        {"BARK", 0},    {"bark", 0}, {"Sleep", 0},  {"ZOOM", 0}, {"GYPSYSTATS", 0}, {"WHISTLES", 0},
        {"WHISTLE", 1}, {"KISS", 1}, {"ATTACK", 1}, {"BAR", 1},  {"", 1},
    };
    for (const auto& [command, result] : cases) {
        EXPECT_EQ(check_action(command), result) << command;
    }
}

} // namespace
