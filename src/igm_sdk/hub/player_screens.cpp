// The two read-only warrior screens: the paged list of every LORD player and
// Kelvoran from a freshly built roster, and the caller's own statistics, skills
// and companions.
#include "igm_sdk/hub/player_screens.h"

#include <cstring>

#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/screen/art.h"
#include "igm_sdk/screen/prompts.h"
#include "igm_sdk/store/roster.h"
#include "igm_sdk/store/warrior.h"

namespace kelvora {

namespace {

// Counts roster lines only. The head above them takes four more rows (title, blank, column names,
// rule), so a full page is 18 + 4 = 22 rows, with the pause prompt below it.
constexpr int kLinesPerPage = 18;
// One short of 80 columns, so an 80-column terminal does not wrap before the line end and leave a
// blank row.
constexpr int kRuleLength = 79;
constexpr int kLineDrawingHorizontal = 196;

// A text chosen by a small code of the record; the last entry is the default.
struct CodeText {
    int code;
    const char* text;
};

// The loop stops one entry short, so the last code is never compared: in kClassTexts 1 and 2 are
// looked up, and 0, 7 or a damaged value all give the Thief text. The table must hold at least one
// entry, as count - 1 would wrap for 0.
const char* text_for(const CodeText* table, size_t count, int code) {
    for (size_t i = 0; i + 1 < count; ++i) {
        if (table[i].code == code) {
            return table[i].text;
        }
    }
    return table[count - 1].text;
}

// Takes N from the array itself, so a table can gain an entry without a count to keep in step.
template <size_t N>
const char* text_for(const CodeText (&table)[N], int code) {
    return text_for(table, N, code);
}

// The trailing blanks bring each name to six columns. A width in the format could not do this,
// since it would count the characters of the colour code as well.
constexpr CodeText kClassTexts[] = {
    {1, "`bright blue`Knight"},
    {2, "`magenta`Mage  "},
    {0, "`cyan`Thief "},
};
// Only 5 shows as dead; any other value falls through to Alive. Both texts fill six columns.
constexpr CodeText kStatusTexts[] = {
    {5, "`red` Dead "},
    {0, "`bright white` Alive"},
};
constexpr CodeText kOnNowTexts[] = {
    {1, "`bright flashing red`   Yes"},
    {0, "`bright black`   No"},
};
constexpr CodeText kInterestTexts[] = {
    {1, "Warrior"},
    {2, "Mystical"},
    {0, "Thieving"},
};

// The spouse line when married points past the roster (or there is none).
constexpr const char* kSpouseUnknown = "Unknown";

// IBM line drawing for ANSI and AVATAR callers, dashes for the rest.
void print_rule() {
    od_printf("`dark green`");
    const bool line_drawing = od_control.user_ansi || od_control.user_avatar;
    od_repeat(line_drawing ? kLineDrawingHorizontal : '-', kRuleLength);
    od_printf("\n\r");
}

void print_list_head() {
    g_clr_scr();
    od_printf("`bright white`Listing of all LORD Players.\n\r\n\r");
    // The name column is 20 wide here and in print_list_line; the widths have to change together.
    od_printf("  `bright green`%s   %-20s   %s  %s  %s  %s  %s\n\r", "Number", "Player's Name",
              "Class", "Level", "Experience", "Status", "On Now?");
    print_rule();
}

// True when GetPlayerInfo filled the record: a filled name is always terminated,
// and the record starts out with none.
bool record_was_read(const PlayerRecord& record) {
    // Bounded by the field's size, because a record that was not filled has no NUL for strlen to
    // stop at.
    return std::memchr(record.name, '\0', sizeof record.name) != nullptr;
}

void print_list_line(const RosterEntry& entry, int line_number) {
    PlayerRecord record;
    // Leaves no zero byte in the name, which is what record_was_read relies on. With a zeroed
    // record a failed read would pass for a warrior with an empty name.
    std::memset(&record, 0xFF, sizeof record);
    GetPlayerInfo(&record, entry.account, entry.is_npc);
    // Has to come before any field is used: after a failed read they may still hold the 0xFF
    // filling. The name is therefore taken from the roster entry.
    if (!record_was_read(record)) {
        // The store has already said why; keep the warrior's place in the list.
        if (entry.is_npc) {
            od_printf("`bright green`Kelvoran`dark green`   `bright white`%-20s   `bright "
                      "red`record unreadable\n\r",
                      entry.name);
        } else {
            od_printf(" `bright green`%4d`dark green`) -   `bright white`%-20s   `bright "
                      "red`record unreadable\n\r",
                      line_number, entry.name);
        }
        return;
    }
    const char* class_text = text_for(kClassTexts, record.skill_class);
    const char* status_text = text_for(kStatusTexts, record.dead);
    const char* on_now_text = text_for(kOnNowTexts, record.on_now);
    // Both forms put 11 columns before the name: "Kelvoran" and three blanks, or a blank, four
    // digits and ") -   ". A Kelvoran shows no number but still uses one up, so the next player's
    // number skips it.
    if (entry.is_npc) {
        od_printf("`bright green`Kelvoran`dark green`   `bright white`%-20s   %s  %3d %12ld %s  "
                  "%s\n\r",
                  record.plain_name, class_text, record.level, static_cast<long>(record.experience),
                  status_text, on_now_text);
    } else {
        od_printf(" `bright green`%4d`dark green`) -   `bright white`%-20s   %s  %3d %12ld %s  "
                  "%s\n\r",
                  line_number, record.plain_name, class_text, record.level,
                  static_cast<long>(record.experience), status_text, on_now_text);
    }
}

// The roster entry at position married counting from 0; the roster is built first
// when no feature has built it yet this session.
const char* spouse_name(int married) {
    // -1 is the one value that means unmarried; other negatives are no position and give Unknown.
    if (married == -1) {
        return "Not Married";
    }
    if (married < 0) {
        return kSpouseUnknown;
    }
    // An existing list is used as it stands, so the position is counted in whatever roster was
    // built last.
    if (list == nullptr) {
        GetPlayersList(1);
    }
    const RosterEntry* entry = list;
    // 0 stays on the head and 2 takes two steps, Kelvorans counted too. Running off the end leaves
    // entry null.
    for (int i = 0; entry != nullptr && i < married; ++i) {
        entry = entry->next;
    }
    return entry != nullptr ? entry->name : kSpouseUnknown;
}

// One skill: its level and use points, each "None" when 0.
struct SkillRow {
    // The first format takes a string and the second an int, so print_skills must pick the one
    // that matches its argument.
    const char* none_format;
    const char* level_format;
    // Members rather than values, so one constant table serves whichever record is printed.
    uint8_t PlayerRecord::*level;
    uint8_t PlayerRecord::*uses;
};

constexpr SkillRow kSkillRows[] = {
    {"`DARK GREEN`  Death Knight   : `BRIGHT GREEN`%-17.17s  ",
     "`DARK GREEN`  Death Knight  : `BRIGHT GREEN`%-17d  ", &PlayerRecord::death_knight,
     &PlayerRecord::death_knight_uses},
    {"`DARK GREEN`  Mystical       : `BRIGHT GREEN`%-17.17s  ",
     "`DARK GREEN`  Mystical      : `BRIGHT GREEN`%-17d  ", &PlayerRecord::mystical,
     &PlayerRecord::mystical_uses},
    {"`DARK GREEN`  Thieving       : `BRIGHT GREEN`%-17.17s  ",
     "`DARK GREEN`  Thieving      : `BRIGHT GREEN`%-17d  ", &PlayerRecord::thieving,
     &PlayerRecord::thieving_uses},
};

void print_skills(const PlayerRecord& rec) {
    for (const SkillRow& row : kSkillRows) {
        const int level = rec.*row.level;
        const int uses = rec.*row.uses;
        if (level == 0) {
            od_printf(row.none_format, "None");
        } else {
            od_printf(row.level_format, level);
        }
        // Tested apart from the level: level 0 with 3 uses prints "None" and then 3. This half
        // also ends the line that the level half left open.
        if (uses == 0) {
            od_printf("`DARK GREEN`Use Points         : `BRIGHT GREEN`%-10s\n\r", "None");
        } else {
            od_printf("`DARK GREEN`Use Points           : `BRIGHT GREEN`%-10d\n\r", uses);
        }
    }
}

} // namespace

void ShowPlayersList() {
    // Built anew on each visit, unlike in spouse_name, which afterwards finds this list in place.
    GetPlayersList(1);
    print_list_head();
    int lines = 0;
    for (const RosterEntry* entry = list; entry != nullptr; entry = entry->next) {
        print_list_line(*entry, lines + 1);
        ++lines;
        // The count runs on across pages, so the 19th warrior heads the second page as number 19.
        if (lines % kLinesPerPage == 0) {
            pause();
            print_list_head();
        }
    }
}

void PlayersInfo(const PlayerRecord& rec) {
    g_clr_scr();
    od_printf("`bright green`%s's`green` `DARK GREEN`(`BRIGHT GREEN`%s`green`) Information\n\r",
              rec.plain_name, rec.sex == 0 ? "Male" : "Female");
    print_rule();

    // From here each row is printed in two halves: the left value is padded to 17 columns and has
    // no line end, the right one closes the row.
    od_printf("`DARK GREEN`  Gems on Hand  : `BRIGHT GREEN`%-17d  ", rec.gems);
    od_printf("`DARK GREEN`Hit Points           : `BRIGHT GREEN`%d`Dark Green` of `Bright "
              "Green`%d`dark green`\n\r",
              rec.hit_points, rec.hit_max);
    od_printf("`DARK GREEN`  Gold on hand  : `BRIGHT GREEN`%-17ld`green`  ",
              static_cast<long>(rec.gold));
    od_printf("`DARK GREEN`Gold in bank         : `BRIGHT GREEN`%-10ld`green`\n\r",
              static_cast<long>(rec.bank));
    od_printf("`DARK GREEN`  Forest Fights : `BRIGHT GREEN`%-17d`green`  ", rec.forest_fights);
    od_printf("`DARK GREEN`Player Fights Left   : `BRIGHT GREEN`%-10d`green`\n\r\n\r",
              rec.player_fights);
    // The precision cuts a long text at 17 characters, which keeps the right column in its place.
    od_printf("`DARK GREEN`  Weapon        : `BRIGHT GREEN`%-17.17s`green`  ", rec.weapon);
    od_printf("`DARK GREEN`Attack Strength      : `BRIGHT GREEN`%-10d\n\r", rec.strength);
    od_printf("`DARK GREEN`  Armour        : `BRIGHT GREEN`%-17.17s`green`  ", rec.armour);
    od_printf("`DARK GREEN`Defensive Strength   : `BRIGHT GREEN`%-10d\n\r", rec.defence);
    od_printf("`DARK GREEN`  Total Lays    : `BRIGHT GREEN`%-17d`green`  ", rec.lays);
    od_printf("`DARK GREEN`Charm                : `BRIGHT GREEN`%-10d\n\r", rec.charm);
    od_printf("`DARK GREEN`  Experience    : `BRIGHT GREEN`%-17ld  ",
              static_cast<long>(rec.experience));
    od_printf("`DARK GREEN`Current Player Level : `BRIGHT GREEN`%-10d`green`\n\r", rec.level);
    od_printf("`DARK GREEN`  Player Kills  : `BRIGHT GREEN`%-17d`green`  ", rec.player_kills);
    od_printf("`DARK GREEN`Total Game Wins      : `BRIGHT GREEN`%-10d\n\r", rec.wins);
    // May build the roster in the middle of drawing the screen, when no list exists yet.
    od_printf("`DARK GREEN`  Married to    : `BRIGHT GREEN`%-17.17s  ", spouse_name(rec.married));
    od_printf("`DARK GREEN`Number of Your Kids  : `BRIGHT GREEN`%-d\n\r", rec.kids);

    // Right-aligned in 42 columns: the 13 letters and blank of the heading follow 29 blanks, which
    // roughly centres it.
    od_printf("\n\r`bright green`%42s\n\r", "Player Skills");
    print_skills(rec);

    od_printf("\n\r`DARK GREEN`  You are currently interested in `bright green`%s`green` "
              "Skills.\n\r",
              text_for(kInterestTexts, rec.skill_class));
    if (rec.horse == 1) {
        od_printf("`DARK GREEN`  You are travelling with a `bright green`Horse`green`.\n\r");
    }
    // Read from the shared lord rather than from rec, so this line does not depend on the record
    // passed in.
    if (lord.fairy == 1) {
        od_printf("`DARK GREEN`  You currently have a `bright green`Fairy`green`.\n\r");
    }
    od_printf("\n\r");
    pause();
}

} // namespace kelvora
