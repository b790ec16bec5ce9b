// The non-player warriors' turns: the action list with its weights, challenges
// turning into blows once the caller has struck, and the turns that pass.
#include <filesystem>
#include <map>
#include <string>

#include "deeds_fixture.h"
#include "igm_sdk/npcs/behaviour.h"
#include "igm_sdk/store/warrior.h"

using namespace kelvora;

namespace {

// Checks how a non-player warrior's turn is drawn and carried out. One test walks
// npc_action_keyword over its range of draws and counts the keywords. The others run NPCAction and
// look at what reached the realm's files and the screen. one_warrior fills the shared npc record,
// stores it and sets total_npcs to match, so it has to come before the turn.
class BehaviourTest : public deeds_test::RealmTest {
  protected:
    // NPC.DAT with one warrior, Grendel, in record 0.
    void one_warrior(uint8_t dead) {
        deeds_test::name_warrior(npc, "Grendel");
        npc.is_npc = 1;
        npc.dead = dead;
        npc.strength = 50;
        WritePlayerInfo(&npc, 0, kSourceNpcs);
        total_npcs = 1;
    }
};

TEST_F(BehaviourTest, TheListGivesChallengesUntilTheCallerStrikesThenBlows) {
    std::map<std::string, int> before;
    std::map<std::string, int> after;
    // Stays within 0 to 84: outside that range the function returns nullptr, from which no
    // std::string key may be built.
    for (int draw = 0; draw <= 84; ++draw) {
        ++before[npc_action_keyword(draw, false)];
        ++after[npc_action_keyword(draw, true)];
    }
    // Six draws carry the challenge before the caller strikes, and the blow takes over the same
    // number afterwards.
    EXPECT_EQ(before["WANTTOF"], 6);
    EXPECT_EQ(before.count("ATTACK"), 0u);
    EXPECT_EQ(after["ATTACK"], 6);
    EXPECT_EQ(after.count("WANTTOF"), 0u);
    EXPECT_EQ(before["HEAL"], 5);
    EXPECT_EQ(before["ROBGYPSY"], 2);
    EXPECT_EQ(before["HOOK"], 2);

    const std::pair<int, const char*> spots[] = {
        {4, "GNOME"},     {13, "ZONK"},   {16, "ANGER"}, {68, "SNICKER"},
        {69, "ROBGYPSY"}, {72, "SPITON"}, {79, "YELL"},  {82, "ORVEK"},
    };
    for (const auto& [draw, keyword] : spots) {
        EXPECT_STREQ(npc_action_keyword(draw, false), keyword) << draw;
    }
    EXPECT_EQ(npc_action_keyword(85, false), nullptr);
    EXPECT_EQ(npc_action_keyword(-1, false), nullptr);
}

TEST_F(BehaviourTest, ALivingWarriorActsOnTheLocalCallerAndIsWrittenBack) {
    one_warrior(0);
    mark("INCHAT", 1);
    const auto npc_file = std::filesystem::path(path("NPC.DAT"));
    // A day-old file time makes the write-back visible even if the record's bytes come out
    // unchanged.
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(npc_file, old);

    NPCAction();

    EXPECT_GT(std::filesystem::last_write_time(npc_file), old);
    EXPECT_STREQ(npc.plain_name, "Grendel");
    // Whatever was drawn went to this node: its queue, its chat lines or its screen.
    EXPECT_TRUE(exists("ACTION.1") || exists("CHAT.1") || !output().empty());
}

TEST_F(BehaviourTest, TurnsPassWithNobodyToActOrADeadWarrior) {
    total_npcs = 0;
    NPCAction();
    EXPECT_FALSE(exists("NPC.DAT"));

    // With dead set to 5 the turn must pass without queueing, chatting or changing NPC.DAT,
    // although a caller is present.
    one_warrior(5);
    mark("INCHAT", 1);
    const std::string stored = read_file("NPC.DAT");
    NPCAction();
    EXPECT_EQ(read_file("NPC.DAT"), stored);
    EXPECT_FALSE(exists("ACTION.1"));
    EXPECT_FALSE(exists("CHAT.1"));
}

} // namespace
