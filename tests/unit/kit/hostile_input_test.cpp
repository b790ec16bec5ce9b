// What a hostile caller, or a hostile program writing the node files, may try:
// typing the program's own notices as arena commands, a handle that shows like
// someone else's, and control bytes in texts and names that other nodes show.
// Also the page answered with a handle.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "deeds_fixture.h"
#include "hub_realm.h"
#include "igm_sdk/actions/dispatch.h"
#include "igm_sdk/arena/arena.h"
#include "igm_sdk/nodes/node_files.h"
#include "igm_sdk/nodes/received_text.h"
#include "igm_sdk/nodes/targets.h"
#include "igm_sdk/store/record_codec.h"

using namespace kelvora;

namespace {

constexpr auto npos = std::string::npos;

// --- Commands typed in the arena -------------------------------------------------

// The caller is on node 1 of four; every node runs a module and is in the arena,
// so anything sent would leave a file.
class TypedCommandTest : public deeds_test::RealmTest {
  protected:
    void SetUp() override {
        RealmTest::SetUp();
        echo = 1;
        for (int n = 1; n <= 4; ++n) {
            mark("ZUL_IGMS", n);
            mark("INCHAT", n);
        }
    }

    // The node files written since the last call, removed.
    std::vector<std::string> sent() {
        std::vector<std::string> files;
        for (int n = 1; n <= 4; ++n) {
            for (const char* stem : {"ACTION.", "CHAT."}) {
                const std::string name = stem + std::to_string(n);
                if (exists(name)) {
                    files.push_back(name);
                    std::filesystem::remove(path(name));
                }
            }
        }
        return files;
    }
};

TEST_F(TypedCommandTest, NoticesAndMessagesTypedAsCommandsAreRefused) {
    const char* const forged[] = {
        "ALLDEAD",    "DEAD!USER",  "dead!user", "ENTERCHAT!", "ExitChat!",
        "FAIRYALIVE", "LOGOFFNOW!", "logonnow!", "NEEDHEALTH", "NEW!NPC!",
        "REVIVEUSER", "PAGEUSER",   "whisper",
    };
    for (const char* keyword : forged) {
        SCOPED_TRACE(keyword);
        typed_chat_action("Hero", keyword, 2);
        EXPECT_EQ(output(), "What?!?!\n\r");
        EXPECT_EQ(sent(), std::vector<std::string>{});
    }
}

TEST_F(TypedCommandTest, TheCallersOwnDeedsAreStillTyped) {
    player.strength = 100; // every blow hits: 80 at least against no defence
    opponent.defence = 0;
    opponent.hit_points = 10;
    player.gold = 1000;
    struct Case {
        const char* keyword;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"attack", {"CHAT.1", "ACTION.2", "CHAT.2", "CHAT.3", "CHAT.4"}},
        {"Heal", {"CHAT.1", "ACTION.2", "CHAT.2", "CHAT.3", "CHAT.4"}},
        {"WANTTOF", {"ACTION.2"}},
        {"KISS", {"CHAT.1", "CHAT.2", "CHAT.3", "CHAT.4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        typed_chat_action("Hero", c.keyword, 2);
        EXPECT_EQ(output().find("What?!?!"), npos);
        EXPECT_EQ(sent(), c.files);
    }
}

// --- Handles as they show -------------------------------------------------------

// Node 1 of four is the caller, Hero. Node 2's caller Bob is in the arena as Vic,
// node 3's caller Joanna in a module. The roster holds the Kelvoran Grimlock.
class ShownHandlesTest : public hub_test::HubRealm {
  protected:
    void SetUp() override {
        HubRealm::SetUp();
        od_control.user_ansi = false;
        nodes = 4;
        using hub_test::make_warrior;
        write_records("PLAYER.DAT",
                      {make_warrior("Hero", 0), make_warrior("Joanna", 1), make_warrior("Bob", 2)});
        write_records("NPC.DAT", {make_warrior("Grimlock", 0)});
        player = make_warrior("Hero", 0);
        opponent = make_warrior("Nobody Yet", 99);
        opponent_node = 0;
        present(2, "Bob", 2);
        in_arena(2, "Vic");
        present(3, "Joanna", 1);
        memory_link_take_output();
    }

    static std::string output() { return memory_link_take_output(); }
};

TEST_F(ShownHandlesTest, AHandleThatShowsLikeATakenNameIsRefused) {
    constexpr const char* kVicInUse = "\n\rVic is already in use on node 2.\n\r";
    struct Case {
        const char* handle;
        int result;
        const char* says;
    };
    const Case cases[] = {
        {"Vi``c", -1, kVicInUse},
        {"`red`Vic", -1, kVicInUse},
        {"V`bright red`ic", -1, kVicInUse},
        {"VIC", -1, "\n\rVIC is already in use on node 2.\n\r"},
        {" Vic ", -1, "\n\r Vic  is already in use on node 2.\n\r"},
        {"Vi`c", -1, kVicInUse}, // its lone code character is dropped on screen
        {"`bright green`Joanna", -1, "Joanna is already in use by a player.\n\r"},
        {"Grim``lock", -1, "Grimlock is already in use by a Kelvoran.\n\r"},
        {"1`red`2", -1, "\n\rYou can not use handles that are numbers!\n\r"},
        {"`red``blue`", -1, "\n\rYou can not use a handle that shows nothing!\n\r"},
        {"``", -1, "\n\rYou can not use a handle that shows nothing!\n\r"},
        {"   ", -1, "\n\rYou can not use a handle that shows nothing!\n\r"},
        // Still taken.
        {"`red`Hero", 0, ""}, // one's own warrior name, in colour
        {"`red`Vicky", 0, ""},
        {"Vi c", 0, ""},
        {"Wren", 0, ""},
        {"0`red`7", 0, ""}, // shows as 07, which is a name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        EXPECT_EQ(CheckHandle(c.handle), c.result);
        EXPECT_EQ(output(), c.says);
    }
}

// Node 4's caller is Lady Rowena. What shows as an empty cell (a blank, CP437's
// no-break space, a character drawn in its background's colour) makes no
// difference to the eye, nor does how many of them there are.
TEST_F(ShownHandlesTest, ALookalikeOfAHandleInUseIsRefusedAsThatHandle) {
    present(4, "Joanna", 1);
    in_arena(4, "Lady Rowena");
    struct Case {
        const char* handle;
        bool refused;
    };
    const Case cases[] = {
        {"Lady\xffRowena", true},
        {"Lady  \xff Rowena", true},
        {"\xffLady Rowena ", true},
        {"Lady Rowena`black`.", true},
        {"Lady Rowena`black on black`...", true},
        {"Lady Rowena`white on white`!", true},
        {"Lady Rowena`on green`.", true}, // green on green in a bright green line
        {"Lady Rowena`on cyan`.", true},  // cyan on cyan in a cyan line (a kiss)
        {"Lady`red on red`x`bright green`Rowena", true},
        {"`black`Lady`bright green` Rowena", false}, // shows as Rowena
        {"Lady Rowena`bright black`.", false},       // dark grey, seen
        {"Lady Rowena`black on white`.", false},
        {"LadyRowena", false},
        {"Lady Rowena\x82", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        EXPECT_EQ(CheckHandle(c.handle), c.refused ? -1 : 0);
        const std::string said = output();
        EXPECT_EQ(said.find("is already in use on node 4.") != npos, c.refused) << said;
    }
}

TEST_F(ShownHandlesTest, AnswersMatchHandlesAndNamesAsTheyShow) {
    in_arena(2, "`red`Vic");
    struct Case {
        const char* answer;
        int arena;
        const char* typed; // the replies to offers
        int result;
        int node;
        const char* says;
    };
    const Case cases[] = {
        {"vic", 1, "", 0, 2, ""},
        {"Vi``c", 1, "", 0, 2, ""},
        {"i`x`c", 1, "y", 0, 2, "Do you mean Vic (Y/n) ?\n\r"},
        {"grim``LOCK", 1, "", 0, -4, ""},
        {"`red`Joanna", 0, "", 0, 3, ""},
        // Shows as nothing: names nobody, though it occurs in every name.
        {"``", 1, "", -1, 0, " is an Invalid Name!  List on-line players for valid nodes.\n\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        opponent_node = 0;
        memory_link_type(c.typed);
        EXPECT_EQ(CheckInput(c.answer, c.arena), c.result);
        EXPECT_EQ(opponent_node, c.node);
        EXPECT_EQ(output(), c.says);
    }
}

// Paging from the arena, a caller knows the others there by their handles.
TEST_F(ShownHandlesTest, APageAnsweredWithAHandleReachesItsNode) {
    in_arena(2, "Blade");
    in_arena(3, "Joanna"); // a handle equal to node 3's own warrior name
    in_arena(4, "Raven");  // in the arena without a presence: nobody to page
    struct Case {
        const char* answer;
        const char* typed;
        int result;
        int node;
        const char* name; // opponent.plain_name afterwards
        const char* says;
    };
    const Case cases[] = {
        {"Blade", "", 0, 2, "Bob", ""},
        {"bLaDe", "", 0, 2, "Bob", ""},
        {"lad", "y", 0, 2, "Bob", "Do you mean Blade (Y/n) ?\n\r"},
        {"lad", "n", -1, 0, "Nobody Yet",
         "Do you mean Blade (Y/n) ?\n\rlad is an Invalid Name!  List on-line players for valid "
         "nodes.\n\r"},
        // Warrior names first, as before: Bob is node 2's warrior name.
        {"bob", "", 0, 2, "Bob", ""},
        {"Joanna", "", 0, 3, "Joanna", ""},
        {"Raven", "", -1, 0, "Nobody Yet",
         "Raven is an Invalid Name!  List on-line players for valid nodes.\n\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + " " + c.typed);
        opponent = hub_test::make_warrior("Nobody Yet", 99);
        opponent_node = 0;
        memory_link_type(c.typed);
        EXPECT_EQ(CheckInput(c.answer, 0), c.result);
        EXPECT_EQ(opponent_node, c.node);
        EXPECT_STREQ(opponent.plain_name, c.name);
        EXPECT_EQ(output(), c.says);
    }
}

// --- Control bytes from other nodes ---------------------------------------------

TEST(DropControlBytes, KeepsTextColourCodesAndLineEnds) {
    struct Case {
        std::string text;
        bool keep_line_ends;
        std::string kept;
    };
    const Case cases[] = {
        {"`bright red`Hi!\n\r", true, "`bright red`Hi!\n\r"},
        {"\x1b[2J\x1b[1;1HBoo", true, "[2J[1;1HBoo"},
        {"ring\x07\x05\x7f\x01\x1f", true, "ring"},
        {"a\nb\rc\r\nd\t", true, "abcd"}, // only the "\n\r" pair is a line end
        {"one\n\r\n\rtwo\n\n\r", true, "one\n\r\n\rtwo\n\r"},
        {"Vic\n\r", false, "Vic"},
        // The bytes that open a sequence on an 8-bit terminal (CSI among them) go; the
        // letters of 0x80-0x9F that open nothing and the upper half stay.
        {"\x90\x98\x9b\x9d\x9e\x9f", true, ""},
        {"Caf\x82\x9b"
         "2J \x80\x8f\x91\x9a\x9c\xb1\xff",
         true,
         "Caf\x82"
         "2J \x80\x8f\x91\x9a\x9c\xb1\xff"},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        drop_control_bytes(text.data(), c.keep_line_ends);
        EXPECT_EQ(std::string(text.c_str()), c.kept) << c.text;
    }
}

constexpr const char* kHostile = "\x1b[2J\x07"
                                 "Boo\x05 there\x1b[1;1H\n\r";

// The caller's record lies in PLAYER.DAT, where a taken queue is saved.
class HostileFilesTest : public deeds_test::RealmTest {
  protected:
    void SetUp() override {
        RealmTest::SetUp();
        uint8_t record[kHostRecordSize] = {};
        encode_host_record(player, record);
        write_file("PLAYER.DAT", std::string(reinterpret_cast<const char*>(record), sizeof record));
    }
};

TEST_F(HostileFilesTest, QueuedTextsAndChatLinesReachTheScreenWithoutControlBytes) {
    ActionRecord action = {};
    std::snprintf(action.text1, sizeof action.text1, "%s", kHostile);
    std::snprintf(action.text2, sizeof action.text2, "`red`Red\x07 \n\r");
    uint8_t record[kActionRecordSize];
    encode_action_record(action, record);
    write_file("ACTION.1", std::string(reinterpret_cast<const char*>(record), sizeof record));
    ProcessIGMAction(1);
    // A plain caller: nothing but the texts themselves could bring control bytes.
    EXPECT_EQ(output(), "[2JBoo there[1;1H\n\rRed \n\r");

    std::string slots(3 * kTextSlotSize, '\0');
    slots.replace(0, std::strlen(kHostile), kHostile);
    write_file("CHAT.1", slots);
    show_chat_lines();
    EXPECT_EQ(output(), "[2JBoo there[1;1H\n\r");
}

TEST_F(ShownHandlesTest, HandlesAndNamesFromOtherNodesAreShownAndComparedWithoutControlBytes) {
    in_arena(2, "V\x1b"
                "ic\x07");
    present(3, "Jo\x1b[2Janna", 1);
    EXPECT_EQ(CheckHandle("Vic"), -1);
    EXPECT_EQ(output(), "\n\rVic is already in use on node 2.\n\r");

    memory_link_type("y");
    EXPECT_EQ(CheckInput("vi", 1), 0);
    EXPECT_STREQ(opponent.plain_name, "Vic");
    EXPECT_EQ(output(), "Do you mean Vic (Y/n) ?\n\r");

    ListOnLine();
    const std::string list = output();
    EXPECT_NE(list.find("(In the Arena as Vic)"), npos) << list;
    EXPECT_NE(list.find("Node   3 : Jo[2Janna at"), npos) << list;
    EXPECT_EQ(list.find('\x1b'), npos) << list;
    EXPECT_EQ(list.find('\x07'), npos) << list;
}

} // namespace
