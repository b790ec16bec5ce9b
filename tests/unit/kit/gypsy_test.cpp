// Minerva's hoard: deposits and their limits, robberies, the bytes of GYPSY.DAT
// that are not ours, deposits from many nodes at once, and her two arena kinds.
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "deeds_fixture.h"
#include "igm_sdk/actions/dispatch.h"
#include "igm_sdk/nodes/node_files.h"
#include "igm_sdk/npcs/gypsy.h"

using namespace kelvora;

namespace {

// Puts a known hoard in GYPSY.DAT, calls UpdateGypsy directly or through ChatAction, and compares
// the file with the records of whoever acted. UpdateGypsy takes gold, gems, a flag for robbery and
// a flag for the non-player warrior. The hoard fills a fixed number of bytes at the head of the
// file, and bytes after it must survive. Outcomes are drawn at random, so robberies are checked by
// balance: what the hoard loses, the robber gains.
constexpr auto npos = std::string::npos;

class GypsyTest : public deeds_test::RealmTest {
  protected:
    // Replaces the whole file, so a case starts from these sums whatever went before. The bytes in
    // rest follow directly after the encoded hoard.
    void set_hoard(int32_t gold, int16_t gems, const std::string& rest = "") const {
        uint8_t bytes[kGypsyFixedSize];
        encode_gypsy_hoard(gold, gems, bytes);
        write_file("GYPSY.DAT", std::string(reinterpret_cast<char*>(bytes), sizeof bytes) + rest);
    }
    struct Hoard {
        int32_t gold;
        int16_t gems;
    };
    // Starts from zeros, so a read that fills in nothing counts as an empty hoard.
    Hoard hoard() const {
        Hoard h{};
        read_gypsy_hoard(&h.gold, &h.gems);
        return h;
    }
};

// The file must hold the fixed part and nothing more, with the deposit added to a hoard of 0 and
// 0.
TEST_F(GypsyTest, FirstDepositCreatesTheHoard) {
    ASSERT_FALSE(exists("GYPSY.DAT"));
    UpdateGypsy(1234, 7, 0, 0);
    EXPECT_EQ(read_file("GYPSY.DAT").size(), kGypsyFixedSize);
    EXPECT_EQ(hoard().gold, 1234);
    EXPECT_EQ(hoard().gems, 7);
}

TEST_F(GypsyTest, ADepositPastALimitHalvesTheHoardAndIsLost) {
    struct Case {
        int32_t gold;
        int16_t gems;
        int32_t deposit_gold;
        int16_t deposit_gems;
        int32_t gold_after;
        int16_t gems_after;
    };
    // The limits are 10000000 gold and 3000 gems, and passing one takes more than reaching it. In
    // the first case 9999000 + 2000 is too much, so the old 9999000 is halved to 4999500 and the
    // 2000 is not added. In the last case the gold grows to 150 while the gems are halved.
    const Case cases[] = {
        {9999000, 0, 2000, 0, 4999500, 0},
        {9999000, 0, 1000, 0, 10000000, 0}, // reaching the limit is allowed
        {0, 2990, 0, 20, 0, 1495},
        {0, 2980, 0, 20, 0, 3000},
        {0, 2999, 0, 2, 0, 1499},                // halved towards zero
        {9999000, 2990, 2000, 5, 4999500, 2995}, // the two limits are independent
        {100, 2990, 50, 20, 150, 1495},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.gold << " + " << c.deposit_gold << ", " << c.gems
                                        << " + " << c.deposit_gems);
        set_hoard(c.gold, c.gems);
        UpdateGypsy(c.deposit_gold, c.deposit_gems, 0, 0);
        EXPECT_EQ(hoard().gold, c.gold_after);
        EXPECT_EQ(hoard().gems, c.gems_after);
    }
}

TEST_F(GypsyTest, TheBytesAfterTheHoardAreKept) {
    // The explicit length keeps the zero byte inside the text, and takes in the literal's own
    // closing zero as well; without it the string would end after "data".
    const std::string rest("other module's data\0\x01\xff", 23);
    set_hoard(10, 1, rest);
    // A deposit and a robbery both rewrite the hoard, so each must carry the rest of the file
    // along.
    UpdateGypsy(5, 2, 0, 0);
    UpdateGypsy(0, 0, 1, 0);
    const std::string bytes = read_file("GYPSY.DAT");
    ASSERT_EQ(bytes.size(), kGypsyFixedSize + rest.size());
    EXPECT_EQ(bytes.substr(kGypsyFixedSize), rest);
}

// There is no file at all at this point. The robbery still reports its result, with zeros, and
// leaves the robber's own gold and gems alone.
TEST_F(GypsyTest, RobbingAnEmptyHoardTakesNothingAndSaysSo) {
    player.gold = 40;
    player.gems = 2;
    UpdateGypsy(0, 0, 1, 0);
    EXPECT_NE(output().find("You successfully took 0 gold and 0 gems!\n\r"), npos);
    EXPECT_EQ(player.gold, 40);
    EXPECT_EQ(player.gems, 2);
    EXPECT_EQ(hoard().gold, 0);
    EXPECT_EQ(hoard().gems, 0);
}

TEST_F(GypsyTest, ARobberyMovesTheLootToTheRobber) {
    struct Case {
        int16_t who;
        // Points at the shared record that must gain, so one loop can check both robbers.
        PlayerRecord* robber;
        bool told;
    };
    const Case cases[] = {{0, &player, true}, {1, &npc, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        for (int robbery = 0; robbery < 20; ++robbery) {
            set_hoard(500000, 300);
            c.robber->gold = 10;
            c.robber->gems = 1;
            UpdateGypsy(999, 99, 1, c.who); // the amounts play no part in a robbery
            // The loot is drawn and not known beforehand, so it is worked out from the robber's
            // gain over the 10 gold and 1 gem set above, then held against the hoard's loss.
            const int32_t gold_taken = c.robber->gold - 10;
            const int16_t gems_taken = static_cast<int16_t>(c.robber->gems - 1);
            EXPECT_GE(gold_taken, 0);
            EXPECT_GE(gems_taken, 0);
            EXPECT_EQ(hoard().gold, 500000 - gold_taken);
            EXPECT_EQ(hoard().gems, 300 - gems_taken);
            const std::string told = "You successfully took " + std::to_string(gold_taken) +
                                     " gold and " + std::to_string(gems_taken) + " gems!";
            // The local caller reads the exact sums; a non-player robber leaves no such line on
            // this terminal.
            EXPECT_EQ(output().find(told) != npos, c.told);
        }
    }
}

TEST_F(GypsyTest, DepositsFromManyNodesAtOnceAllCount) {
    constexpr int kNodes = 8;
    constexpr int kDeposits = 200;
    // The nodes wait for the pipe to close so that they all start together.
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    pid_t children[kNodes];
    for (pid_t& child : children) {
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Each child has to close its own copy of the write end. A pipe reports its end when
            // no writer is left, so a child that kept one would wait for itself for ever.
            close(start[1]);
            char byte;
            (void)!read(start[0], &byte, 1);
            for (int i = 0; i < kDeposits; ++i) {
                // One gold at a time: if two nodes read the same sum and both wrote it back with 1
                // added, a coin would be missing from the total.
                UpdateGypsy(1, 0, 0, 0);
            }
            // Leaves without returning into the test framework; otherwise the child would run the
            // rest of the test and delete the realm the others are using.
            _exit(0);
        }
    }
    close(start[0]);
    // The last write end goes here, which lets all the children start.
    close(start[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // 8 nodes with 200 deposits each make 1600.
    EXPECT_EQ(hoard().gold, kNodes * kDeposits);
}

TEST_F(GypsyTest, StatsTellTheHoardWithoutMakingOne) {
    mark("INCHAT", 2);
    // Asked before any file exists, she must name 0 and 0 and leave it at that.
    ChatAction("Hero", "gypsystats", kEveryNode, 0, 0);
    EXPECT_FALSE(exists("GYPSY.DAT"));
    set_hoard(123456, 78);
    ChatAction("Hero", "GYPSYSTATS", kEveryNode, 0, 0);
    auto expected = [&](const char* gold, const char* gems) {
        char text[kTextSlotSize];
        std::snprintf(text, sizeof text,
                      "`bright blue`\"I have `blue`%s `bright blue` gold and `blue`%s`bright "
                      "blue` gems, if you must know!\"\n\r",
                      gold, gems);
        return std::string(text);
    };
    // CHAT.2 is not cleared between the two calls, so it holds both answers in order.
    EXPECT_EQ(chat(2), (std::vector<std::string>{expected("0", "0"), expected("123456", "78")}));
    EXPECT_EQ(output().find("What?!?!"), npos);
}

// Whether a raid succeeds is drawn; either way the outcome must hang together.
TEST_F(GypsyTest, RobbingTheGypsyPaysOrCostsHitPoints) {
    mark("INCHAT", 2);
    player.level = 3;
    player.hit_max = 60;
    int succeeded = 0, caught = 0;
    for (int raid = 0; raid < 60; ++raid) {
        std::filesystem::remove(path("CHAT.2"));
        set_hoard(1000, 10);
        // Restored for each raid, or the damage from earlier bolts would add up and upset the sum
        // below.
        player.hit_points = 30;
        player.gold = 0;
        player.gems = 0;
        ChatAction("Hero", "ROBGYPSY", kEveryNode, 0, 0);
        const std::string said = output();
        const auto lines = chat(2);
        // Exactly one arena line comes of a raid, and its text decides which set of checks
        // applies.
        ASSERT_EQ(lines.size(), 1u);
        if (lines[0] == "`Bright Green`Hero `Dark Green` successfully robbed the old gypsy.\n\r") {
            ++succeeded;
            EXPECT_EQ(player.hit_points, 30);
            EXPECT_EQ(hoard().gold, 1000 - player.gold);
            EXPECT_EQ(hoard().gems, 10 - player.gems);
            EXPECT_NE(said.find("You successfully took"), npos);
        } else {
            ++caught;
            EXPECT_EQ(lines[0],
                      "`Bright Green`Hero `Dark Green` was caught trying to rob Minerva!\n\r");
            // The bolt may take more than the 30 hit points there are; at 60 the warrior would
            // stand at -30.
            const int damage = 30 - player.hit_points;
            EXPECT_GE(damage, 0);
            EXPECT_LE(damage, 60);
            EXPECT_NE(said.find("Minerva caught you stealing from her, and cast a lightning bolt "
                                "for " +
                                std::to_string(damage) + " damage.\n\r"),
                      npos)
                << said;
            EXPECT_EQ(hoard().gold, 1000);
            EXPECT_EQ(player.gold, 0);
        }
        EXPECT_FALSE(exists("ACTION.2"));
    }
    // Both branches must have run in the 60 raids, or half of the checks would have proved
    // nothing.
    EXPECT_GT(succeeded, 0);
    EXPECT_GT(caught, 0);
}

TEST_F(GypsyTest, ANonPlayerRaidIsSettledOnTheNonPlayerWarrior) {
    mark("INCHAT", 2);
    // The local caller's figures are a control: they are set once and must be unchanged after each
    // raid.
    player.level = 3;
    player.hit_points = 30;
    player.hit_max = 60;
    int succeeded = 0, caught = 0;
    for (int raid = 0; raid < 60; ++raid) {
        std::filesystem::remove(path("CHAT.2"));
        set_hoard(1000, 10);
        npc.hit_points = 100;
        npc.gold = 0;
        npc.gems = 0;
        ChatAction("Grendel", "ROBGYPSY", 1, 1, 1);
        EXPECT_EQ(player.hit_points, 30);
        EXPECT_EQ(player.gold, 0);
        const auto lines = chat(2);
        ASSERT_EQ(lines.size(), 1u);
        if (lines[0].find("successfully robbed") != npos) {
            ++succeeded;
            EXPECT_EQ(npc.hit_points, 100);
            // Nothing may be lost on the way: hoard and purse together still make 1000 gold and 10
            // gems.
            EXPECT_EQ(hoard().gold + npc.gold, 1000);
            EXPECT_EQ(hoard().gems + npc.gems, 10);
        } else {
            ++caught;
            EXPECT_EQ(hoard().gold, 1000);
            EXPECT_EQ(npc.gold, 0);
            // Starting from 100, a bolt of at most 60 leaves no less than 40.
            EXPECT_GE(npc.hit_points, 40);
            EXPECT_LE(npc.hit_points, 100);
        }
        // The warrior's raid prints nothing here, whether it succeeds or not.
        EXPECT_EQ(output(), "");
    }
    EXPECT_GT(succeeded, 0);
    EXPECT_GT(caught, 0);
}

} // namespace
