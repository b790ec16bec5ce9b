// Handles that may or may not be taken, answers resolved into a target (node
// numbers, handles, warrior names, parts of them, non-player warriors), the
// on-line list with its pages, and presence files that vanish while being read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hub_realm.h"
#include "igm_sdk/nodes/targets.h"
#include "igm_sdk/store/record_codec.h"
#include "platform/share_open.h"

using namespace kelvora;
using hub_test::count_of;
using hub_test::HubRealm;
using hub_test::make_warrior;
using hub_test::split;

namespace {

const std::string kPauseLine = std::string(25, ' ') + "< Press any key to continue >";

// A realm seen by a plain caller (colour codes produce nothing, a cleared screen
// is a form feed) on node 1 of 20: the host's players Hero (the caller), Joanna,
// Bob and Annalise, and the Kelvorans Grimlock and Annabel.
class TargetsTest : public HubRealm {
  protected:
    void SetUp() override {
        HubRealm::SetUp();
        od_control.user_ansi = false;
        nodes = 20;
        write_records("PLAYER.DAT", {make_warrior("Hero", 0), make_warrior("Joanna", 1),
                                     make_warrior("Bob", 2), make_warrior("Annalise", 3)});
        write_records("NPC.DAT", {make_warrior("Grimlock", 0), make_warrior("Annabel", 1)});
        player = make_warrior("Hero", 0);
        opponent = make_warrior("Nobody Yet", 99);
        opponent_node = 0;
        memory_link_take_output();
    }

    bool exists(const char* name) const { return std::filesystem::exists(path(name)); }

    static std::string output() { return memory_link_take_output(); }
};

TEST(NodeNumber, OnlyTheExactDecimalFormOfAValueOtherThanZero) {
    struct Case {
        const char* text;
        bool number;
    };
    const Case cases[] = {
        {"7", true},   {"12", true},   {"20", true},   {"07", false}, {"007", false},
        {"7a", false}, {"0", false},   {"", false},    {" 7", false}, {"+7", false},
        {"7 ", false}, {"1x2", false}, {"Bob", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_node_number(c.text), c.number) << '"' << c.text << '"';
    }
}

TEST_F(TargetsTest, CheckHandleRefusesNumbersHandlesInUseAndNamesOfTheRoster) {
    in_arena(1, "Sparrow"); // this node's own handle
    in_arena(3, "Raven");
    present(3, "Bob", 2);
    struct Case {
        const char* handle;
        int result;
        const char* says;
    };
    const Case cases[] = {
        {"12", -1, "\n\rYou can not use handles that are numbers!\n\r"},
        {"0", 0, ""},
        {"007", 0, ""},
        {"hERO", 0, ""}, // one's own warrior name, though the roster holds it
        {"sparrow", -1, "\n\rsparrow is already in use on node 1.\n\r"},
        {"RAVEN", -1, "\n\rRAVEN is already in use on node 3.\n\r"},
        {"grimlock", -1, "grimlock is already in use by a Kelvoran.\n\r"},
        {"Joanna", -1, "Joanna is already in use by a player.\n\r"},
        {"Bo", 0, ""}, // only whole names are taken
        {"Wren", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckHandle(c.handle), c.result) << c.handle;
        EXPECT_EQ(output(), c.says) << c.handle;
    }
}

TEST_F(TargetsTest, NodeNumbersResolveByPresenceAndInTheArenaByHandle) {
    present(7, "Joanna", 1);
    in_arena(7, "Jo");
    present(4, "Bob", 2); // in a module, not in the arena
    in_arena(9, "Ghost"); // in the arena without a presence
    struct Case {
        const char* answer;
        int arena;
        int result;
        const char* name; // opponent.plain_name afterwards
        int node;         // opponent_node afterwards
        const char* says;
    };
    const Case cases[] = {
        {"7", 1, 0, "Jo", 7, ""},
        {"7", 0, 0, "Joanna", 7, ""},
        {"4", 0, 0, "Bob", 4, ""},
        // Refused, yet the caller in the module stays loaded.
        {"4", 1, -1, "Bob", 4,
         "4 is an Invalid Node Number!  List on-line players for valid nodes.\n\r"},
        {"9", 1, -1, "Nobody Yet", 0,
         "9 is an Invalid Node Number!  List on-line players for valid nodes.\n\r"},
        {"12", 0, -1, "Nobody Yet", 0,
         "12 is an Invalid Node Number!  List on-line players for valid nodes.\n\r"},
        {"99999999999", 0, -1, "Nobody Yet", 0,
         "99999999999 is an Invalid Node Number!  List on-line players for valid nodes.\n\r"},
    };
    for (const Case& c : cases) {
        opponent = make_warrior("Nobody Yet", 99);
        opponent_node = 0;
        EXPECT_EQ(CheckInput(c.answer, c.arena), c.result) << c.answer << " arena " << c.arena;
        EXPECT_STREQ(opponent.plain_name, c.name) << c.answer << " arena " << c.arena;
        EXPECT_EQ(opponent_node, c.node) << c.answer << " arena " << c.arena;
        EXPECT_EQ(output(), c.says) << c.answer << " arena " << c.arena;
    }
    // The whole record is the caller's, under the arena handle.
    ASSERT_EQ(CheckInput("7", 1), 0);
    EXPECT_STREQ(opponent.real_name, "Real Joanna");
    EXPECT_EQ(opponent.account, 1);
}

// 07 is not the number 7: it is looked up as a name, and offers Agent007.
TEST_F(TargetsTest, NumberWithALeadingZeroIsAName) {
    present(7, "Joanna", 1);
    in_arena(7, "Jo");
    present(2, "Bob", 2);
    in_arena(2, "Agent007");
    memory_link_type("y");
    EXPECT_EQ(CheckInput("07", 1), 0);
    EXPECT_EQ(opponent_node, 2);
    EXPECT_STREQ(opponent.plain_name, "Agent007");
    EXPECT_EQ(output(), "Do you mean Agent007 (Y/n) ?\n\r");
}

TEST_F(TargetsTest, PartOfAHandleIsOfferedAndNMovesOnToTheNextNode) {
    in_arena(1, "Ann"); // the whole answer, but nobody behind it: passed over
    present(2, "Joanna", 1);
    in_arena(2, "Joanna");
    present(5, "Bob", 2);
    in_arena(5, "HANNAH");
    memory_link_type("n\r");
    EXPECT_EQ(CheckInput("ann", 1), 0);
    EXPECT_EQ(opponent_node, 5);
    EXPECT_STREQ(opponent.plain_name, "HANNAH");
    EXPECT_STREQ(opponent.real_name, "Real Bob");
    // The replies are not echoed.
    EXPECT_EQ(output(), "Do you mean Joanna (Y/n) ?\n\rDo you mean HANNAH (Y/n) ?\n\r");
}

TEST_F(TargetsTest, WholeHandleIsTakenWithoutAQuestion) {
    present(2, "Bob", 2);
    in_arena(2, "Bob");
    present(6, "Joanna", 1);
    in_arena(6, "jo");
    EXPECT_EQ(CheckInput("JO", 1), 0);
    EXPECT_EQ(opponent_node, 6);
    EXPECT_STREQ(opponent.plain_name, "jo");
    EXPECT_EQ(output(), "");
}

TEST_F(TargetsTest, KelvoranIsFoundInTheArenaOnlyAfterNoNodeWasTaken) {
    present(2, "Joanna", 1);
    in_arena(2, "Joanna");
    // Annalise is a player of the roster, never offered: only Kelvorans are.
    memory_link_type("Ny");
    EXPECT_EQ(CheckInput("anna", 1), 0);
    EXPECT_EQ(opponent_node, -4);
    EXPECT_STREQ(opponent.plain_name, "Annabel");
    EXPECT_EQ(opponent.is_npc, 1);
    EXPECT_EQ(opponent.account, 1);
    EXPECT_EQ(output(), "Do you mean Joanna (Y/n) ?\n\rDo you mean Annabel (Y/n) ?\n\r");

    // A whole name is taken at once.
    EXPECT_EQ(CheckInput("GRIMLOCK", 1), 0);
    EXPECT_EQ(opponent_node, -4);
    EXPECT_STREQ(opponent.plain_name, "Grimlock");
    EXPECT_EQ(output(), "");

    memory_link_type("nn");
    EXPECT_EQ(CheckInput("anna", 1), -1);
    EXPECT_EQ(output(), "Do you mean Joanna (Y/n) ?\n\rDo you mean Annabel (Y/n) ?\n\r"
                        "anna is an Invalid Name!  List on-line players for valid nodes.\n\r");
}

TEST_F(TargetsTest, AnyModuleModeTakesWarriorNamesAndNeverKelvorans) {
    present(3, "Bob", 2, "Thessa's Hostelry");
    present(6, "Joanna", 1);
    in_arena(6, "Jo");
    EXPECT_EQ(CheckInput("joanna", 0), 0);
    EXPECT_EQ(opponent_node, 6);
    EXPECT_STREQ(opponent.plain_name, "Joanna"); // the warrior name, not the handle
    EXPECT_EQ(output(), "");

    memory_link_type("\r");
    EXPECT_EQ(CheckInput("o", 0), 0); // Enter takes the offer
    EXPECT_EQ(opponent_node, 3);
    EXPECT_EQ(output(), "Do you mean Bob (Y/n) ?\n\r");

    opponent_node = 0;
    EXPECT_EQ(CheckInput("Grimlock", 0), -1);
    EXPECT_EQ(opponent_node, 0);
    EXPECT_EQ(output(), "Grimlock is an Invalid Name!  List on-line players for valid nodes.\n\r");
}

// A caller leaving while a node's presence is opened: removed between the open
// and the lock, the file is read as absent and not created again.
std::string g_leaving;
void caller_leaves() {
    std::filesystem::remove(g_leaving);
}

TEST_F(TargetsTest, NodeFilesThatVanishWhileOpenedAreAbsentAndStayGone) {
    present(3, "Bob", 2);
    g_leaving = path("ZUL_IGMS.3");
    share_open_after_next_open(caller_leaves);
    EXPECT_EQ(CheckInput("3", 0), -1);
    EXPECT_EQ(output(), "3 is an Invalid Node Number!  List on-line players for valid nodes.\n\r");
    EXPECT_FALSE(exists("ZUL_IGMS.3"));
    EXPECT_EQ(opponent_node, 0);

    // The first file a name search opens is node 1's handle.
    present(1, "Bob", 2);
    in_arena(1, "Bobby");
    g_leaving = path("INCHAT.1");
    share_open_after_next_open(caller_leaves);
    EXPECT_EQ(CheckInput("Bobby", 1), -1);
    EXPECT_EQ(output(), "Bobby is an Invalid Name!  List on-line players for valid nodes.\n\r");
    EXPECT_FALSE(exists("INCHAT.1"));
}

// Created by an arriving caller but not yet written: nobody is there yet.
TEST_F(TargetsTest, PresenceNotYetWrittenIsNobody) {
    write_bytes("ZUL_IGMS.3", "");
    EXPECT_EQ(CheckInput("3", 0), -1);
    write_bytes("ZUL_IGMS.3", std::string(40, 'B')); // cut short
    EXPECT_EQ(CheckInput("3", 0), -1);
    EXPECT_EQ(opponent_node, 0);
    EXPECT_EQ(count_of(output(), "3 is an Invalid Node Number!"), 2u);
}

class OnLineListTest : public TargetsTest {
  protected:
    // The pages of the list, each split into lines.
    std::vector<std::vector<std::string>> pages() {
        std::vector<std::vector<std::string>> result;
        for (const std::string& page : split(output(), "\f")) {
            if (!page.empty()) {
                result.push_back(split(page, "\n\r"));
            }
        }
        return result;
    }

    static std::string rule() { return std::string(79, '-'); }
    static std::string nobody(int n) {
        char line[80];
        std::snprintf(line, sizeof line, "     Node %3d : Nobody", n);
        return line;
    }
    static std::string kelvoran(const std::string& name) {
        return "     Kelvoran : " + name + " at Kelvora's Arena of Warriors.";
    }
};

// 20 nodes: a pause after node 18, the next after the 15th Kelvoran (whose count
// is 21 + 15 = 36), the dead unlisted but counted.
TEST_F(OnLineListTest, PagesAfterNodeEighteenAndAfterTheFifteenthKelvoran) {
    present(1, "Hero", 0);
    in_arena(1, "Sparrow");
    present(2, "Bob", 2, "Thessa's Hostelry");
    in_arena(5, "Ghost"); // a handle without a presence is not shown
    present(19, "Joanna", 1);
    std::vector<PlayerRecord> kelvorans;
    for (int i = 1; i <= 17; ++i) {
        kelvorans.push_back(make_warrior(("Kelvoran" + std::to_string(i)).c_str()));
    }
    kelvorans[2].dead = 5; // the 3rd
    write_records("NPC.DAT", kelvorans);

    od_printf("The arena as it was");
    unsigned char before[4000];
    od_save_screen(before);
    output();
    memory_link_type("  ");
    ListOnLine();

    const auto list = pages();
    ASSERT_EQ(list.size(), 3u);

    std::vector<std::string> first = {"List of Players and NPCs On-line : ", rule(),
                                      "     Node   1 : Hero at Kelvora's Arena of Warriors v2.00",
                                      "                 (In the Arena as Sparrow)",
                                      "     Node   2 : Bob at Thessa's Hostelry"};
    for (int n = 3; n <= 18; ++n) {
        first.push_back(nobody(n));
    }
    first.push_back(kPauseLine);
    first.push_back("");
    EXPECT_EQ(list[0], first);

    std::vector<std::string> second = {
        "List of Players On-line: ", rule(),
        "     Node  19 : Joanna at Kelvora's Arena of Warriors v2.00", nobody(20)};
    for (int i = 1; i <= 15; ++i) {
        if (i != 3) {
            second.push_back(kelvoran("Kelvoran" + std::to_string(i)));
        }
    }
    second.push_back(kPauseLine);
    second.push_back("");
    EXPECT_EQ(list[1], second);

    // Ends without a pause of its own.
    const std::vector<std::string> third = {"List of Players On-line.", rule(),
                                            kelvoran("Kelvoran16"), kelvoran("Kelvoran17"), ""};
    EXPECT_EQ(list[2], third);

    EXPECT_EQ(std::memcmp(screen, before, sizeof before), 0);
    EXPECT_EQ(opponent_node, -4);
}

// Line drawing for ANSI callers.
TEST_F(OnLineListTest, RuleIsLineDrawingForAnsiCallers) {
    od_control.user_ansi = true;
    nodes = 2;
    present(2, "Bob", 2);
    ListOnLine();
    const ScreenModel& shown = od_screen_model();
    EXPECT_EQ(shown.row_text(1), "List of Players and NPCs On-line :");
    EXPECT_EQ(shown.row_text(2), std::string(79, '\xC4'));
    EXPECT_EQ(shown.row_text(3), "     Node   1 : Nobody");
    EXPECT_EQ(shown.row_text(4), "     Node   2 : Bob at Kelvora's Arena of Warriors v2.00");
    EXPECT_EQ(shown.row_text(5), kelvoran("Grimlock"));
    EXPECT_EQ(shown.row_text(6), kelvoran("Annabel"));
    EXPECT_EQ(shown.cell(4, 6).attribute, 0x02);  // "Node" in dark green
    EXPECT_EQ(shown.cell(4, 13).attribute, 0x0A); // the number in bright green
    EXPECT_EQ(shown.cell(4, 17).attribute, 0x0A); // the name too
}

} // namespace
