// The non-player warriors: the figures of a new warrior by level, the draw of a
// new warrior and its name, the first run that creates the band, the once-per-
// caller gate, and the upkeep that grows the living and replaces the dead.
#include <strings.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "deeds_fixture.h"
#include "igm_sdk/npcs/gypsy.h"
#include "igm_sdk/npcs/population.h"
#include "igm_sdk/store/roster.h"
#include "igm_sdk/store/shared_file.h"
#include "igm_sdk/store/warrior.h"
#include "platform/share_open.h"

using namespace kelvora;

namespace {

// Checks how the band of warriors in NPC.DAT is created, named, grown and replaced. Most tests set
// the shared globals (total_npcs, player, opponent) and put record files in the test's own
// directory, then run MakeNPC for a single draw or InitNPC for a whole upkeep. They read the
// result back from NPC.DAT and from what the upkeep leaves beside it: the notices in ACTION.1, the
// last caller in LASTONE.ON and the hoard in GYPSY.DAT. Because LASTONE.ON decides whether an
// upkeep runs at all, a test that wants another one removes that file or changes the caller's real
// name first.
constexpr auto npos = std::string::npos;

// The row of name in one column of the name table, or -1.
int row_of(const std::string& name, bool female) {
    // The match is exact, case included, so a name with a colour code or a number after it gives
    // -1.
    for (int row = 0; row < kNpcNameRows; ++row) {
        if (name == npc_first_name(row, female)) {
            return row;
        }
    }
    return -1;
}

std::string upper(std::string text) {
    for (char& c : text) {
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char above 0x7F can be.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// The caller on node 1 (account 0 of PLAYER.DAT), ten warriors configured, and
// node 1 inside the module so that it receives the NEW!NPC! notices.
class PopulationTest : public deeds_test::RealmTest {
  protected:
    void SetUp() override {
        RealmTest::SetUp();
        std::snprintf(od_control.logfile_name, sizeof od_control.logfile_name, "%s",
                      path("KELV001.LOG").c_str());
        od_control.log_support = true;
        total_npcs = 10;
        lord.account = 0;
        std::snprintf(player.real_name, sizeof player.real_name, "Hank Hero");
        // Only the copy gets the marked charm, so 17 reaches a new warrior through the PLAYER.DAT
        // record or through a test that assigns caller_ to opponent. The copy must be complete
        // before write_players uses it.
        caller_ = player;
        caller_.charm = 17; // shows which record a new warrior was built on
        write_players({});
        mark("ZUL_IGMS", 1);
    }
    void TearDown() override {
        // The roster is a global list, so it is released here before the next test builds its own.
        free_players_list();
        RealmTest::TearDown();
    }

    // PLAYER.DAT: the caller, then players of these names.
    void write_players(const std::vector<std::string>& names) const {
        // The caller always goes first, which keeps record 0 in step with lord.account = 0. The
        // others are copies of the caller that differ only in their two names.
        std::vector<PlayerRecord> recs = {caller_};
        for (const std::string& name : names) {
            PlayerRecord rec = caller_;
            std::snprintf(rec.name, sizeof rec.name, "%s", name.c_str());
            std::snprintf(rec.real_name, sizeof rec.real_name, "Someone");
            recs.push_back(rec);
        }
        write_records("PLAYER.DAT", recs);
    }
    void write_records(const std::string& file, const std::vector<PlayerRecord>& recs) const {
        std::string bytes;
        for (const PlayerRecord& rec : recs) {
            // Records are stored back to back with no header, so record i begins at byte i *
            // kHostRecordSize. Other tests here use that to compare one record's bytes.
            uint8_t record[kHostRecordSize];
            encode_host_record(rec, record);
            bytes.append(reinterpret_cast<const char*>(record), sizeof record);
        }
        write_file(file, bytes);
    }
    std::vector<PlayerRecord> npc_records() const {
        const std::string bytes = read_file("NPC.DAT");
        std::vector<PlayerRecord> recs;
        // The bound takes whole records only: a partial record at the end is ignored, and an empty
        // file gives an empty vector.
        for (size_t at = 0; at + kHostRecordSize <= bytes.size(); at += kHostRecordSize) {
            PlayerRecord rec = {};
            decode_host_record(reinterpret_cast<const uint8_t*>(bytes.data() + at), rec);
            recs.push_back(rec);
        }
        return recs;
    }
    // The names announced as new warriors in ACTION.1, in order.
    std::vector<std::string> announced() const {
        const std::string before = "`Bright Green`";
        const std::string after = " `Dark Green`has entered `magenta`Kelvora`dark green`!\n\r";
        std::vector<std::string> names;
        for (const ActionRecord& rec : queue(1)) {
            const std::string text = rec.text1;
            EXPECT_EQ(text.rfind(before, 0), 0u) << text;
            EXPECT_NE(text.find(after), npos) << text;
            // The name is what remains between the two fixed parts, so its length is the whole
            // text less both of them. This relies on the notice ending with the second part.
            names.push_back(text.substr(before.size(), text.size() - before.size() - after.size()));
        }
        return names;
    }
    // A warrior of the band as the upkeep finds it.
    static PlayerRecord kelvoran(const char* name, int index) {
        // A living warrior with hit points far below the maximum, so that healing shows. The index
        // should be the record's position in NPC.DAT, since real_name carries it as "NPC 0", "NPC
        // 1" and so on.
        PlayerRecord rec = {};
        std::snprintf(rec.name, sizeof rec.name, "%s", name);
        std::snprintf(rec.real_name, sizeof rec.real_name, "NPC %d", index);
        rec.level = 3;
        rec.hit_max = 31;
        rec.hit_points = 5;
        rec.gold = 100;
        rec.bank = 1000;
        rec.experience = 500;
        rec.gems = 2;
        rec.defence = 9;
        rec.strength = 9;
        rec.married = -1;
        rec.on_now = 1;
        return rec;
    }
    // One upkeep as though a new caller had come in.
    void upkeep_for_new_caller() const {
        // Without this the stored name would still match player.real_name and InitNPC would leave
        // the band as it is.
        std::filesystem::remove(path("LASTONE.ON"));
        InitNPC();
    }

    PlayerRecord caller_;
};

TEST(PopulationFigures, ByLevelAndJitter) {
    struct Case {
        int level, jitter;
        int64_t hit_max, defence, experience, gold;
    };
    // The expected figures are written out as literals rather than computed, so that a change in
    // rounding or in the order of the arithmetic shows up.
    const Case cases[] = {
        {1, 0, 10, 7, 4, 117},
        {6, 0, 174, 98, 383, 4326},
        {12, 0, 5321, 2005, 73795, 328995},
        // f in single precision: in double the gold would be 164519.
        {11, 4, 3080, 1237, 31809, 164518},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " + " << c.jitter);
        const NpcFigures figures = npc_figures(c.level, c.jitter);
        EXPECT_EQ(figures.hit_max, c.hit_max);
        EXPECT_EQ(figures.defence, c.defence);
        EXPECT_EQ(figures.experience, c.experience);
        EXPECT_EQ(figures.gold, c.gold);
    }
    // The strongest warrior ever drawn still fits the 16-bit fields.
    EXPECT_LE(npc_figures(12, 40).hit_max, INT16_MAX);
    // The figure still rises from jitter 39 to 40, so the strongest warrior fits by its own value
    // and not because it was held at a ceiling.
    EXPECT_GT(npc_figures(12, 40).hit_max, npc_figures(12, 39).hit_max);
}

TEST(PopulationFigures, AFigurePastSixteenBitsIsRedrawnNearTheTop) {
    // Values up to and including 32767 come back unchanged; 32768 is the first that does not fit.
    for (const int64_t fits : {int64_t{0}, int64_t{31999}, int64_t{INT16_MAX}}) {
        EXPECT_EQ(npc_word(fits), fits);
    }
    seed_random15(3);
    bool reached_top = false;
    for (int draw = 0; draw < 200; ++draw) {
        // Even draws sit just past the limit and odd ones far beyond it; both must land between
        // 32000 and 32767. A value that merely wrapped would fail the lower bound, since 32768 cut
        // to 16 bits is -32768.
        const int16_t word = npc_word(draw % 2 == 0 ? 32768 : 5000000);
        ASSERT_GE(word, 32000);
        reached_top = reached_top || word == INT16_MAX;
    }
    // An offset of 767 or more reaches the top: 32000 + 900 = 32900 is held at 32767. That is most
    // of the range, so 200 draws are ample.
    EXPECT_TRUE(reached_top) << "32000 + g_rand(2500) is held within the field";
}

TEST_F(PopulationTest, ANewWarriorIsDrawnWithinEveryRange) {
    PlayerRecord template_rec = caller_;
    // A marker in a field the draw should not touch; it is looked for again after each draw.
    template_rec.items[0] = 42;
    std::set<int> levels, gear_offsets, classes;
    int females = 0;
    const int draws = 300;
    for (int draw = 0; draw < draws; ++draw) {
        opponent = template_rec;
        // Starts the record off dead, so that a zero afterwards proves that MakeNPC cleared the
        // field.
        opponent.dead = 5;
        MakeNPC();
        // A reference to the global that MakeNPC has just filled, not a copy; the next pass of the
        // loop overwrites it.
        const PlayerRecord& w = opponent;
        SCOPED_TRACE(testing::Message() << "draw " << draw << ": " << w.plain_name);
        EXPECT_EQ(w.dead, 0);
        EXPECT_EQ(w.on_now, 1);
        EXPECT_EQ(w.married, -1);
        ASSERT_TRUE(w.sex == 0 || w.sex == 5);
        females += w.sex == 5;
        ASSERT_GE(w.level, 1);
        ASSERT_LE(w.level, 12);
        levels.insert(w.level);

        // The jitter drawn is not kept in the record, so each figure is checked against the span
        // between the smallest jitter, 0, and the largest, 40, at the warrior's own level.
        const NpcFigures low = npc_figures(w.level, 0);
        const NpcFigures high = npc_figures(w.level, 40);
        EXPECT_GE(w.hit_max, low.hit_max);
        EXPECT_LE(w.hit_max, high.hit_max);
        EXPECT_EQ(w.hit_points, w.hit_max);
        EXPECT_GE(w.defence, low.defence);
        EXPECT_LE(w.defence, high.defence);
        EXPECT_EQ(w.strength, w.defence);
        EXPECT_GE(w.experience, low.experience);
        EXPECT_LE(w.experience, high.experience);
        EXPECT_GE(w.gold, low.gold);
        EXPECT_LE(w.gold, high.gold);
        EXPECT_EQ(w.bank, w.gold);

        EXPECT_LE(w.gems, w.level);
        EXPECT_LE(w.lays, 2 * w.level);
        EXPECT_LE(w.kids, w.level);
        EXPECT_GE(std::min({w.gems, w.lays, w.kids}), 0);
        EXPECT_LE(w.skill_class, 3);
        classes.insert(w.skill_class);

        // Gear is numbered from the warrior's level up to three above it: a level 12 warrior may
        // carry number 15, so the name tables must reach that far.
        ASSERT_GE(w.armour_num - w.level, 0);
        ASSERT_LE(w.armour_num - w.level, 3);
        EXPECT_STREQ(w.armour, npc_armour_name(w.armour_num));
        ASSERT_GE(w.weapon_num - w.level, 0);
        ASSERT_LE(w.weapon_num - w.level, 3);
        EXPECT_STREQ(w.weapon, npc_weapon_name(w.weapon_num));
        gear_offsets.insert(w.armour_num - w.level);
        // Weapon offsets are shifted by 100 so that one set can hold both kinds: armour two above
        // the level is stored as 2, a weapon two above it as 102.
        gear_offsets.insert(100 + w.weapon_num - w.level);

        EXPECT_GE(row_of(w.plain_name, w.sex == 5), 0);
        EXPECT_STREQ(w.name, w.plain_name);
        // What the draw does not set stays from the work record.
        EXPECT_EQ(w.charm, 17);
        EXPECT_EQ(w.items[0], 42);
        EXPECT_STREQ(w.real_name, "Hank Hero");
    }
    EXPECT_EQ(levels.size(), 12u);
    EXPECT_EQ(classes, (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(gear_offsets, (std::set<int>{0, 1, 2, 3, 100, 101, 102, 103}));
    // About one in three.
    EXPECT_GT(females, draws / 4);
    EXPECT_LT(females, draws * 5 / 12);
}

TEST_F(PopulationTest, ANameSomeoneHasIsDrawnAgain) {
    // The same seed is set again before the second draw, so both start from the same random
    // sequence.
    seed_random15(5);
    opponent = caller_;
    MakeNPC();
    const PlayerRecord first = opponent;

    // The same draws again, with a player already under that name in another
    // case and with colour codes.
    write_players({"`2" + upper(first.plain_name)});
    seed_random15(5);
    opponent = caller_;
    MakeNPC();
    // Equal sex and level show that the second draw followed the first up to the name, so a
    // different name comes from the clash and not from other random numbers.
    EXPECT_EQ(opponent.sex, first.sex);
    EXPECT_EQ(opponent.level, first.level);
    EXPECT_NE(strcasecmp(opponent.plain_name, first.plain_name), 0) << opponent.plain_name;
    EXPECT_GE(row_of(opponent.plain_name, opponent.sex == 5), 0) << opponent.plain_name;
}

TEST_F(PopulationTest, WithNoNameOfItsSexFreeTheDrawEndsOnAnotherName) {
    std::vector<std::string> female_names;
    for (int row = 0; row < kNpcNameRows; ++row) {
        female_names.push_back(npc_first_name(row, true));
    }
    write_players(female_names);
    int females = 0;
    for (int draw = 0; draw < 30; ++draw) {
        opponent = caller_;
        MakeNPC();
        SCOPED_TRACE(opponent.plain_name);
        if (opponent.sex == 5) {
            ++females;
            // With the female column used up, a female warrior takes a name from the male column.
            EXPECT_GE(row_of(opponent.plain_name, false), 0);
        }
        EXPECT_EQ(std::count(female_names.begin(), female_names.end(), opponent.plain_name), 0);
    }
    // Guards the loop above: with no female drawn, its check on the borrowed name would never have
    // run.
    EXPECT_GT(females, 0);

    // Every name of both columns taken: the names get a number and stay unique
    // as the warriors are written one by one.
    std::vector<std::string> all_names = female_names;
    for (int row = 0; row < kNpcNameRows; ++row) {
        // The male names go in as upper case, so they count as taken only if the comparison
        // ignores case.
        all_names.push_back(upper(npc_first_name(row, false)));
    }
    write_players(all_names);
    std::set<std::string> made;
    for (int index = 0; index < 6; ++index) {
        opponent = caller_;
        MakeNPC();
        const std::string name = opponent.plain_name;
        // The number follows the last blank. For a name ending in " 2", the part before the blank
        // must be in the column of the warrior's own sex, and the part after it must read as 2 or
        // more.
        const size_t blank = name.rfind(' ');
        ASSERT_NE(blank, npos) << name;
        EXPECT_GE(row_of(name.substr(0, blank), opponent.sex == 5), 0) << name;
        EXPECT_GE(std::stoi(name.substr(blank + 1)), 2) << name;
        EXPECT_TRUE(made.insert(upper(name)).second) << name;
        std::snprintf(opponent.real_name, sizeof opponent.real_name, "NPC %d", index);
        // Each warrior is written to NPC.DAT before the next is drawn, because a draw can only
        // avoid names that are already on file. Without this two draws could both take the same
        // numbered name.
        WritePlayerInfo(&opponent, index, kSourceNpcs);
    }
}

TEST_F(PopulationTest, TheFirstRunCreatesTheBandFromTheCallersRecord) {
    // A second node inside the module, to show that the notices go to each marked node and not
    // just to the caller's own.
    mark("ZUL_IGMS", 3);
    InitNPC();
    const std::vector<PlayerRecord> band = npc_records();
    ASSERT_EQ(band.size(), 10u);
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) {
        const PlayerRecord& w = band[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(std::string(w.real_name), "NPC " + std::to_string(i));
        EXPECT_EQ(w.charm, 17);
        EXPECT_EQ(w.hit_points, w.hit_max) << "nothing grows on the first run";
        EXPECT_EQ(w.bank, w.gold);
        names.push_back(w.name);
    }
    std::set<std::string> distinct;
    for (const std::string& name : names) {
        distinct.insert(upper(name));
    }
    EXPECT_EQ(distinct.size(), 10u);
    // One notice for each warrior, in record order and with the name as it was stored.
    EXPECT_EQ(announced(), names);
    EXPECT_EQ(queue(3).size(), 10u);
    // The creating run does not record the caller, so the same caller's next InitNPC still counts
    // as a new visit and grows the band.
    EXPECT_FALSE(exists("LASTONE.ON"));
}

TEST_F(PopulationTest, TheUpkeepRunsOncePerNewCaller) {
    InitNPC();
    // Drops the creation notices, so that the empty queue checked at the end speaks for the later
    // upkeeps alone.
    std::filesystem::remove(path("ACTION.1"));
    const std::string created = read_file("NPC.DAT");

    // A new LASTONE.ON reads as nobody: this caller is new to it.
    InitNPC();
    const std::string grown = read_file("NPC.DAT");
    EXPECT_NE(grown, created);
    // The file is one field of 51 bytes: nine for the name and 42 zeros to fill it.
    EXPECT_EQ(read_file("LASTONE.ON"), std::string("Hank Hero") + std::string(51 - 9, '\0'));

    // The same caller in other letter case must not count as new, so NPC.DAT has to stay the same
    // byte for byte.
    std::snprintf(player.real_name, sizeof player.real_name, "HANK HERO");
    InitNPC();
    EXPECT_EQ(read_file("NPC.DAT"), grown);

    std::snprintf(player.real_name, sizeof player.real_name, "Sam Smith");
    InitNPC();
    EXPECT_NE(read_file("NPC.DAT"), grown);
    // The explicit length of 10 keeps the zero after the nine letters in the comparison, which
    // shows that the shorter or equal new name is properly ended.
    EXPECT_EQ(read_file("LASTONE.ON").substr(0, 10), std::string("Sam Smith\0", 10));
    EXPECT_TRUE(queue(1).empty()) << "nobody died, nobody is new";
    EXPECT_EQ(output().find("ERROR"), npos);
}

// A new warrior of its level after exactly one growth: some jitter gives its
// defence and strength (growth leaves them), and every grown field lies within one
// growth of that jitter's figures, at least one of them moved.
bool new_and_grown_once(const PlayerRecord& w) {
    const int level = w.level;
    // The jitter is not stored, so every possible one is tried. Defence and strength pick the
    // candidates, and since neighbouring jitters may round to the same defence, a candidate that
    // fails on the other fields does not end the search.
    for (int jitter = 0; jitter <= 40; ++jitter) {
        const NpcFigures f = npc_figures(level, jitter);
        if (w.defence != f.defence || w.strength != f.defence) {
            continue;
        }
        const int64_t hit_max = w.hit_max - f.hit_max;
        const int64_t gold = w.gold - f.gold;
        // Measured from the gold figure because a new warrior's bank starts equal to its gold.
        const int64_t bank = w.bank - f.gold;
        const int64_t experience = w.experience - f.experience;
        // At level 3 one growth allows up to 3 hit points of maximum, 30 gold, 300 in the bank and
        // 300 experience in steps of ten. The last term joins the four differences with a bitwise
        // or, which is zero only when none of them moved.
        if (hit_max >= 0 && hit_max <= level && w.hit_points >= f.hit_max &&
            w.hit_points <= w.hit_max && gold >= 0 && gold <= 10 * level && bank >= 0 &&
            bank <= 100 * level && experience % 10 == 0 && experience >= 0 &&
            experience <= 100 * level && (hit_max | gold | bank | experience) != 0) {
            return true;
        }
    }
    return false;
}

TEST_F(PopulationTest, RaisingTheCountCreatesAndGrowsTheNewRecords) {
    InitNPC();
    const std::vector<PlayerRecord> before = npc_records();
    std::filesystem::remove(path("ACTION.1"));
    output();

    // Records 10 and 11 now lie past the end of NPC.DAT, and the upkeep has to create them there.
    total_npcs = 12;
    upkeep_for_new_caller();
    const std::vector<PlayerRecord> band = npc_records();
    ASSERT_EQ(band.size(), 12u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_STREQ(band[i].name, before[i].name);
        EXPECT_STREQ(band[i].real_name, before[i].real_name);
    }
    EXPECT_STREQ(band[10].real_name, "NPC 10");
    EXPECT_STREQ(band[11].real_name, "NPC 11");
    // Unlike the band of the first run or a replacement for the dead, a record added by an upkeep
    // also grows in that same upkeep.
    EXPECT_TRUE(new_and_grown_once(band[10])) << band[10].name;
    EXPECT_TRUE(new_and_grown_once(band[11])) << band[11].name;
    EXPECT_EQ(announced(), (std::vector<std::string>{band[10].name, band[11].name}));
    // Looking for a record past the end of the file must not show the caller an error.
    EXPECT_EQ(output().find("Invalid Account Number"), npos);
}

TEST_F(PopulationTest, ALivingWarriorGrowsWithinItsLevel) {
    total_npcs = 2;
    PlayerRecord seventh = kelvoran("Thrak", 1);
    seventh.level = 7;
    seventh.gems = 0;
    std::set<int> hit_max_rises, gems, seventh_gems;
    bool capped = false, below_cap = false;
    for (int run = 0; run < 60; ++run) {
        // Both records are put back before each run, so every run measures a single growth from
        // the same start.
        write_records("NPC.DAT", {kelvoran("Grom", 0), seventh});
        upkeep_for_new_caller();
        seventh_gems.insert(npc_records().at(1).gems);
        const PlayerRecord w = npc_records().at(0);
        SCOPED_TRACE(run);
        EXPECT_STREQ(w.name, "Grom");
        EXPECT_EQ(w.level, 3);
        ASSERT_GE(w.hit_max, 31);
        // The upper bounds come from level 3: 31 + 3 hit points here, then 100 + 10 * 3 gold, 1000
        // + 100 * 3 in the bank and 500 + 300 experience.
        ASSERT_LE(w.hit_max, 34);
        hit_max_rises.insert(w.hit_max - 31);
        EXPECT_GE(w.hit_points, 5);
        EXPECT_LE(w.hit_points, w.hit_max);
        // Both outcomes must turn up over the runs: healing stops at the raised maximum, yet does
        // not always reach it.
        capped = capped || w.hit_points == w.hit_max;
        below_cap = below_cap || w.hit_points < w.hit_max;
        EXPECT_GE(w.gold, 100);
        EXPECT_LE(w.gold, 130);
        EXPECT_GE(w.bank, 1000);
        EXPECT_LE(w.bank, 1300);
        EXPECT_EQ((w.experience - 500) % 10, 0);
        EXPECT_GE(w.experience, 500);
        EXPECT_LE(w.experience, 800);
        gems.insert(w.gems);
        EXPECT_EQ(w.defence, 9);
    }
    EXPECT_EQ(hit_max_rises, (std::set<int>{0, 1, 2, 3}));
    // The rise is at most level / 3, so the level 3 warrior goes from 2 gems to 2 or 3, and the
    // level 7 one from 0 to at most 2.
    EXPECT_EQ(gems, (std::set<int>{2, 3}));
    EXPECT_EQ(seventh_gems, (std::set<int>{0, 1, 2})) << "level / 3 in whole numbers";
    EXPECT_TRUE(capped);
    EXPECT_TRUE(below_cap);
    EXPECT_TRUE(queue(1).empty());
}

TEST_F(PopulationTest, ADeadWarriorLeavesItsWealthToTheGypsyAndIsReplaced) {
    total_npcs = 1;
    std::set<int> gems_given;
    for (int run = 0; run < 40; ++run) {
        PlayerRecord dead = kelvoran("Grom", 0);
        dead.dead = 5;
        dead.gold = 500;
        // The bank differs from the gold in hand so that the hoard's 500 can only have come from
        // the latter; the bank is not passed on.
        dead.bank = 9999;
        dead.gems = 4;
        write_records("NPC.DAT", {dead});
        // The hoard and the notices are cleared before each run, otherwise the second run would
        // find 1000 gold and two names.
        std::filesystem::remove(path("GYPSY.DAT"));
        std::filesystem::remove(path("ACTION.1"));
        upkeep_for_new_caller();
        SCOPED_TRACE(run);

        int32_t hoard_gold = 0;
        int16_t hoard_gems = 0;
        read_gypsy_hoard(&hoard_gold, &hoard_gems);
        EXPECT_EQ(hoard_gold, 500);
        gems_given.insert(hoard_gems);

        const PlayerRecord w = npc_records().at(0);
        EXPECT_EQ(w.dead, 0);
        EXPECT_STREQ(w.real_name, "NPC 0");
        EXPECT_GE(row_of(w.name, w.sex == 5), 0) << w.name;
        EXPECT_GE(w.level, 1);
        EXPECT_LE(w.level, 12);
        EXPECT_EQ(w.hit_points, w.hit_max) << "a replacement is not grown as well";
        EXPECT_EQ(w.bank, w.gold);
        EXPECT_EQ(announced(), std::vector<std::string>{w.name});
    }
    // The gypsy gets a random share of the four gems, from none to all of them, whereas the gold
    // always goes over whole.
    EXPECT_EQ(gems_given, (std::set<int>{0, 1, 2, 3, 4}));
}

TEST_F(PopulationTest, WithoutLastOneOnNothingIsKeptUp) {
    PlayerRecord dead = kelvoran("Grom", 0);
    dead.dead = 5;
    write_records("NPC.DAT", {dead});
    const std::string bytes = read_file("NPC.DAT");
    total_npcs = 1;
    // Held by other nodes through every retry.
    shared_file_fail_next_attempts(81);
    InitNPC();
    const std::string said = output();
    EXPECT_NE(said.find("ERROR Opening LASTONE.ON\n\r"), npos) << said;
    EXPECT_NE(read_file("KELV001.LOG").find("  ERROR Opening: LASTONE.ON\n"), npos);
    // The dead warrior is still there unchanged: if the caller cannot be checked against
    // LASTONE.ON, nobody is replaced and nothing reaches the hoard.
    EXPECT_EQ(read_file("NPC.DAT"), bytes);
    EXPECT_FALSE(exists("GYPSY.DAT"));
    EXPECT_TRUE(queue(1).empty());
}

// Inside the gate's open of LASTONE.ON: the next two opens, of CURRENT.DAY and of
// NPC.DAT for reading record 0, find their files held through every retry.
void hold_the_first_record_read() {
    shared_file_fail_next_attempts(2 * 81);
}

TEST_F(PopulationTest, ARecordThatCannotBeReadIsLeftAlone) {
    write_records("NPC.DAT", {kelvoran("Grom", 0), kelvoran("Thrak", 1)});
    write_file("CURRENT.DAY", std::string(2, '\0')); // read only when it is there
    const std::string bytes = read_file("NPC.DAT");
    total_npcs = 2;
    // The failures are armed from inside the first open. Armed before InitNPC, they would fall on
    // LASTONE.ON instead and stop the whole upkeep.
    share_open_after_next_open(hold_the_first_record_read);
    InitNPC();
    const std::vector<PlayerRecord> band = npc_records();
    ASSERT_EQ(band.size(), 2u);
    // A record that cannot be read must not be taken for one that is missing, or a new warrior
    // would be written over a living one.
    EXPECT_EQ(read_file("NPC.DAT").substr(0, kHostRecordSize), bytes.substr(0, kHostRecordSize))
        << "record 0 overwritten with " << band[0].name;
    EXPECT_STREQ(band[1].name, "Thrak");
    // The failures are spent by then, so record 1 is read and grown as usual.
    EXPECT_NE(read_file("NPC.DAT").substr(kHostRecordSize), bytes.substr(kHostRecordSize));
}

} // namespace
