// Figures at the ends of their ranges, as a damaged record or a strong warrior
// brings them: a blow never heals, a heal never pays the healer nor takes hit
// points, a fist never heals, and a non-player turn without its warrior does
// nothing at all.
#include <cstdint>
#include <filesystem>
#include <string>

#include "deeds_fixture.h"
#include "igm_sdk/actions/dispatch.h"
#include "igm_sdk/nodes/node_files.h"
#include "igm_sdk/npcs/behaviour.h"
#include "igm_sdk/store/warrior.h"

using namespace kelvora;

namespace {

constexpr auto npos = std::string::npos;

// The number printed right after prefix in text, or -1.
long number_after(const std::string& text, const std::string& prefix) {
    const size_t at = text.find(prefix);
    return at == npos ? -1 : std::stol(text.substr(at + prefix.size()));
}

class OutsideNumbersTest : public deeds_test::RealmTest {
  protected:
    void SetUp() override {
        RealmTest::SetUp();
        mark("INCHAT", 1);
        mark("INCHAT", 2);
    }

    // The one record in ACTION.n, removed afterwards.
    ActionRecord take_record(int n) {
        const auto records = queue(n);
        std::filesystem::remove(path("ACTION." + std::to_string(n)));
        EXPECT_EQ(records.size(), 1u);
        return records.empty() ? ActionRecord{} : records[0];
    }
};

// A change of hit points is 16 bits: from strength 13,650 up a blow used to wrap
// round and heal its target.
TEST_F(OutsideNumbersTest, AGreatBlowDealsAtMostWhatItsChangeCarriesAndSaysSo) {
    struct Case {
        int16_t strength, defence;
        long least, most; // the damage dealt
    };
    const Case cases[] = {
        {30000, 0, 24000, 32768},      // wrapped before, a power move above all
        {32767, -32768, 32768, 32768}, // always past the top
        {13000, 0, 10400, 31200},      // in range, power moves too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength);
        player.strength = c.strength;
        opponent.defence = c.defence;
        for (int attack = 0; attack < 30; ++attack) {
            ChatAction("Hero", "ATTACK", 2, 0, 0);
            const ActionRecord hit = take_record(2);
            const long dealt = -long{hit.hit_points};
            EXPECT_GE(dealt, c.least);
            EXPECT_LE(dealt, c.most);
            const std::string said = output();
            EXPECT_EQ(number_after(said, "You hit Orc for "), dealt) << said;
            const std::string told = std::string(hit.text1) + hit.text2;
            EXPECT_EQ(number_after(told, "`Bright green`"), dealt) << told;
        }
    }
}

// The caller on the receiving end of a non-player warrior's strongest blow.
TEST_F(OutsideNumbersTest, TheStrongestBlowOfAWarriorLowersTheCallersHitPoints) {
    npc.strength = 32767;
    player.defence = -32768;
    player.hit_points = 100;
    player.hit_max = 100; // no low hit point warning before the blow lands
    player.level = 1;
    ChatAction("Grendel", "ATTACK", 1, 1, 1);
    ProcessIGMAction(1);
    EXPECT_EQ(player.hit_points, 100 - 32768);
}

// Whoever heals, and whatever the figures: the healer's money never grows, the
// healed warrior's hit points never fall, and texts and change agree.
TEST_F(OutsideNumbersTest, AHealNeverPaysTheHealerNorTakesHitPoints) {
    struct Case {
        const char* name;
        int16_t hit_points, hit_max, level;
        int32_t gold, bank;
        int16_t healed;
        int32_t gold_after, bank_after;
    };
    const Case cases[] = {
        {"above the maximum", 60, 50, 4, 100, 100, 0, 100, 100},
        {"at the maximum", 50, 50, 4, 100, 100, 0, 100, 100},
        {"level 0", 20, 50, 0, 500, 500, 0, 500, 500},
        {"level -1", 20, 50, -1, 500, 500, 0, 500, 500},
        {"owing gold", 20, 50, 1, -1000, 0, 0, -1000, 0},
        {"owing gold, the bank pays", 25, 50, 4, -5, 1000, 25, -5, 0},
        {"a gap wider than a change", -32768, 32767, 1, 1000000, 0, 32767, 672330, 0},
        {"in range", 20, 50, 4, 500, 200, 17, 0, 0},
    };
    for (const Case& c : cases) {
        for (const bool own_turn : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (own_turn ? ", a warrior heals itself" : ""));
            PlayerRecord& patient = own_turn ? npc : opponent;
            PlayerRecord& payer = own_turn ? npc : player;
            patient.hit_points = c.hit_points;
            patient.hit_max = c.hit_max;
            patient.level = c.level;
            payer.gold = c.gold;
            payer.bank = c.bank;
            std::filesystem::remove(path("CHAT.2"));
            if (own_turn) {
                ChatAction("Grendel", "HEAL", 1, 1, 1);
                EXPECT_EQ(npc.hit_points, c.hit_points + c.healed);
                EXPECT_FALSE(exists("ACTION.1"));
            } else {
                ChatAction("Hero", "HEAL", 2, 0, 0);
                const ActionRecord heal = take_record(2);
                EXPECT_EQ(heal.hit_points, c.healed);
                EXPECT_EQ(number_after(heal.text1, "`bright cyan`"), c.healed) << heal.text1;
            }
            EXPECT_EQ(payer.gold, c.gold_after);
            EXPECT_EQ(payer.bank, c.bank_after);
            const auto lines = chat(2);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(number_after(lines[0], "`bright cyan`"), c.healed) << lines[0];
        }
    }
}

// A hook swings for up to the caller's level + 1: a level below 0 swings like
// level 0, the top level does not wrap round.
TEST_F(OutsideNumbersTest, AHookNeverHeals) {
    for (const int16_t level : {int16_t{-5}, int16_t{32767}}) {
        SCOPED_TRACE(level);
        player.level = level;
        for (int swing = 0; swing < 30; ++swing) {
            ChatAction("Hero", "HOOK", 2, 0, 0);
            output();
            std::filesystem::remove(path("CHAT.2"));
            if (!exists("ACTION.2")) {
                continue; // a miss
            }
            const ActionRecord hit = take_record(2);
            EXPECT_LT(hit.hit_points, 0);
            EXPECT_EQ(number_after(hit.text1, "`Bright green`"), -long{hit.hit_points})
                << hit.text1;
            if (level < 0) {
                EXPECT_EQ(hit.hit_points, -1);
            }
        }
    }
}

// A turn whose warrior cannot be read does nothing: it neither acts on what an
// earlier turn left in npc nor writes anything to NPC.DAT.
TEST_F(OutsideNumbersTest, ANonPlayerTurnWithoutItsWarriorPasses) {
    total_npcs = 1;
    struct Case {
        const char* name;
        void (*make)(const std::string& npc_file);
    };
    const Case cases[] = {
        {"NPC.DAT missing", [](const std::string&) {}},
        {"NPC.DAT cannot be opened",
         [](const std::string& npc_file) { std::filesystem::create_directory(npc_file); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deeds_test::name_warrior(npc, "Grendel"); // what an earlier turn loaded
        npc.strength = 200;
        npc.is_npc = 1;
        std::filesystem::remove_all(path("NPC.DAT"));
        c.make(path("NPC.DAT"));
        const bool was_there = exists("NPC.DAT");
        for (int turn = 0; turn < 20; ++turn) {
            NPCAction();
        }
        EXPECT_EQ(exists("NPC.DAT"), was_there);
        if (was_there) {
            EXPECT_TRUE(std::filesystem::is_directory(path("NPC.DAT")));
        }
        EXPECT_FALSE(exists("ACTION.1"));
        EXPECT_FALSE(exists("CHAT.1"));
        EXPECT_FALSE(exists("CHAT.2"));
        EXPECT_STREQ(npc.plain_name, "Grendel");
        const std::string said = output();
        EXPECT_NE(said.find("ERROR OPENING"), npos) << said;
        EXPECT_EQ(said.find("moons"), npos) << said;
    }
}

} // namespace
