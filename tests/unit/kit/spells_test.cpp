// Spells: the reagent list in both forms, the reagent check (missing pieces, a
// letter typed twice, duplicate slots), every spell's level gate, the effects and
// their ranges, the timed raises and their wearing off through the death check.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "hub_realm.h"
#include "igm_sdk/items/spells.h"
#include "igm_sdk/nodes/node_files.h"
#include "igm_sdk/npcs/death.h"
#include "igm_sdk/store/file_names.h"
#include "platform/random15.h"

using namespace kelvora;

namespace {

constexpr auto npos = std::string::npos;

// The reagents' item numbers by letter A to P.
constexpr int16_t kReagentItems[] = {-17, -18, -19, -20, -21, -22, -23, -24,
                                     -25, -27, -28, -29, -30, -31, -32, -13};

// Takes an upper-case letter A to P and nothing else, since the index is not checked. 'I' is index
// 8 and gives -25, 'J' is index 9 and gives -27: the numbers skip -26 and end with -13 for 'P', so
// the table cannot be replaced by arithmetic on the letter.
int16_t reagent_item(char letter) {
    return kReagentItems[letter - 'A'];
}

// Puts the globals the spell code works on (player, opponent, spell, od_control) into a known
// state before each test. A test then fills the pack with carry(), runs the screen through cast(),
// and reads the result from the globals, from carried() and from the returned output.
class SpellsTest : public hub_test::HubRealm {
  protected:
    void SetUp() override {
        HubRealm::SetUp();
        player = hub_test::make_warrior("Tester");
        opponent = hub_test::make_warrior("Orc");
        // Raises recorded by an earlier test would otherwise still be in the slots, and casts add
        // to what a slot already holds.
        std::memset(spell, 0, sizeof spell);
        od_control.user_ansi = false; // plain boxes take keys typed ahead
        // A timed spell stores this value in its slot as the minutes left at the cast, so the
        // expected slots below depend on the 30.
        od_control.user_timelimit = 30;
    }

    // One piece more of each letter's reagent, in the first slot holding it or
    // else in the first empty one.
    static void carry(const std::string& letters) {
        for (const char letter : letters) {
            const int16_t item = reagent_item(letter);
            int slot = 0;
            // Ends with slot equal to kInventorySlots when no slot holds the reagent yet.
            while (slot < kInventorySlots && player.items[slot] != item) {
                ++slot;
            }
            if (slot == kInventorySlots) {
                slot = 0;
                // The tests leave at least one slot empty, which is what ends this search.
                while (player.items[slot] != 0) {
                    ++slot;
                }
                player.items[slot] = item;
                player.item_counts[slot] = 0;
            }
            ++player.item_counts[slot];
        }
    }

    // Every piece carried, as letters in order A to P.
    static std::string carried() {
        std::string letters;
        for (char letter = 'A'; letter <= 'P'; ++letter) {
            for (int slot = 0; slot < kInventorySlots; ++slot) {
                if (player.items[slot] == reagent_item(letter) && player.item_counts[slot] > 0) {
                    letters.append(static_cast<size_t>(player.item_counts[slot]), letter);
                }
            }
        }
        return letters;
    }

    static void empty_pack() {
        std::memset(player.items, 0, sizeof player.items);
        std::memset(player.item_counts, 0, sizeof player.item_counts);
    }

    // The spell screen answered with keys (the recipe, Enter, and a key for the
    // box that follows); what was sent to the caller.
    static std::string cast(const std::string& keys) {
        // Output left from an earlier step is thrown away, so the returned text belongs to this
        // cast alone. The keys go in before CastSpell() runs because nothing can type while it
        // waits for input.
        memory_link_take_output();
        memory_link_type(keys);
        hub_test::type_at_menu("", ""); // a fresh watchdog
        CastSpell();
        return memory_link_take_output();
    }
};

// The three boxes a cast can end in. They are searched for in the output byte for byte, so they
// must match the screen's text exactly, spelling included.
const char* const kFailed = "The spell failed!  You may not have a high enough";
const char* const kMissing = "You do not have one of the needed reagents!";
const char* const kCast = "You mix the reagents together and succesfully cast";

// --- The reagent list --------------------------------------------------------------

TEST_F(SpellsTest, ReagentListOverTheArt) {
    od_control.user_ansi = true;
    // The escape sequence moves the cursor to row 23, column 30, so the word lands after 29
    // blanks, below the list and the prompt. Finding it there at the end shows that the list was
    // drawn over the art without clearing it.
    std::ofstream(path("ZUL_0007.ANS"), std::ios::binary) << "\x1b[23;30HCAULDRON";
    // Three pieces of B and twelve of P, the latter to fill both digits of the count field.
    carry("BBBPPPPPPPPPPPP");
    // Quartz dust in two slots: the first one's count is shown.
    player.items[5] = reagent_item('H');
    player.item_counts[5] = 1;
    player.items[9] = reagent_item('H');
    player.item_counts[9] = 4;
    // Enter alone cancels, which leaves the list on the screen for the checks.
    cast("\r");

    const ScreenModel& screen = od_screen_model();
    // An entry is 22 characters wide, so 3 blanks, the entry and these 27 put the second column at
    // column 53.
    const std::string gap(27, ' ');
    const char* const rows[][2] = {
        {"A Belladona Sprig ( 0)", "B Dragon Claw     ( 3)"},
        {"C Eye of Newt     ( 0)", "D Fairy Wing      ( 0)"},
        {"E Bulb of Garlic  ( 0)", "F Incense Stick   ( 0)"},
        {"G Night Mushroom  ( 0)", "H Quartz Dust     ( 1)"},
        {"I Wolfsbane Sprig ( 0)", "J Nightshade      ( 0)"},
        {"K Boktok Root     ( 0)", "L Spider Silk     ( 0)"},
        {"M Toad Stools     ( 0)", "N Flower of Shrya ( 0)"},
        {"O Krutak Tree Sap ( 0)", "P Snake Scales    (12)"},
    };
    for (int pair = 0; pair < 8; ++pair) {
        // The pairs stand on every other row, 3 to 17, each followed by a blank row.
        const int row = 3 + 2 * pair;
        EXPECT_EQ(screen.row_text(row), "   " + std::string(rows[pair][0]) + gap + rows[pair][1]);
        EXPECT_EQ(screen.row_text(row + 1), "");
    }
    EXPECT_EQ(screen.cell(3, 4).attribute, 0x0F); // the letter in bright white
    EXPECT_EQ(screen.cell(3, 6).attribute, 0x03); // the name in cyan
    EXPECT_EQ(screen.row_text(20), "To cast a spell, enter the letters of the reagents to be used");
    EXPECT_EQ(screen.row_text(21), "in the spell (<Enter> Cancels):");
    EXPECT_EQ(screen.row_text(23), std::string(29, ' ') + "CAULDRON");
}

TEST_F(SpellsTest, ReagentListInPlainLines) {
    carry("NOO");
    cast("\r");
    EXPECT_EQ(od_screen_model().text(), "A Belladona Sprig ( 0)  B Dragon Claw     ( 0)\n"
                                        "C Eye of Newt     ( 0)  D Fairy Wing      ( 0)\n"
                                        "E Bulb of Garlic  ( 0)  F Incense Stick   ( 0)\n"
                                        "G Night Mushroom  ( 0)  H Quartz Dust     ( 0)\n"
                                        "I Wolfsbane Sprig ( 0)  J Nightshade      ( 0)\n"
                                        "K Boktok Root     ( 0)  L Spider Silk     ( 0)\n"
                                        "M Toad Stools     ( 0)  N Flower of Shrya ( 1)\n"
                                        "O Krutak Tree Sap ( 2)  P Snake Scales    ( 0)\n"
                                        "\n"
                                        "\n"
                                        "To cast a spell, enter the letters of the reagents to be "
                                        "used\n"
                                        "in the spell (<Enter> Cancels):");
}

// The screen takes this node's queue before it draws.
TEST_F(SpellsTest, TakesTheQueueFirst) {
    // The temporary stream creates node 1's queue file empty and closes it at once, before
    // IGMAction() is called.
    std::ofstream(node_file("ZUL_IGMS", 1), std::ios::binary);
    char empty[kTextSlotSize] = {};
    IGMAction(empty, empty, empty, 0, 0, 0, 0, 77, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1);
    const std::string out = cast(" \r"); // a key for the record shown, then Enter
    EXPECT_EQ(player.gold, 77);
    // If the announcement were absent, find() would return npos, the largest value, and the
    // comparison would fail.
    EXPECT_LT(out.find("INCOMING INTER-IGM ACTION!"), out.find("Belladona Sprig")) << out;
}

// --- Mixing -------------------------------------------------------------------------

struct MixCase {
    // One cast from a prepared pack. The hit points are a range because a failed spell costs a
    // random amount; where the result is fixed both ends are equal. The pieces left are written
    // the way carried() returns them.
    const char* what;
    int16_t level, hit_points;
    const char* carried;
    const char* keys;
    const char* message; // nullptr: no box at all
    int16_t least_hit_points, most_hit_points;
    const char* left;
};

// Light Healing adds 15 and Cure Serious Wounds 30, both held to hit_max: 40 becomes 55, while 50
// would be 65 and stops at 60. The order of the letters counts, so ACH fails even at level 12
// where CAH is Fireball. A failed spell still uses up its reagents; a missing reagent costs
// nothing.
TEST_F(SpellsTest, Mixing) {
    const MixCase cases[] = {
        {"light healing in lower case", 1, 40, "DE", "ed\r ", "the Light Healing spell!", 55, 55,
         ""},
        {"light healing up to the maximum", 1, 50, "DE", "ED\r ", "the Light Healing spell!", 60,
         60, ""},
        {"healing brings a raised caller down to it", 1, 70, "DE", "ED\r ",
         "the Light Healing spell!", 60, 60, ""},
        {"cure serious wounds", 8, 10, "DGEE", "dgee\r ", "the Cure Serious Wounds spell!", 40, 40,
         ""},
        {"cure serious wounds from one short", 8, 59, "DGEE", "DGEE\r ",
         "the Cure Serious Wounds spell!", 60, 60, ""},
        {"only the pieces typed are used", 1, 40, "DDEEE", "ED\r ", "the Light Healing spell!", 55,
         55, "DEE"},
        {"fireball below its level", 1, 40, "ACH", "CAH\r ", kFailed, 20, 40, ""},
        {"a wrong recipe", 12, 40, "ACH", "ACH\r ", kFailed, 20, 40, ""},
        {"a character that names no reagent", 1, 40, "DE", "EDX\r ", kMissing, 40, 40, "DE"},
        {"a blank names no reagent", 1, 40, "DE", "E D\r ", kMissing, 40, 40, "DE"},
        {"a reagent not carried", 1, 40, "D", "ED\r ", kMissing, 40, 40, "D"},
        {"an empty answer", 1, 40, "DE", "\r", nullptr, 40, 40, "DE"},
        {"a letter twice from one piece", 3, 40, "FI", "IIF\r ", "the Summon Wind spell!", 40, 40,
         ""},
    };
    for (const MixCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before may have left pieces behind, and they would show up in carried().
        empty_pack();
        carry(c.carried);
        player.level = c.level;
        player.hit_max = 60;
        player.hit_points = c.hit_points;
        opponent.hit_points = 100;
        const std::string out = cast(c.keys);
        if (c.message != nullptr) {
            EXPECT_NE(out.find(c.message), npos) << out;
        } else {
            // With no message expected, none of the three boxes may appear.
            for (const char* box : {kFailed, kMissing, kCast}) {
                EXPECT_EQ(out.find(box), npos) << out;
            }
        }
        EXPECT_GE(player.hit_points, c.least_hit_points);
        EXPECT_LE(player.hit_points, c.most_hit_points);
        EXPECT_EQ(carried(), c.left);
    }
}

TEST_F(SpellsTest, SuccessBoxNamesTheSpell) {
    carry("DE");
    const std::string out = cast("ED\r ");
    // The two parts must follow each other directly in the output, with not even a line break sent
    // between them.
    EXPECT_NE(out.find(std::string(kCast) + "the Light Healing spell!"), npos) << out;
}

// A slot whose count reaches 0 is emptied, even below 0 when a letter was typed
// twice; the other slots of the same reagent keep theirs.
TEST_F(SpellsTest, ReagentsComeFromTheFirstSlot) {
    player.level = 3;
    player.items[5] = reagent_item('I');
    player.item_counts[5] = 1;
    player.items[9] = reagent_item('I');
    player.item_counts[9] = 4;
    // Goes into slot 0, the first empty one, and so stays clear of slots 5 and 9.
    carry("F");
    cast("IIF\r ");
    EXPECT_EQ(player.items[5], 0);
    // Two pieces charged against the one held: 1 - 2 = -1.
    EXPECT_EQ(player.item_counts[5], -1);
    EXPECT_EQ(player.items[9], reagent_item('I'));
    EXPECT_EQ(player.item_counts[9], 4);
    EXPECT_EQ(carried(), "IIII");
}

TEST_F(SpellsTest, CheckReagentsTakesNothingWhenOneIsMissing) {
    carry("ABCP");
    memory_link_type(" "); // for the box
    // The first four letters are carried and only x is not, so this shows that no piece is taken
    // until the whole answer has passed.
    EXPECT_EQ(CheckReagents("abcpx"), 0);
    EXPECT_EQ(carried(), "ABCP");
    // Neither the case nor the order of the letters matters to this check; the order matters only
    // for which spell results.
    EXPECT_EQ(CheckReagents("pCbA"), 1);
    EXPECT_EQ(carried(), "");
}

// --- Levels and effects --------------------------------------------------------------

struct SpellCase {
    // The recipe in the order it must be typed, and the lowest level at which it works.
    const char* recipe;
    const char* name;
    int16_t level;
};
const SpellCase kSpells[] = {
    {"ED", "Light Healing", 1},       {"CAH", "Fireball", 2},
    {"IIF", "Summon Wind", 3},        {"BGG", "Burning Hands", 4},
    {"FGGI", "Plane Shift", 5},       {"DDHJ", "Invisibility", 6},
    {"ICBB", "Increase Strength", 7}, {"DGEE", "Cure Serious Wounds", 8},
    {"KAADI", "Lightning Bolt", 9},   {"BBPPL", "Fire Shield", 10},
    {"JIAAPD", "Touch of Death", 11}, {"NJO", "Confusion", 12},
};

TEST_F(SpellsTest, EachSpellHasItsLevel) {
    for (const SpellCase& c : kSpells) {
        SCOPED_TRACE(c.name);
        // One level short and then exactly enough. The cast is needed because c.level - 1 is an
        // int and the elements of the list must share one type.
        for (const int16_t level : {static_cast<int16_t>(c.level - 1), c.level}) {
            empty_pack();
            carry(c.recipe);
            player.level = level;
            player.hit_points = 30;
            player.hit_max = 60;
            const std::string out = cast(std::string(c.recipe) + "\r ");
            if (level < c.level) {
                EXPECT_NE(out.find(kFailed), npos) << out;
            } else {
                EXPECT_NE(out.find(std::string("the ") + c.name + " spell!"), npos) << out;
            }
            EXPECT_EQ(carried(), "") << "every reagent typed is used";
        }
    }
}

// Over many casts the damage covers the whole range the spell allows: a random
// share and a fixed share of the opponent's 119 hit points, both truncated.
TEST_F(SpellsTest, StrikesReachTheirWholeRange) {
    struct Case {
        const char* recipe;
        int least, most;
    };
    const Case cases[] = {
        {"CAH", 19, 19 + 29},    // g_rand(h / 4) + h / 6
        {"IIF", 23, 23 + 29},    // g_rand(h / 4) + h / 5
        {"BGG", 23, 23 + 39},    // g_rand(h / 3) + h / 5
        {"KAADI", 29, 29 + 59},  // g_rand(h / 2) + h / 4
        {"JIAAPD", 59, 59 + 59}, // g_rand(h / 2) + h / 2
    };
    // A fixed seed makes the run repeatable. Whether 400 casts meet both ends depends on the
    // sequence of draws, so changing the seed, the count or the order of the cases can change the
    // outcome.
    seed_random15(5);
    player.level = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        int least = INT_MAX;
        int most = INT_MIN;
        for (int n = 0; n < 400; ++n) {
            empty_pack();
            carry(c.recipe);
            // Set again for each cast, because the damage is a share of the hit points the
            // opponent has at that moment.
            opponent.hit_points = 119;
            player.hit_points = 20;
            cast(std::string(c.recipe) + "\r ");
            least = std::min(least, 119 - opponent.hit_points);
            most = std::max(most, 119 - opponent.hit_points);
            // A strike leaves the caller unharmed; a loss here would point to a failed spell, and
            // further casts would tell nothing about the range.
            ASSERT_EQ(player.hit_points, 20);
        }
        EXPECT_EQ(least, c.least);
        EXPECT_EQ(most, c.most);
    }
}

// No level is set, so this relies on make_warrior() giving one below 2, the level Fireball needs.
// Half of 41 is truncated to 20, the largest loss expected.
TEST_F(SpellsTest, FailureCostsUpToHalfTheHitPoints) {
    seed_random15(9);
    int least = INT_MAX;
    int most = INT_MIN;
    for (int n = 0; n < 300; ++n) {
        empty_pack();
        carry("ACH");
        player.hit_points = 41;
        cast("CAH\r ");
        least = std::min(least, 41 - player.hit_points);
        most = std::max(most, 41 - player.hit_points);
    }
    EXPECT_EQ(least, 0);
    EXPECT_EQ(most, 20);
}

// Raised by a share of themselves; the slot records that share of the raised
// value and the minutes left at the cast.
TEST_F(SpellsTest, TimedRaises) {
    // Plane Shift raises 100 by a quarter to 125 and records 125 / 4 = 31, not the 25 that was
    // added. Invisibility goes by thirds: 100 + 33 = 133, recorded as 133 / 3 = 44. Fire Shield
    // raises both stats by a third and fills both slots: 80 / 3 = 26 for strength.
    struct Case {
        const char* recipe;
        int16_t defence, strength;
        int16_t defence_after, strength_after;
        SpellSlot defence_slot, strength_slot;
    };
    const Case cases[] = {
        {"FGGI", 100, 90, 125, 90, {31, 30}, {0, 0}},   // plane shift
        {"DDHJ", 100, 90, 133, 90, {44, 30}, {0, 0}},   // invisibility
        {"ICBB", 100, 90, 100, 120, {0, 0}, {40, 30}},  // increase strength
        {"NJO", 100, 90, 150, 90, {75, 30}, {0, 0}},    // confusion
        {"BBPPL", 90, 60, 120, 80, {40, 30}, {26, 30}}, // fire shield
    };
    player.level = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipe);
        // Amounts add up over casts, so a slot left from the case before would spoil the expected
        // amount.
        std::memset(spell, 0, sizeof spell);
        empty_pack();
        carry(c.recipe);
        player.defence = c.defence;
        player.strength = c.strength;
        player.hit_points = 20;
        cast(std::string(c.recipe) + "\r ");
        EXPECT_EQ(player.defence, c.defence_after);
        EXPECT_EQ(player.strength, c.strength_after);
        EXPECT_EQ(spell[kSpellDefence].amount, c.defence_slot.amount);
        EXPECT_EQ(spell[kSpellDefence].minutes, c.defence_slot.minutes);
        EXPECT_EQ(spell[kSpellStrength].amount, c.strength_slot.amount);
        EXPECT_EQ(spell[kSpellStrength].minutes, c.strength_slot.minutes);
        // No timed spell here touches the hit point slot.
        EXPECT_EQ(spell[kSpellHitPoints].amount, 0);
        EXPECT_EQ(spell[kSpellHitPoints].minutes, 0);
        EXPECT_EQ(player.hit_points, 20);
    }
}

// The second cast works on the raised value: 133 + 44 = 177, recording 177 / 3 = 59 on top of the
// first 44. The slot has a single time, and the later cast's 29 replaces the 30, so both raises
// end together.
TEST_F(SpellsTest, RepeatedCastsAddUp) {
    player.level = 6;
    player.defence = 100;
    carry("DDHJDDHJ");
    cast("DDHJ\r ");
    od_control.user_timelimit = 29; // before the first wears off
    cast("ddhj\r ");
    EXPECT_EQ(player.defence, 177);
    EXPECT_EQ(spell[kSpellDefence].amount, 44 + 59);
    EXPECT_EQ(spell[kSpellDefence].minutes, 29);
}

// Cast with 30 minutes left, the raise is taken off at the first check with 28
// or fewer, and the stat ends below where it began.
TEST_F(SpellsTest, WearsOffThroughTheDeathCheck) {
    player.level = 5;
    player.defence = 100;
    carry("FGGI");
    cast("FGGI\r ");
    // The figures below only mean something if the raise took hold, so the test stops here
    // otherwise.
    ASSERT_EQ(player.defence, 125);

    od_control.user_timelimit = 29;
    memory_link_take_output();
    Alive();
    EXPECT_EQ(player.defence, 125);
    EXPECT_EQ(memory_link_take_output().find("wore off"), npos);

    od_control.user_timelimit = 28;
    // Answers the box that reports the spell's end; the earlier check with 29 minutes shows none
    // and needs no key.
    memory_link_type(" ");
    Alive();
    // 125 - 31 = 94: the recorded share of the raised value comes off, 6 more than was added.
    EXPECT_EQ(player.defence, 94);
    // An emptied slot keeps the same raise from being taken off again at the next check.
    EXPECT_EQ(spell[kSpellDefence].amount, 0);
    EXPECT_EQ(spell[kSpellDefence].minutes, 0);
    EXPECT_NE(memory_link_take_output().find("One or more of your spells wore off."), npos);
}

} // namespace
