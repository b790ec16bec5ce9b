// ChatAction: keyword lookup, the fights (blows, power moves, who strikes whom),
// paid heals, and where notices, private lines and arena lines are delivered.
#include <set>
#include <string>

#include "deeds_fixture.h"
#include "file_size_limit.h"
#include "igm_sdk/actions/dispatch.h"
#include "igm_sdk/nodes/node_files.h"

using namespace kelvora;

namespace {

// Drives ChatAction with an actor, a keyword, a target node and two flags (actor remote,
// non-player turn), then checks what came of it. Effects are read back from three places: records
// in ACTION.n, lines in CHAT.n, and the text captured from the caller's terminal. Who takes part
// comes from the shared records player, opponent and npc, and marker files decide which nodes are
// reached. The queue files grow with each call and the records keep their changes, so loops delete
// the files and set the figures again before each case.
constexpr auto npos = std::string::npos;

// Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
size_t count_of(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Adds nothing to the realm; it gives these tests a suite name of their own, and each test still
// gets a fresh directory and fresh records.
class DispatchTest : public deeds_test::RealmTest {};

TEST_F(DispatchTest, KeywordsMatchAsWholeWordsWithoutRegardToCase) {
    mark("INCHAT", 2);
    opponent.defence = 1000; // every blow misses, so only the arena line goes out
    struct Case {
        const char* keyword;
        bool known;
    };
    // The near misses have a letter too many, a letter too few and a character in front, so a
    // match by prefix or by substring would fail here.
    const Case cases[] = {{"attack", true},   {"Attack", true}, {"ATTACK", true},
                          {"ATTACKS", false}, {"ATTAC", false}, {"9ATTACK", false},
                          {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        // Lines are appended to CHAT.2, so one left from the case before would spoil the count
        // below.
        std::filesystem::remove(path("CHAT.2"));
        ChatAction("Hero", c.keyword, 2, 0, 0);
        const std::string said = output();
        EXPECT_EQ(said.find("What?!?!\n\r") != npos, !c.known) << said;
        // An unknown keyword must leave the arena silent as well as answer the caller.
        EXPECT_EQ(chat(2).size(), c.known ? 1u : 0u);
    }

    // Someone else's unknown word passes silently.
    ChatAction("Grendel", "ATTACKS", 1, 1, 1);
    EXPECT_EQ(output().find("What?!?!"), npos);
}

// The expected figures fit a blow of 80 to 120 percent of strength, less the defence: 8 to 12 less
// 8 gives 0 to 4. A result of 0 is a miss, and a power move doubles the rest.
TEST_F(DispatchTest, StrengthTenAgainstDefenceEightStrikesZeroToFour) {
    mark("INCHAT", 2);
    player.strength = 10;
    opponent.defence = 8;
    std::set<int> normal, power;
    int misses = 0;
    for (int attack = 0; attack < 400; ++attack) {
        std::filesystem::remove(path("ACTION.2"));
        ChatAction("Hero", "ATTACK", 2, 0, 0);
        const std::string said = output();
        const auto records = queue(2);
        // A miss queues no record for the victim, so an empty queue is how the test tells it from
        // a hit.
        if (records.empty()) {
            ++misses;
            EXPECT_NE(said.find("You missed Orc!\n\r"), npos) << said;
            continue;
        }
        ASSERT_EQ(records.size(), 1u);
        const ActionRecord& hit = records[0];
        // The record carries a change in hit points, negative for damage; turned round, it must
        // equal the figure in both the caller's text and the victim's.
        const int damage = -hit.hit_points;
        // The victim's text is the sign of a power move here, and the caller's own banner has to
        // agree with it. The two kinds also fill the record differently: a power move spreads its
        // sentence over text1 and text2, a plain blow leaves text2 empty.
        const bool power_move = std::string(hit.text1).find("Power Move") != npos;
        EXPECT_EQ(said.find("POWER MOVE ***") != npos, power_move) << said;
        EXPECT_NE(said.find("You hit Orc for " + std::to_string(damage) + " damage!\n\r"), npos);
        if (power_move) {
            EXPECT_STREQ(hit.text1, "`Bright red`Hero `red`did a `bright white`Power Move");
            EXPECT_EQ(std::string(hit.text2), "`red` on you for `Bright green`" +
                                                  std::to_string(damage) + " `red`damage! \n\r");
            power.insert(damage);
        } else {
            EXPECT_EQ(std::string(hit.text1), "`Bright red`Hero `red`has attacked you for "
                                              "`Bright green`" +
                                                  std::to_string(damage) + " `red`damage! \n\r");
            EXPECT_STREQ(hit.text2, "");
            normal.insert(damage);
        }
    }
    EXPECT_GT(misses, 0);
    // Equality of sets asks for both things at once: nothing outside 1 to 4, and each of the four
    // values seen at least once in the 400 attacks.
    EXPECT_EQ(normal, (std::set<int>{1, 2, 3, 4}));
    EXPECT_FALSE(power.empty());
    // Twice 1 to 4. Unlike the plain blows, not all four values are demanded, since fewer power
    // moves may be drawn.
    for (int damage : power) {
        EXPECT_TRUE(damage == 2 || damage == 4 || damage == 6 || damage == 8) << damage;
    }
}

// The best blow at strength 10 is 12, and 12 less a defence of 12 leaves 0, so no draw can land.
TEST_F(DispatchTest, StrengthTenAgainstDefenceTwelveAlwaysMissesWithOnlyTheArenaLine) {
    mark("INCHAT", 2);
    mark("INCHAT", 3);
    player.strength = 10;
    opponent.defence = 12;
    for (int attack = 0; attack < 50; ++attack) {
        ChatAction("Hero", "ATTACK", 2, 0, 0);
    }
    EXPECT_FALSE(exists("ACTION.2"));
    // Node 3 is a bystander in the arena. The files are not cleared in this loop, so the 50
    // attacks must add up to 50 lines, one for each.
    const auto lines = chat(3);
    ASSERT_EQ(lines.size(), 50u);
    for (const std::string& line : lines) {
        EXPECT_EQ(line,
                  "`Bright Green`Hero `Dark Green`attacked `bright green`Orc`dark green`.\n\r");
    }
    // The victim's node gets the arena line too, even though no record was queued for it.
    EXPECT_EQ(chat(2).size(), 50u);
}

// Each side's figures are set so that the wrong pairing would always miss.
TEST_F(DispatchTest, AttackerAndVictimDependOnWhoActs) {
    struct Case {
        const char* who;
        const char* actor;
        // Passed straight to ChatAction. Together the flags pick the attacker's record: 0 and 0
        // for player, 1 and 0 for opponent, 1 and 1 for npc.
        int16_t actor_remote, npc_turn, target_node;
        const char* victim;
        // The name is taken over when the local caller attacks; a remote actor's blow must leave
        // it empty.
        const char* opp_name_after;
    };
    const Case cases[] = {
        {"the local caller", "Hero", 0, 0, 2, "Orc", "Orc"},
        {"an opponent striking back", "Orc", 1, 0, 1, "Hero", ""},
        {"a non-player warrior's turn", "Grendel", 1, 1, 1, "Hero", ""},
    };
    mark("INCHAT", 1);
    mark("INCHAT", 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        std::filesystem::remove(path("ACTION.1"));
        std::filesystem::remove(path("ACTION.2"));
        std::filesystem::remove(path("CHAT.1"));
        std::filesystem::remove(path("CHAT.2"));
        // The name and all six figures are shared state, so each case starts by clearing what the
        // one before it left.
        opp_name[0] = '\0';
        player.strength = player.defence = 0;
        opponent.strength = opponent.defence = 0;
        npc.strength = npc.defence = 0;
        if (c.actor_remote == 0) {
            player.strength = 100;
            opponent.defence = 0;
        } else if (c.npc_turn == 0) {
            opponent.strength = 100;
        } else {
            npc.strength = 100;
        }
        ChatAction(c.actor, "ATTACK", c.target_node, c.actor_remote, c.npc_turn);

        const auto records = queue(c.target_node);
        ASSERT_EQ(records.size(), 1u);
        // Strength 100 against defence 0 gives 80 to 120, or up to 240 with a power move; as a
        // change in hit points that is -80 to -240.
        EXPECT_LE(records[0].hit_points, -80);
        EXPECT_GE(records[0].hit_points, -240);
        const std::string expected = std::string("`Bright Green`") + c.actor +
                                     " `Dark Green`attacked `bright green`" + c.victim +
                                     "`dark green`.\n\r";
        // Node 2 hears of the attack in all three cases, whether it is the target or looking on.
        EXPECT_EQ(chat(2), std::vector<std::string>{expected});
        EXPECT_STREQ(opp_name, c.opp_name_after);
        // A remote actor's lines are never printed here.
        EXPECT_EQ(output().find("You hit") != npos, c.actor_remote == 0);
    }
}

TEST_F(DispatchTest, LocalHealIsPaidFromGoldThenBank) {
    struct Case {
        int16_t hit_points; // of 50, at level 4: 10 gold a point per level
        int32_t gold, bank;
        int32_t gold_after, bank_after;
        int16_t healed;
    };
    // At level 4 a point costs 40 gold, so the 30 missing points cost 1200. In the third case 700
    // buys 17 points (17 x 40 = 680) and the odd 20 gold is not given back: both purses end at 0.
    const Case cases[] = {
        {20, 2000, 0, 800, 0, 30},   // 1200 from the pouch
        {20, 500, 1000, 0, 300, 30}, // 500 + 700 from the bank
        {20, 500, 200, 0, 0, 17},    // all 700 buys 700 / 40 points
        {50, 300, 100, 300, 100, 0}, // nothing missing: free, and still sent
    };
    mark("INCHAT", 2);
    mark("INCHAT", 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gold);
        std::filesystem::remove(path("ACTION.2"));
        std::filesystem::remove(path("CHAT.3"));
        // The victim's figures are set afresh, because the price depends on its level and on how
        // many points it lacks.
        opponent.hit_max = 50;
        opponent.hit_points = c.hit_points;
        opponent.level = 4;
        player.gold = c.gold;
        player.bank = c.bank;
        ChatAction("Hero", "heal", 2, 0, 0);

        EXPECT_EQ(player.gold, c.gold_after);
        EXPECT_EQ(player.bank, c.bank_after);
        // The healing travels to the victim's node as a positive change in hit points. The free
        // heal still sends its record, with 0.
        const auto records = queue(2);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].hit_points, c.healed);
        const std::string amount = std::to_string(c.healed);
        EXPECT_EQ(std::string(records[0].text1),
                  "`Bright white`Hero `cyan`healed you of `bright cyan`" + amount +
                      "`cyan` points of damage! \n\r");
        EXPECT_EQ(chat(3), std::vector<std::string>{
                               "`Bright white`Hero `cyan`healed `bright white`Orc`cyan` of "
                               "`bright cyan`" +
                               amount + "`cyan` points of damage! \n\r"});
    }
}

// A warrior healing itself is changed in place: it lacks 30 points, 700 gold at 40 a point buys
// 17, and 20 + 17 makes 37. No record is queued for this node.
TEST_F(DispatchTest, NonPlayerWarriorHealsItselfFromItsOwnPurse) {
    mark("INCHAT", 1);
    mark("INCHAT", 2);
    npc.hit_max = 50;
    npc.hit_points = 20;
    npc.level = 4;
    npc.gold = 500;
    npc.bank = 200;
    // This value has to lead to "herself" in the arena line checked below.
    npc.sex = 5;
    // Gold in the local caller's pouch would show a heal charged to the wrong record.
    player.gold = 1000;
    ChatAction("Grendel", "HEAL", 1, 1, 1);

    EXPECT_EQ(npc.hit_points, 37);
    EXPECT_EQ(npc.gold, 0);
    EXPECT_EQ(npc.bank, 0);
    EXPECT_EQ(player.gold, 1000);
    EXPECT_FALSE(exists("ACTION.1"));
    EXPECT_EQ(chat(2), std::vector<std::string>{"`Bright white`Grendel `cyan`healed herself of "
                                                "`bright cyan`17`cyan` points of damage! \n\r"});
}

// The caller is on node 2 of four; nodes 1 to 3 run one of the modules, node 4
// runs none. Notices reach every such node, whether or not it is in the arena.
TEST_F(DispatchTest, NoticesReachEveryModuleNodeAndThisOneOnlyWhenRemote) {
    // Makes this process node 2, so that there are module nodes on both sides of it and skipping
    // its own number can be told from stopping there.
    std::snprintf(node, sizeof node, "2");
    for (int n = 1; n <= 3; ++n) {
        mark("ZUL_IGMS", n);
    }
    // Node 1 is put in the arena and node 3 is not; both must receive the same record.
    mark("INCHAT", 1);
    struct Case {
        const char* keyword;
        std::string text1, text2;
    };
    const Case cases[] = {
        {"DEAD!USER", "`Bright Green`Hero `Dark Green`has been `bright red`killed!!\n\r", ""},
        {"LOGONNOW!",
         "`Bright Green`Hero `Dark Green`has arrived at `Bright green`Kelvora's Arena of Warriors "
         "v2.00!\n\r",
         ""},
        {"new!npc!", "`Bright Green`Hero `Dark Green`has entered `magenta`Kelvora`dark green`!\n\r",
         "`Bright Green`You might want to find your way to the `bright green`Arena of "
         "Warriors!\n\r"},
    };
    for (const Case& c : cases) {
        for (int16_t actor_remote : {0, 1}) {
            SCOPED_TRACE(std::string(c.keyword) + (actor_remote ? " remote" : " local"));
            // Records are appended, so all four queues are emptied to let each keyword and flag be
            // judged by itself.
            for (int n = 1; n <= 4; ++n) {
                std::filesystem::remove(path("ACTION." + std::to_string(n)));
            }
            ChatAction("Hero", c.keyword, kEveryNode, actor_remote, 0);
            for (int n : {1, 3}) {
                const auto records = queue(n);
                ASSERT_EQ(records.size(), 1u) << "node " << n;
                EXPECT_EQ(std::string(records[0].text1), c.text1);
                EXPECT_EQ(std::string(records[0].text2), c.text2);
                EXPECT_EQ(records[0].hit_points, 0);
            }
            // A local actor has no need of a record on its own node, but news of a remote one must
            // arrive here as well.
            EXPECT_EQ(exists("ACTION.2"), actor_remote == 1);
            EXPECT_FALSE(exists("ACTION.4"));
        }
    }
    // A notice has no arena line.
    EXPECT_FALSE(exists("CHAT.1"));
}

// Nodes 2 to 4 all run a module and node 3 alone is in the arena, so the two markers can be told
// apart: a page needs the first, a challenge the second.
TEST_F(DispatchTest, PageAndChallengeGoToTheTargetNodeOnly) {
    for (int n = 2; n <= 4; ++n) {
        mark("ZUL_IGMS", n);
    }
    mark("INCHAT", 3);
    std::snprintf(player.weapon, sizeof player.weapon, "Stick");

    ChatAction("Hero", "PAGEUSER", 2, 0, 0); // reaches a node outside the arena
    const auto page = queue(2);
    ASSERT_EQ(page.size(), 1u);
    EXPECT_STREQ(page[0].text1,
                 "`Bright Green`Hero `Dark Green`is paging you from the Arena of Warriors! \n\r");
    EXPECT_STREQ(page[0].text2,
                 "`Dark Green`Enter the arena to chat or battle with others on-line! \n\r");

    ChatAction("Hero", "WANTTOF", 4, 0, 0); // node 4 is not in the arena
    EXPECT_FALSE(exists("ACTION.4"));
    ChatAction("Hero", "WANTTOF", 3, 0, 0);
    const auto challenge = queue(3);
    ASSERT_EQ(challenge.size(), 1u);
    EXPECT_STREQ(challenge[0].text1,
                 "`Bright red`Want to test your luck against my `red`Stick`bright red`?\n\r");
    // After the challenge, the caller's chosen opponent is the warrior challenged.
    EXPECT_STREQ(opp_name, "Orc");
    // Node 3 is in the arena, so a public line from either deed would have shown up here.
    EXPECT_FALSE(exists("CHAT.3"));
}

// Each of the three records holds a different weapon, so a name taken from the wrong one is
// noticed. Both challenges go to node 1 and stay in its queue in the order they were made.
TEST_F(DispatchTest, ChallengeNamesTheActorsWeapon) {
    mark("INCHAT", 1);
    std::snprintf(player.weapon, sizeof player.weapon, "Stick");
    std::snprintf(opponent.weapon, sizeof opponent.weapon, "Axe");
    std::snprintf(npc.weapon, sizeof npc.weapon, "Club");
    ChatAction("Orc", "WANTTOF", 1, 1, 0);
    ChatAction("Grendel", "WANTTOF", 1, 1, 1);
    const auto records = queue(1);
    ASSERT_EQ(records.size(), 2u);
    // The closing backquote begins the next colour code, so the match covers the end of the
    // weapon's name too.
    EXPECT_NE(std::string(records[0].text1).find("`red`Axe`"), npos);
    EXPECT_NE(std::string(records[1].text1).find("`red`Club`"), npos);
}

// All three other nodes are in the arena, so what keeps the line from nodes 2 and 4 is the target
// alone. It goes to the chat file, not the action queue.
TEST_F(DispatchTest, WhisperReachesOnlyTheWhisperedToNode) {
    for (int n = 2; n <= 4; ++n) {
        mark("INCHAT", n);
    }
    ChatAction("Hero", "WHISPER", 3, 0, 0);
    EXPECT_EQ(chat(3), std::vector<std::string>{
                           "`dark green`...Shhhh...`Bright Green`Hero `Dark Green`whispered the "
                           "following to you from node `bright green`1.\n\r"});
    EXPECT_FALSE(exists("CHAT.2"));
    EXPECT_FALSE(exists("CHAT.4"));
    EXPECT_FALSE(exists("ACTION.3"));
}

// The target is a constant that stands for no node, so there is no queue to write to. All nodes
// carry both markers, to show that none is picked by mistake.
TEST_F(DispatchTest, AttackOnANonPlayerWarriorQueuesNothing) {
    for (int n = 1; n <= 4; ++n) {
        mark("INCHAT", n);
        mark("ZUL_IGMS", n);
    }
    opponent.is_npc = 1;
    opponent.account = 0;
    // A blow takes at most 240 here, so 500 hit points keep the warrior alive and the test clear
    // of any death.
    opponent.hit_points = opponent.hit_max = 500;
    player.strength = 100;
    ChatAction("Hero", "ATTACK", kNonPlayerTarget, 0, 0);

    for (int n = 1; n <= 4; ++n) {
        EXPECT_FALSE(exists("ACTION." + std::to_string(n))) << n;
    }
    // The damage is taken off the warrior at once.
    EXPECT_LE(opponent.hit_points, 500 - 80);
    EXPECT_EQ(chat(2), std::vector<std::string>{"`Bright Green`Hero `Dark Green`attacked `bright "
                                                "green`Orc`dark green`.\n\r"});
}

} // namespace

// On a full disk what the local caller does is reported once, however many nodes
// it was for, and a heal that did not reach its warrior costs nothing.
TEST_F(DispatchTest, UndeliveredDeedIsReportedOnceAndCostsNothing) {
    // Each keyword has its own wording for the failure; SMILE gets the general one.
    struct Case {
        const char* keyword;
        int16_t target;
        const char* line;
    };
    const Case cases[] = {
        {"HEAL", 2, "Your heal could not be delivered."},
        {"ATTACK", 2, "Your attack could not be delivered."},
        {"PAGEUSER", 3, "Your page could not be delivered."},
        {"WHISPER", 2, "Your whisper could not be delivered."},
        {"SMILE", 2, "Your action could not be delivered."},
        {"ENTERCHAT!", kEveryNode, "Your notice could not be delivered."},
    };
    // With every other node marked, the ENTERCHAT! notice has three failed deliveries to make one
    // report of.
    for (int n = 2; n <= 4; ++n) {
        mark("INCHAT", n);
        mark("ZUL_IGMS", n);
    }
    player.strength = 100; // every blow lands
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        // Set again for each case, so that the heal has 30 points to sell and the purse checks
        // start from known sums.
        opponent.hit_max = 50;
        opponent.hit_points = 20;
        opponent.level = 4;
        player.gold = 2000;
        player.bank = 500;
        // Drops text from earlier calls, so the count below covers this deed alone.
        output();
        bool delivered = true;
        {
            // A limit of 0 bytes makes every append fail. The inner block lifts it before the
            // checks run.
            FileSizeLimit limit(0);
            delivered = ChatAction("Hero", c.keyword, c.target, 0, 0);
        }
        EXPECT_FALSE(delivered);
        const std::string said = output();
        EXPECT_EQ(count_of(said, "could not be delivered"), 1u) << said;
        EXPECT_NE(said.find(c.line), npos) << said;
        // The heal would have cost 1200 gold, so an unchanged purse shows that payment waits for
        // delivery.
        EXPECT_EQ(player.gold, 2000);
        EXPECT_EQ(player.bank, 500);
    }

    // Delivered, the heal is paid: 30 points at level 4.
    EXPECT_TRUE(ChatAction("Hero", "HEAL", 2, 0, 0));
    // 30 points at 40 gold come to 1200, and 2000 less 1200 leaves 800.
    EXPECT_EQ(player.gold, 800);
    EXPECT_EQ(output().find("could not be delivered"), npos);

    // A non-player warrior's deed has no sender to tell.
    {
        FileSizeLimit limit(0);
        // The failure still comes back as false, though nothing is printed on this terminal.
        EXPECT_FALSE(ChatAction("Grendel", "ATTACK", 1, 1, 1));
    }
    EXPECT_EQ(output().find("could not be delivered"), npos);
}
