// The pack: the menu screen over its art, the keys of the menu walked through a
// script of screens, the object view in both forms, and the use of items (uses
// left, the last use, refusals, the potions, each effect's stat and die).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "hub_realm.h"
#include "igm_sdk/items/inventory.h"
#include "platform/random15.h"
#include "screen_script.h"

using namespace kelvora;

namespace {

// Runs the pack's menu, object view and item use against small catalogues written to a temporary
// directory, and compares screen text, output and the player record. The fixture writes both
// catalogues, then a test fills slots with hold and goes one of two ways. visit plays a script of
// screens and keys through DropInventory on the ANSI screen, while use calls UseObject in plain
// form and returns its output. The script, its position, the player and the random generator are
// shared globals, so SetUp resets the first three and tests that depend on rolls seed the
// generator themselves.
constexpr auto npos = std::string::npos;

using hub_test::next_step;
using hub_test::ready_since;
using hub_test::script;
using hub_test::script_clock;
using hub_test::Step;

// --- The catalogue --------------------------------------------------------------

TreasureRecord make_item(const char* name, int16_t picture = 1) {
    // Starts from all zero bytes, so an item has no effect dice until a test sets one. Its eight
    // lines carry the item's name and their own number, which lets a test tell from the output
    // which line was shown: 1 to 6 in the view, 7 after a use that leaves some, 8 after the last.
    TreasureRecord item;
    std::memset(&item, 0, sizeof item);
    hub_test::set_text(item.name, sizeof item.name, name);
    for (int line = 0; line < 8; ++line) {
        const std::string text = std::string(name) + " line " + std::to_string(line + 1);
        hub_test::set_text(item.text[line], sizeof item.text[line], text.c_str());
    }
    item.picture = picture;
    return item;
}

// Lays the file out as a 16-bit little-endian count followed by the records without gaps, so the
// record at index i starts at byte 2 + i * kTreasureRecordSize. Item numbers count from 1: item 3
// is items[2].
void write_catalogue(const std::string& path, const std::vector<TreasureRecord>& items) {
    std::string bytes(2 + items.size() * kTreasureRecordSize, '\0');
    auto* raw = reinterpret_cast<uint8_t*>(bytes.data());
    put_le16(raw, static_cast<int16_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        encode_treasure_record(items[i], raw + 2 + i * kTreasureRecordSize);
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

// Positive numbers are places in TREASURE.DAT counted from 1, so these constants must follow the
// order in which SetUp pushes the items.
constexpr int16_t kElixir = 1;  // strength, lines 7 and 8 told apart
constexpr int16_t kSalve = 2;   // hit-point dice
constexpr int16_t kSword = 3;   // a name longer than the column
constexpr int16_t kDraught = 4; // hit points go, so no health check
constexpr int16_t kProbes = 10; // 10..17: one die in one effect each, 18: two taken dice
// Negative numbers select from SPECIAL.DAT, also counted from 1: -6 is the record at index 5, -17
// the one at index 16.
constexpr int16_t kPotion = -6;
constexpr int16_t kGreaterPotion = -7;
constexpr int16_t kSprig = -17;

// The stats an item can change, as one comparable row.
struct Stats {
    int32_t defence, strength, hit_points, hit_max, charm, gold, gems, experience;
    // Compares all eight fields, so a change in a stat that a test did not expect is noticed too.
    bool operator==(const Stats&) const = default;
};
Stats stats_of(const PlayerRecord& rec) {
    // The values are matched to the fields by position, so this order must stay that of the
    // declaration in Stats.
    return {rec.defence, rec.strength, rec.hit_points, rec.hit_max,
            rec.charm,   rec.gold,     rec.gems,       rec.experience};
}

// One effect field of the catalogue, the stat it shows in and the range of its
// change.
struct EffectCase {
    const char* what;
    // A pointer to member, so that SetUp can set the field and the test can read the matching stat
    // in one loop over the table.
    int16_t TreasureRecord::*dice;
    // The number of dice; a negative count takes from the stat instead of adding to it.
    int16_t count;
    int32_t Stats::*stat;
    // Bounds of the change from one use, both included. Two taken dice of 0 to 8 give -16 to 0.
    int32_t least, most;
};
// The order fixes the item numbers: SetUp appends one item per row from kProbes on, and
// EachEffectRollsItsOwnStat counts up in step. Defence is therefore item 10 and the gold taken
// item 18.
const EffectCase kEffectCases[] = {
    {"defence", &TreasureRecord::defence_dice, 1, &Stats::defence, 0, 50},
    {"strength", &TreasureRecord::strength_dice, 1, &Stats::strength, 0, 50},
    {"hit points", &TreasureRecord::hit_points_dice, 1, &Stats::hit_points, 0, 50},
    {"hit max", &TreasureRecord::hit_max_dice, 1, &Stats::hit_max, 0, 50},
    {"charm", &TreasureRecord::charm_dice, 1, &Stats::charm, 0, 8},
    {"gold", &TreasureRecord::gold_dice, 1, &Stats::gold, 0, 8},
    {"gems", &TreasureRecord::gems_dice, 1, &Stats::gems, 0, 8},
    {"experience", &TreasureRecord::experience_dice, 1, &Stats::experience, 0, 8},
    {"gold taken", &TreasureRecord::gold_dice, -2, &Stats::gold, -16, 0},
};

class InventoryTest : public hub_test::HubRealm {
  protected:
    void SetUp() override {
        HubRealm::SetUp();
        // Must come after the base SetUp, which installs typist_clock; the other order would leave
        // the script unplayed.
        od_set_clock(script_clock);
        script.clear();
        next_step = 0;
        ready_since = -1;
        player = hub_test::make_warrior("Tester");
        player.gold = 1234;
        player.gems = 5;
        std::memset(spell, 0, sizeof spell);

        std::vector<TreasureRecord> treasure;
        treasure.push_back(make_item("Elixir of Might", 42));
        treasure.back().strength_dice = 1;
        treasure.push_back(make_item("Salve of Mending"));
        treasure.back().hit_points_dice = 10;
        treasure.push_back(make_item("Sword of the Ancient Kings"));
        treasure.push_back(make_item("Draught of Sorrow"));
        treasure.back().hit_points_dice = -1;
        // Four items are in place, so five fillers bring the list to nine and the first effect
        // item becomes number 10, as kProbes says.
        while (treasure.size() < kProbes - 1) {
            treasure.push_back(make_item("Filler"));
        }
        for (const EffectCase& c : kEffectCases) {
            treasure.push_back(make_item(c.what));
            treasure.back().*c.dice = c.count;
        }
        write_catalogue(path("TREASURE.DAT"), treasure);

        std::vector<TreasureRecord> special;
        // Fills all 32 places first, so that the named items below can be put at the index their
        // negative number leads to.
        for (int n = 1; n <= 32; ++n) {
            special.push_back(make_item(("Special " + std::to_string(n)).c_str()));
        }
        special[5] = make_item("Healing Potion");
        special[5].hit_points_dice = 1;
        special[6] = make_item("Greater Healing Potion");
        special[6].hit_points_dice = 2;
        special[16] = make_item("Belladona Sprig");
        write_catalogue(path("SPECIAL.DAT"), special);
    }

    void TearDown() override {
        script.clear();
        HubRealm::TearDown();
    }

    // Sets item and count together. Slot 0 is letter A on the menu and slot 19 is letter T.
    void hold(int slot, int16_t item, int16_t count) {
        player.items[slot] = item;
        player.item_counts[slot] = count;
    }

    // Runs the menu through the steps; every step must have been reached.
    void visit(std::vector<Step> steps) {
        // The last step has to hold a key that leaves the menu. Otherwise DropInventory goes on
        // waiting until the watchdog throws.
        script = std::move(steps);
        next_step = 0;
        ready_since = -1;
        hub_test::type_at_menu("", ""); // a fresh watchdog
        try {
            DropInventory();
        } catch (const hub_test::WaitedTooLong&) {
            // Reports the step that stalled along with the screen as it stood, which shows the
            // marker or key that did not fit.
            ADD_FAILURE() << "waited at step " << next_step << ":\n" << od_screen_model().text();
            return;
        }
        // Catches the opposite failure: the menu returned early, and the remaining steps were not
        // played.
        EXPECT_EQ(next_step, script.size()) << "the menu left before its last step";
    }

    // UseObject in the plain form, whose boxes take keys typed ahead.
    std::string use(int slot) {
        // Stays off for the rest of the test, so a test that also needs the ANSI screen must turn
        // it on again.
        od_control.user_ansi = false;
        // Drops earlier output, so the returned text comes from this use alone.
        memory_link_take_output();
        memory_link_type(" ");
        // With no keys to type, this only moves the deadline, giving each use its own ten seconds.
        // The loop of 400 uses per effect relies on that.
        hub_test::type_at_menu("", "");
        UseObject(slot);
        return memory_link_take_output();
    }
};

const char* const kMenuMarker = "Cast a spell";

// Row row (from 1) of a screen's text.
std::string row_of(const std::string& text, int row) {
    // Walks past row - 1 line ends. In "a\nb", row 2 is "b" and row 3 is empty, because the text
    // has run out.
    size_t at = 0;
    for (int r = 1; r < row && at != npos; ++r) {
        at = text.find('\n', at);
        // npos must be kept as it is: adding 1 would wrap it to 0 and hand back the first row for
        // a row that does not exist.
        at = at == npos ? npos : at + 1;
    }
    // On the last row no line end is found; the length is then larger than what remains and substr
    // stops at the end of the text.
    return at == npos ? "" : text.substr(at, text.find('\n', at) - at);
}

// --- The menu screen ------------------------------------------------------------

TEST_F(InventoryTest, MenuScreenOverItsArt) {
    // The art fills 23 rows; the menu is written from the top over it.
    std::string art;
    // 22 line ends put the text on row 23, below the menu's last line on row 20. That it survives
    // shows the menu does not clear the screen after drawing the art.
    for (int row = 1; row < 23; ++row) {
        art += "\r\n";
    }
    art += "PACK ART";
    std::ofstream(path("Empty.ANS"), std::ios::binary) << art;
    // Slots 0, 2, 3 and 19 cover both columns, the first and last letter, and one- and two-digit
    // counts. The sword's name is cut to the 20 characters of its column.
    hold(0, kElixir, 3);
    hold(2, kSword, 12);
    hold(3, kPotion, 1);
    hold(19, kSalve, 7);

    visit({{kMenuMarker, "", "\r"}});

    const std::string expected =
        "You carefully open your pack to examine your belongings.\n"
        "The following items are found (to see a description, choose that letter):\n"
        "\n"
        "  You have 1234 gold pieces and 5 gems on hand.\n"
        "\n"
        "  A) Elixir of Might      (03 Uses)  B) Empty\n"
        "  C) Sword of the Ancient (12 Uses)  D) Healing Potion       (01 Uses)\n"
        "  E) Empty                           F) Empty\n"
        "  G) Empty                           H) Empty\n"
        "  I) Empty                           J) Empty\n"
        "  K) Empty                           L) Empty\n"
        "  M) Empty                           N) Empty\n"
        "  O) Empty                           P) Empty\n"
        "  Q) Empty                           R) Empty\n"
        "  S) Empty                           T) Salve of Mending     (07 Uses)\n"
        "\n"
        "1) Use an item\n"
        "3) Cast a spell\n"
        "\n"
        "Press <Enter> to Return\n"
        "\n"
        "\n"
        "PACK ART";
    EXPECT_EQ(script[0].seen, expected);
    // The colours are read from the live screen after the menu has returned, while the text above
    // was captured at the step itself.
    const ScreenModel& screen = od_screen_model();
    EXPECT_EQ(screen.cell(6, 6).attribute, 0x0A);  // a name in bright green
    EXPECT_EQ(screen.cell(6, 41).attribute, 0x08); // "Empty" in bright black
    EXPECT_EQ(screen.cell(6, 29).attribute, 0x0A); // the uses in bright green
    EXPECT_EQ(screen.cell(17, 4).attribute, 0x02); // the menu text in dark green
}

TEST_F(InventoryTest, EmptyPackStillShowsTheMoney) {
    // No art file is written in this test, so the menu also has to appear without one.
    visit({{kMenuMarker, "", "\n"}}); // LF leaves as CR does
    const std::string& seen = script[0].seen;
    EXPECT_EQ(hub_test::count_of(seen, ") Empty"), 20u);
    EXPECT_NE(seen.find("  You have 1234 gold pieces and 5 gems on hand."), npos);
}

// --- The menu's keys --------------------------------------------------------------

TEST_F(InventoryTest, OtherKeysOnlyRedraw) {
    hold(0, kElixir, 3);
    // U is the letter just after the last slot, and 2 is the gap between the menu's choices 1 and
    // 3.
    visit({{kMenuMarker, "", "U"}, {kMenuMarker, "", "2"}, {kMenuMarker, "", "\r"}});
    EXPECT_EQ(script[1].seen, script[0].seen);
    EXPECT_EQ(script[2].seen, script[0].seen);
    EXPECT_EQ(player.item_counts[0], 3);
}

TEST_F(InventoryTest, EmptySlotsSayNothingIsThere) {
    hold(0, kElixir, 3);
    const char* const kBox = "Make your choice";
    // Only slot A is filled, so c and b both lead to empty slots, one through the view and one
    // through the use box. The key z changes nothing on the screen, which is why the next step
    // waits for the same text.
    visit({
        {kMenuMarker, "", "c"}, // look at an empty slot
        {"There is nothing in that position", "", " "},
        {kMenuMarker, kBox, "1"},              // use an empty slot
        {"Use which item (A - T) ?", "", "z"}, // not offered: the box waits on
        {"Use which item (A - T) ?", "", "b"},
        {"There is nothing in that position", "", " "},
        {kMenuMarker, kBox, "\r"},
    });
    EXPECT_EQ(player.items[0], kElixir);
    EXPECT_EQ(player.item_counts[0], 3);
}

TEST_F(InventoryTest, UseFromTheMenu) {
    hold(4, kElixir, 3);
    visit({
        {kMenuMarker, "", "1"},
        {"Use which item", "", "e"},
        {"uses left", "", " "},
        {kMenuMarker, "Make your choice", "\r"},
    });
    EXPECT_NE(script[2].seen.find("Elixir of Might line 7"), npos);
    EXPECT_NE(script[2].seen.find("There are 2 uses left.  Press any key to continue"), npos);
    EXPECT_NE(script[3].seen.find("  E) Elixir of Might      (02 Uses)"), npos);
}

TEST_F(InventoryTest, SpellsFromTheMenu) {
    hold(0, kSprig, 2);
    visit({
        {kMenuMarker, "", "3"},
        {"Cancels)", "", "\r"}, // nothing cast
        {kMenuMarker, "", "\r"},
    });
    // The spell list pads the count with a blank, where the pack menu would show 02.
    EXPECT_NE(script[1].seen.find("Belladona Sprig ( 2)"), npos);
    EXPECT_EQ(player.item_counts[0], 2);
}

// --- The object view --------------------------------------------------------------

TEST_F(InventoryTest, ViewInAWindowOverThePicture) {
    std::string art;
    for (int row = 1; row < 12; ++row) {
        art += "\r\n";
    }
    // 11 line ends put the picture's text on row 12, clear of the window and of the prompt on row
    // 9.
    art += "          PICTURE 42";
    // The name comes from the item's picture number, 42, padded to four digits.
    std::ofstream(path("OBJS0042.ANS"), std::ios::binary) << art;
    // Set directly because visit runs DropInventory; the position is still the one SetUp left.
    script = {{"Press any key to Continue", "", "x"}};
    hub_test::type_at_menu("", "");
    ViewObject(kElixir);
    // Stops here if the step was not reached, since the captured screen would then hold nothing to
    // compare.
    ASSERT_EQ(next_step, 1u);
    const std::string& seen = script[0].seen;
    EXPECT_NE(row_of(seen, 1).find("You see before you..."), npos) << seen;
    for (int line = 1; line <= 6; ++line) {
        EXPECT_EQ(row_of(seen, 1 + line).substr(6, 22),
                  "Elixir of Might line " + std::to_string(line))
            << seen;
    }
    EXPECT_EQ(row_of(seen, 9), "                        < Press any key to Continue >");
    EXPECT_EQ(row_of(seen, 12), "          PICTURE 42");
    EXPECT_EQ(seen.find("line 7"), npos);
    EXPECT_EQ(seen.find("line 8"), npos);
    // The window gives the picture back; the line under it stays.
    const std::string after = od_screen_model().text();
    // Eight line ends lead to the prompt on row 9 and three more to the picture on row 12, so the
    // window's own rows must be blank again.
    EXPECT_EQ(after, std::string(8, '\n') + row_of(seen, 9) + std::string(3, '\n') +
                         "          PICTURE 42");
}

TEST_F(InventoryTest, MenuKeyShowsTheSlotsItem) {
    hold(0, kElixir, 3);
    visit({
        {kMenuMarker, "", "a"},
        {"Press any key to Continue", "", "x"},
        {kMenuMarker, "Press any key to Continue", "\r"},
    });
    EXPECT_NE(script[1].seen.find("Elixir of Might line 1"), npos) << script[1].seen;
}

TEST_F(InventoryTest, ViewInPlainLines) {
    od_control.user_ansi = false;
    memory_link_take_output();
    // The key is typed ahead, since the plain form takes it from the input once the text is out.
    memory_link_type(" ");
    ViewObject(kSword);
    const std::string out = memory_link_take_output();
    // The plain heading ends in one full stop, the window's in three. The item's full name appears
    // here, not cut as in the menu column.
    std::string lines = "You see before you.\n\r\n\r";
    for (int line = 1; line <= 6; ++line) {
        lines += "Sword of the Ancient Kings line " + std::to_string(line) + "\n\r";
    }
    EXPECT_NE(out.find(lines), npos) << out;
    EXPECT_NE(out.find("Press any key to continue"), npos);
    EXPECT_EQ(out.find("line 7"), npos);
}

// --- Using items ------------------------------------------------------------------

TEST_F(InventoryTest, UsesLeftAndTheLastUse) {
    hold(6, kElixir, 3);
    std::string out = use(6);
    EXPECT_NE(out.find("Elixir of Might line 7"), npos) << out;
    EXPECT_NE(out.find("There are 2 uses left.  Press any key to continue"), npos) << out;
    EXPECT_EQ(player.items[6], kElixir);
    EXPECT_EQ(player.item_counts[6], 2);

    hold(6, kElixir, 1);
    out = use(6);
    EXPECT_NE(out.find("Elixir of Might line 8"), npos) << out;
    EXPECT_EQ(out.find("uses left"), npos);
    EXPECT_EQ(player.items[6], 0);
    EXPECT_EQ(player.item_counts[6], 0);
}

// Uses that are refused keep the item and the caller as they were.
TEST_F(InventoryTest, RefusedUses) {
    struct Case {
        const char* what;
        int16_t item, count, hit_points;
        const char* message;
    };
    // The first two cases stand at 10 of 20 hit points, so only the count can be the reason for
    // the refusal. The last three have uses left, so only health can be.
    const Case cases[] = {
        {"no uses", kElixir, 0, 10, "The Elixir of Might may not be used this way."},
        {"uses below 0", kSword, -2, 10,
         "The Sword of the Ancient Kings may not be used this way."},
        {"hit-point item at full health", kSalve, 4, 20,
         "You are in perfect health, so using that now would be a waste."},
        {"healing potion at full health", kPotion, 2, 20,
         "You do not need to use a healing potion."},
        {"greater potion above full health", kGreaterPotion, 2, 25,
         "You do not need to use a healing potion."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hold(1, c.item, c.count);
        player.hit_points = c.hit_points;
        // Taken after the hit points are set, so the comparison covers the use alone.
        const Stats before = stats_of(player);
        const std::string out = use(1);
        EXPECT_NE(out.find(c.message), npos) << out;
        EXPECT_EQ(player.items[1], c.item);
        EXPECT_EQ(player.item_counts[1], c.count);
        EXPECT_EQ(stats_of(player), before);
    }
}

TEST_F(InventoryTest, HealingGoesPastTheMaximum) {
    seed_random15(3);
    hold(0, kPotion, 2);
    hold(1, kSalve, 2);
    player.hit_points = 19;
    use(0); // the potion below full health is drunk
    // Only the count is checked, because the potion's single die may roll 0.
    EXPECT_EQ(player.item_counts[0], 1);
    // Set back, as the potion may have lifted the hit points to full health, where the salve would
    // be refused.
    player.hit_points = 19;
    use(1); // ten draws of 0..50 from one short of the maximum
    // With a maximum of 20, a total of 2 over the ten draws is enough; a result held at 20 would
    // fail.
    EXPECT_GT(player.hit_points, player.hit_max);
    EXPECT_EQ(player.item_counts[1], 1);
}

// Items that take hit points need no health check; other special items are used
// like any other.
TEST_F(InventoryTest, NoHealthCheckWithoutHealing) {
    player.hit_points = 20;
    hold(0, kDraught, 2);
    use(0);
    EXPECT_EQ(player.item_counts[0], 1);
    // The die may roll 0, so unchanged hit points are allowed.
    EXPECT_LE(player.hit_points, 20);
    hold(1, kSprig, 2);
    const Stats before = stats_of(player);
    use(1);
    EXPECT_EQ(player.item_counts[1], 1);
    EXPECT_EQ(stats_of(player), before);
}

// Each effect field reaches its own stat with its own die: over many uses the
// change covers the whole range of the die and no other stat moves.
TEST_F(InventoryTest, EachEffectRollsItsOwnStat) {
    // A fixed seed keeps the result repeatable. The extremes are rare enough to be missed by
    // chance: -16 gold needs both dice at 8, one pair in 81.
    seed_random15(11);
    int16_t item = kProbes;
    for (const EffectCase& c : kEffectCases) {
        SCOPED_TRACE(c.what);
        int32_t least = INT32_MAX;
        int32_t most = INT32_MIN;
        for (int use_number = 0; use_number < 400; ++use_number) {
            // A new warrior each round keeps changes from adding up. He has no gold, so the gold
            // taken case expects the balance to go below zero.
            player = hub_test::make_warrior("Tester");
            // Far below the maximum, so the hit-point item passes the health check.
            player.hit_points = 1;
            player.hit_max = 1000;
            // Two uses, so that one is left and the item is not cleared from the slot.
            hold(0, item, 2);
            const Stats before = stats_of(player);
            use(0);
            Stats after = stats_of(player);
            const int32_t change = after.*c.stat - before.*c.stat;
            // Puts the stat under test back to its old value, so the comparison of whole rows
            // fails only if some other stat moved.
            after.*c.stat = before.*c.stat;
            ASSERT_EQ(after, before) << "another stat moved";
            least = std::min(least, change);
            most = std::max(most, change);
        }
        // Equality at both ends shows that the range is reached in full and not exceeded.
        EXPECT_EQ(least, c.least);
        EXPECT_EQ(most, c.most);
        ++item;
    }
}

} // namespace
