// The player list (its lines, its paging and a record it cannot read) and the
// warrior information screen (the whole screen once, then the fields that vary:
// sex, spouse by roster position, companions).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hub_realm.h"
#include "igm_sdk/hub/player_screens.h"
#include "igm_sdk/store/roster.h"

using namespace kelvora;
using hub_test::HubRealm;
using hub_test::make_warrior;
using hub_test::split;

namespace {

const std::string kListTitle = "Listing of all LORD Players.";
const std::string kListHead =
    "  Number   Player's Name          Class  Level  Experience  Status  On Now?";
// The text is 29 characters long, so 25 blanks centre it in the 79 columns of the rule.
const std::string kPauseLine = std::string(25, ' ') + "< Press any key to continue >";

// A plain caller, so the list arrives as bare text: a form feed per cleared
// screen and "\n\r" line ends.
class PlayersListTest : public HubRealm {
  protected:
    // The base sets up the realm first, so that switching colour off here is the last word on it.
    void SetUp() override {
        HubRealm::SetUp();
        od_control.user_ansi = false;
    }

    // The second argument of make_warrior is the account counted from 0, so Caller01 gets account
    // 0. The two-digit number keeps the names equally long.
    static PlayerRecord caller(int number) {
        char name[21];
        std::snprintf(name, sizeof name, "Caller%02d", number);
        PlayerRecord rec = make_warrior(name, static_cast<int16_t>(number - 1));
        rec.level = 3;
        rec.experience = 1500;
        return rec;
    }

    // The pages of the list's output, each split into lines.
    std::vector<std::vector<std::string>> pages() {
        std::vector<std::vector<std::string>> result;
        // A form feed at the very start leaves an empty piece before it, which is no page. Within
        // a page the final "\n\r" leaves an empty last line, and the line counts in the tests
        // include it.
        for (const std::string& page : split(memory_link_take_output(), "\f")) {
            if (!page.empty()) {
                result.push_back(split(page, "\n\r"));
            }
        }
        return result;
    }
};

TEST_F(PlayersListTest, PausesAfterEighteenLinesAndRepeatsTheHead) {
    std::vector<PlayerRecord> callers;
    for (int number = 1; number <= 17; ++number) {
        callers.push_back(caller(number));
    }
    // Caller02 differs from the others in each column after the name, which gives the Mage, 12,
    // 2000000, Dead and Yes of its line below.
    callers[1].skill_class = 2;
    callers[1].dead = 5;
    callers[1].on_now = 1;
    callers[1].level = 12;
    callers[1].experience = 2000000;
    // A deleted record before the last caller: the list numbers lines, not accounts.
    callers.insert(callers.begin() + 16, make_warrior("X", 16));
    // The file now holds 18 records for 17 listed callers: X sits at index 16 and Caller17 has
    // moved to index 17.
    write_records("PLAYER.DAT", callers);
    std::vector<PlayerRecord> kelvorans;
    for (int number = 1; number <= 5; ++number) {
        // These warriors have their own file and follow the callers in the list. Class 3 is the
        // one shown as Thief.
        PlayerRecord rec = make_warrior(("Kelvoran" + std::to_string(number)).c_str());
        std::snprintf(rec.real_name, sizeof rec.real_name, "NPC %d", number);
        rec.skill_class = 3;
        rec.level = 8;
        rec.experience = 123456;
        kelvorans.push_back(rec);
    }
    write_records("NPC.DAT", kelvorans);

    // The key has to wait in the input before the list runs, because the list stops for it. One
    // key is enough for the single pause between two pages.
    memory_link_type(" ");
    ShowPlayersList();

    const auto list = pages();
    ASSERT_EQ(list.size(), 2u);
    const std::vector<std::string> rule_and_head = {kListTitle, "", kListHead,
                                                    std::string(79, '-')};
    for (const auto& page : list) {
        ASSERT_GE(page.size(), 4u);
        EXPECT_EQ(std::vector<std::string>(page.begin(), page.begin() + 4), rule_and_head);
    }
    const auto& first = list[0];
    // Four lines of head, 18 entries, then the pause line and one more piece after it. The entries
    // are the 17 callers and the first Kelvoran.
    ASSERT_EQ(first.size(), 4u + 18u + 2u);
    EXPECT_EQ(first[4], "    1) -   Caller01               Knight    3         1500  Alive     No");
    EXPECT_EQ(first[5],
              "    2) -   Caller02               Mage     12      2000000  Dead      Yes");
    // Index 20 is the seventeenth entry after four lines of head. The deleted X has neither a line
    // nor a number, so Caller17 is 17 although its record is the eighteenth.
    EXPECT_EQ(first[20],
              "   17) -   Caller17               Knight    3         1500  Alive     No");
    // The eighteenth entry shows that the page count runs on from the callers into the Kelvorans,
    // who carry a word where callers have a number.
    EXPECT_EQ(first[21],
              "Kelvoran   Kelvoran1              Thief     8       123456  Alive     No");
    EXPECT_EQ(first[22], kPauseLine);
    const auto& second = list[1];
    // Four lines of head, the four Kelvorans left over and the empty piece after the last line
    // end; a last page has no pause line.
    ASSERT_EQ(second.size(), 4u + 4u + 1u);
    for (int i = 0; i < 4; ++i) {
        // Twenty characters reach just past the digit of the name. Kelvoran1 is on the first page,
        // so this one starts at 2.
        EXPECT_EQ(second[4 + i].substr(0, 20), "Kelvoran   Kelvoran" + std::to_string(i + 2));
    }
    EXPECT_EQ(second.back(), "");
}

// The roster reaches a record whose name bytes are there but whose record is not
// whole; the list says so in its place and goes on.
TEST_F(PlayersListTest, RecordThatCannotBeReadKeepsItsLine) {
    write_records("PLAYER.DAT", {caller(1), caller(2), caller(3)});
    const std::string whole = file_bytes("PLAYER.DAT");
    // Two whole records and 30 bytes of the third are left: enough for the roster to find the name
    // Caller03, too little to read the record.
    std::ofstream(path("PLAYER.DAT"), std::ios::binary | std::ios::trunc)
        << whole.substr(0, 2 * kHostRecordSize + 30);

    // No key is typed, since three callers do not fill a page and the list must not stop.
    ShowPlayersList();

    const auto list = pages();
    ASSERT_EQ(list.size(), 1u);
    const auto& page = list[0];
    // The head, three entries and one message line make eight, plus the empty piece at the end.
    ASSERT_EQ(page.size(), 4u + 4u + 1u);
    EXPECT_EQ(page[5].substr(0, 20), "    2) -   Caller02 ");
    // The message counts accounts from 0 and the list counts lines from 1, so the same record is 2
    // here and 3 on the next line.
    EXPECT_EQ(page[6], "2 is an Invalid Account Number! List players for account numbers.");
    EXPECT_EQ(page[7], "    3) -   Caller03               record unreadable");
}

// The caller, account 4 of a host file whose record 1 is named X, so roster
// positions and account numbers part after the first entry.
class PlayersInfoTest : public HubRealm {
  protected:
    void SetUp() override {
        HubRealm::SetUp();
        write_records("PLAYER.DAT",
                      {make_warrior("Alpha", 0), make_warrior("X", 1), make_warrior("Bravo", 2),
                       make_warrior("Charlie", 3), make_warrior("Tester", 4)});
        // The caller in memory matches record 4 of the file. The roster leaves out X, so Tester is
        // at position 3, behind Alpha, Bravo and Charlie at 0 to 2.
        player = make_warrior("Tester", 4);
    }
};

TEST_F(PlayersInfoTest, WholeScreen) {
    player.sex = 5;
    player.gems = 3;
    player.hit_points = 15;
    player.hit_max = 20;
    player.gold = 1234;
    player.bank = 56789;
    player.forest_fights = 10;
    player.player_fights = 3;
    // The name is 19 characters long and its column 17 wide, so the screen shows "Sword of a
    // Thousa".
    std::snprintf(player.weapon, sizeof player.weapon, "Sword of a Thousand");
    std::snprintf(player.armour, sizeof player.armour, "Leather Vest");
    player.strength = 31;
    player.defence = 22;
    player.lays = 4;
    player.charm = 12;
    player.experience = 98765;
    player.level = 6;
    player.player_kills = 2;
    player.wins = 1;
    // This is a roster position, not an account: position 2 is Charlie, while account 2 would be
    // Bravo.
    player.married = 2;
    player.kids = 2;
    // A zero is printed as None. The zeros here and in mystical_uses put it once in the left
    // column and once in the right, next to figures that are not zero.
    player.death_knight = 0;
    player.death_knight_uses = 3;
    player.mystical = 4;
    player.mystical_uses = 0;
    player.thieving = 2;
    player.thieving_uses = 1;
    player.skill_class = 2;
    player.horse = 1;
    lord.fairy = 1;
    GetPlayersList(1);

    // The screen ends in a pause, so its key is typed ahead.
    memory_link_type(" ");
    PlayersInfo(player);

    // The comparison takes in the whole screen, so blank lines and column widths count as well.
    // The rule is drawn with the line character 0xC4, since this caller has ANSI.
    EXPECT_EQ(od_screen_model().text(),
              "Tester's (Female) Information\n" + std::string(79, '\xC4') +
                  "\n"
                  "  Gems on Hand  : 3                  Hit Points           : 15 of 20\n"
                  "  Gold on hand  : 1234               Gold in bank         : 56789\n"
                  "  Forest Fights : 10                 Player Fights Left   : 3\n"
                  "\n"
                  "  Weapon        : Sword of a Thousa  Attack Strength      : 31\n"
                  "  Armour        : Leather Vest       Defensive Strength   : 22\n"
                  "  Total Lays    : 4                  Charm                : 12\n"
                  "  Experience    : 98765              Current Player Level : 6\n"
                  "  Player Kills  : 2                  Total Game Wins      : 1\n"
                  "  Married to    : Charlie            Number of Your Kids  : 2\n"
                  "\n"
                  "                             Player Skills\n"
                  "  Death Knight   : None               Use Points           : 3\n"
                  "  Mystical      : 4                  Use Points         : None\n"
                  "  Thieving      : 2                  Use Points           : 1\n"
                  "\n"
                  "  You are currently interested in Mystical Skills.\n"
                  "  You are travelling with a Horse.\n"
                  "  You currently have a Fairy.\n"
                  "\n" +
                  kPauseLine);
    // The rule in dark green, the values in bright green.
    EXPECT_EQ(od_screen_model().cell(2, 1).attribute, 0x02);
    EXPECT_EQ(od_screen_model().cell(3, 20).attribute, 0x0A);
}

// One screen to check: sex, married and roster_built are set up before the call, title and spouse
// are what rows 1 and 12 must show.
struct InfoCase {
    const char* what;
    uint8_t sex;
    int16_t married;
    // False leaves the list empty, so PlayersInfo has to build it before it can find the spouse.
    bool roster_built;
    const char* title;
    const char* spouse;
};

TEST_F(PlayersInfoTest, SexAndSpouse) {
    // The positions try both ends of a roster of four: -1 is nobody, 3 is the last entry and 4 the
    // first one past it.
    const InfoCase cases[] = {
        {"male", 0, -1, true, "Tester's (Male) Information", "Not Married"},
        {"any non-zero sex is female", 1, -1, true, "Tester's (Female) Information", "Not Married"},
        {"third roster entry", 0, 2, true, "Tester's (Male) Information", "Charlie"},
        {"last roster entry", 0, 3, true, "Tester's (Male) Information", "Tester"},
        {"beyond the roster", 0, 4, true, "Tester's (Male) Information", "Unknown"},
        {"roster built when empty", 0, 1, false, "Tester's (Male) Information", "Bravo"},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The list of the case before would otherwise still be there when a case asks for an empty
        // one.
        free_players_list();
        if (c.roster_built) {
            GetPlayersList(1);
        }
        player.sex = c.sex;
        player.married = c.married;
        memory_link_type(" ");
        PlayersInfo(player);
        EXPECT_EQ(od_screen_model().row_text(1), c.title);
        // The label takes 18 characters and the name field 17, together 35. The expected name is
        // filled up with blanks and cut to that width, so leftovers after a short name would show.
        EXPECT_EQ(od_screen_model().row_text(12).substr(0, 35),
                  "  Married to    : " + (c.spouse + std::string(17, ' ')).substr(0, 17));
    }
}

TEST_F(PlayersInfoTest, NoCompanionsAndPlainRule) {
    od_control.user_ansi = false;
    player.horse = 0;
    player.skill_class = 3;
    lord.fairy = 0;
    memory_link_type(" ");
    PlayersInfo(player);
    const std::string text = od_screen_model().text();
    // A caller without ANSI gets hyphens where the whole screen above has the line character.
    EXPECT_EQ(od_screen_model().row_text(2), std::string(79, '-'));
    EXPECT_EQ(od_screen_model().row_text(19), "  You are currently interested in Thieving Skills.");
    EXPECT_EQ(text.find("Horse"), std::string::npos);
    EXPECT_EQ(text.find("Fairy"), std::string::npos);
    // With both companions the pause is on row 23. Their two lines are left out, not left blank,
    // so it moves up to row 21.
    EXPECT_EQ(od_screen_model().row_text(21), kPauseLine);
}

} // namespace
