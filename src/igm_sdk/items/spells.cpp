// The spell screen over two tables: the sixteen reagents (letter, item number,
// name) and the twelve spells (recipe, least level, effect). Timed raises of
// defence and strength are recorded in the spell slots for the death check.
#include "igm_sdk/items/spells.h"

#include <strings.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/items/catalogue.h"
#include "igm_sdk/nodes/node_files.h"
#include "igm_sdk/npcs/death.h"
#include "igm_sdk/screen/art.h"
#include "igm_sdk/screen/dice.h"
#include "igm_sdk/screen/prompts.h"

namespace kelvora {

namespace {

struct Reagent {
    char letter;
    int16_t item;
    const char* name;
};

// -26 is no reagent, so J follows I with -27.
constexpr Reagent kReagents[] = {
    {'A', -17, "Belladona Sprig"}, {'B', -18, "Dragon Claw"},      {'C', -19, "Eye of Newt"},
    {'D', -20, "Fairy Wing"},      {'E', -21, "Bulb of Garlic"},   {'F', -22, "Incense Stick"},
    {'G', -23, "Night Mushroom"},  {'H', -24, "Quartz Dust"},      {'I', -25, "Wolfsbane Sprig"},
    {'J', -27, "Nightshade"},      {'K', -28, "Boktok Root"},      {'L', -29, "Spider Silk"},
    {'M', -30, "Toad Stools"},     {'N', -31, "Flower of Shryad"}, {'O', -32, "Krutak Tree Sap"},
    {'P', -13, "Snake Scales"},
};
constexpr int kReagentCount = sizeof kReagents / sizeof kReagents[0];

constexpr int kLongestRecipe = 10;

// The reagent a typed character names (either case), nullptr for any other.
const Reagent* reagent_of(char typed) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(typed)));
    for (const Reagent& reagent : kReagents) {
        if (reagent.letter == letter) {
            return &reagent;
        }
    }
    return nullptr;
}

// The count the caller carries: that of the first slot holding the reagent.
int carried(const Reagent& reagent) {
    const int slot = CheckInventoryItem(reagent.item);
    return slot >= 0 ? player.item_counts[slot] : 0;
}

// Healing of a share of the maximum; never past it, so it also takes back hit
// points an item had raised beyond it.
void heal(int share) {
    const int healed = player.hit_points + player.hit_max / share;
    player.hit_points = static_cast<int16_t>(healed < player.hit_max ? healed : player.hit_max);
}

// A blow to the opponent of a random part plus a fixed part of its hit points.
void strike(int random_share, int fixed_share) {
    const int16_t h = opponent.hit_points;
    const int damage = g_rand(static_cast<int16_t>(h / random_share)) + h / fixed_share;
    opponent.hit_points = static_cast<int16_t>(h - damage);
}

// Raises a stat by a share of itself and records a share of the raised value in
// its slot, to be taken off when the spell wears off. The record is of the raised
// value, so the stat ends a little below where it began.
void raise(int16_t& stat, SpellSlot& slot, int share) {
    stat = static_cast<int16_t>(stat + stat / share);
    slot.amount = static_cast<int16_t>(slot.amount + stat / share);
    slot.minutes = static_cast<int16_t>(od_control.user_timelimit);
}

void light_healing() {
    heal(4);
}
void fireball() {
    strike(4, 6);
}
void summon_wind() {
    strike(4, 5);
}
void burning_hands() {
    strike(3, 5);
}
void plane_shift() {
    raise(player.defence, spell[kSpellDefence], 4);
}
void invisibility() {
    raise(player.defence, spell[kSpellDefence], 3);
}
void increase_strength() {
    raise(player.strength, spell[kSpellStrength], 3);
}
void cure_serious_wounds() {
    heal(2);
}
void lightning_bolt() {
    strike(2, 4);
}
void fire_shield() {
    invisibility();
    increase_strength();
}
void touch_of_death() {
    strike(2, 2);
}
void confusion() {
    raise(player.defence, spell[kSpellDefence], 2);
}

struct Spell {
    const char* recipe;
    const char* name;
    int16_t least_level;
    void (*cast)();
};

// In the order a recipe is tried.
constexpr Spell kSpells[] = {
    {"ED", "Light Healing", 1, light_healing},
    {"CAH", "Fireball", 2, fireball},
    {"IIF", "Summon Wind", 3, summon_wind},
    {"BGG", "Burning Hands", 4, burning_hands},
    {"FGGI", "Plane Shift", 5, plane_shift},
    {"DDHJ", "Invisibility", 6, invisibility},
    {"ICBB", "Increase Strength", 7, increase_strength},
    {"DGEE", "Cure Serious Wounds", 8, cure_serious_wounds},
    {"KAADI", "Lightning Bolt", 9, lightning_bolt},
    {"BBPPL", "Fire Shield", 10, fire_shield},
    {"JIAAPD", "Touch of Death", 11, touch_of_death},
    {"NJO", "Confusion", 12, confusion},
};

void print_reagent(const Reagent& reagent, bool right) {
    od_printf(right ? "`bright white`%c `cyan`%-15.15s (%2d)\n\r"
                    : "`bright white`%c `cyan`%-15.15s (%2d)",
              reagent.letter, reagent.name, carried(reagent));
}

// Two columns, A C E ... O on the left and B D F ... P on the right; over the
// art for ANSI callers, beside each other otherwise.
void list_reagents() {
    for (int pair = 0; pair < kReagentCount / 2; ++pair) {
        const int row = 3 + 2 * pair;
        if (od_control.user_ansi) {
            od_set_cursor(row, 4);
        }
        print_reagent(kReagents[2 * pair], false);
        if (od_control.user_ansi) {
            od_set_cursor(row, 53);
        } else {
            od_printf("  ");
        }
        print_reagent(kReagents[2 * pair + 1], true);
    }
}

// The first spell of the table the caller may cast with recipe, nullptr if none.
const Spell* spell_for(const char* recipe) {
    for (const Spell& candidate : kSpells) {
        if (candidate.least_level <= player.level && strcasecmp(candidate.recipe, recipe) == 0) {
            return &candidate;
        }
    }
    return nullptr;
}

} // namespace

void CastSpell() {
    ProcessIGMAction(0);
    Alive();
    g_clr_scr();
    g_send_file("ZUL_0007");
    list_reagents();

    if (od_control.user_ansi) {
        od_set_cursor(20, 1);
    } else {
        od_printf("\n\r\n\r");
    }
    od_printf("`cyan`To cast a spell, enter the letters of the reagents to be used\r\n");
    od_printf("`cyan`in the spell (`bright cyan`<Enter>`cyan` Cancels): `bright cyan`");
    char answer[kLongestRecipe + 1] = {};
    od_input_str(answer, kLongestRecipe, ' ', 127);
    if (answer[0] == '\0' || CheckReagents(answer) == 0) {
        return;
    }

    if (const Spell* cast = spell_for(answer); cast != nullptr) {
        cast->cast();
        char second_line[kComposedTextSize];
        std::snprintf(second_line, sizeof second_line, "the `bright cyan`%s`cyan` spell!",
                      cast->name);
        PromptBox("You mix the reagents together and succesfully cast", second_line, "ANY", 0);
        return;
    }
    // A wrong mixture or one beyond the caller's level blows up in the caller's face.
    player.hit_points = static_cast<int16_t>(player.hit_points -
                                             g_rand(static_cast<int16_t>(player.hit_points / 2)));
    PromptBox("The spell failed!  You may not have a high enough",
              "level, or the formula was bad.  See the enchantress.", "ANY", 0);
}

int CheckReagents(const char* recipe) {
    // Every slot is found before any is touched, so a refused recipe uses nothing;
    // a letter typed twice is taken twice from the slot found for it.
    std::vector<int> slots;
    for (const char* typed = recipe; *typed != '\0'; ++typed) {
        const Reagent* reagent = reagent_of(*typed);
        const int slot = reagent != nullptr ? CheckInventoryItem(reagent->item) : -1;
        if (slot < 0) {
            PromptBox("You do not have one of the needed reagents!", "Press a key to continue",
                      "ANY", 0);
            return 0;
        }
        slots.push_back(slot);
    }
    for (const int slot : slots) {
        player.item_counts[slot] = static_cast<int16_t>(player.item_counts[slot] - 1);
        if (player.item_counts[slot] <= 0) {
            player.items[slot] = 0;
        }
    }
    return 1;
}

} // namespace kelvora
