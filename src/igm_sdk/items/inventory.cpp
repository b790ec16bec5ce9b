// The inventory menu over player's twenty slots: the listing, the object view
// (a window for graphics terminals, plain lines otherwise) and the use of an item,
// whose effects are dice counts of its catalogue record rolled into player.
#include "igm_sdk/items/inventory.h"

#include <cstdio>

#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/items/catalogue.h"
#include "igm_sdk/items/spells.h"
#include "igm_sdk/nodes/node_files.h"
#include "igm_sdk/npcs/death.h"
#include "igm_sdk/screen/art.h"
#include "igm_sdk/screen/dice.h"
#include "igm_sdk/screen/prompts.h"
#include "igm_sdk/screen/window_text.h"

namespace kelvora {

namespace {

constexpr const char* kSlotKeys = "ABCDEFGHIJKLMNOPQRST";
constexpr int16_t kHealingPotions[] = {-6, -7};

// The room for a description line in the object view's window.
constexpr int kViewTextWidth = 68;

// Text lines of a catalogue record beyond the description.
constexpr int kUsesLeftText = 6;
constexpr int kLastUseText = 7;

// One effect of using an item: its dice count, the die, and the stat it adds to
// (a 16-bit or a 32-bit field of the warrior).
struct Effect {
    int16_t TreasureRecord::*dice;
    int16_t sides;
    int16_t PlayerRecord::*stat16;
    int32_t PlayerRecord::*stat32;
};

// Rolled in this order, so a game replayed from one seed draws the same numbers.
constexpr Effect kEffects[] = {
    {&TreasureRecord::defence_dice, 50, &PlayerRecord::defence, nullptr},
    {&TreasureRecord::strength_dice, 50, &PlayerRecord::strength, nullptr},
    {&TreasureRecord::hit_points_dice, 50, &PlayerRecord::hit_points, nullptr},
    {&TreasureRecord::hit_max_dice, 50, &PlayerRecord::hit_max, nullptr},
    {&TreasureRecord::charm_dice, 8, &PlayerRecord::charm, nullptr},
    {&TreasureRecord::gold_dice, 8, nullptr, &PlayerRecord::gold},
    {&TreasureRecord::gems_dice, 8, &PlayerRecord::gems, nullptr},
    {&TreasureRecord::experience_dice, 8, nullptr, &PlayerRecord::experience},
};

bool graphics_terminal() {
    return od_control.user_ansi || od_control.user_rip;
}

void nothing_there() {
    PromptBox("`green`There is nothing in that position", "`green`Press any key to continue", "ANY",
              0);
}

void apply_effects(const TreasureRecord& item) {
    for (const Effect& effect : kEffects) {
        const int16_t roll = DieRoll(item.*effect.dice, effect.sides);
        if (effect.stat16 != nullptr) {
            player.*effect.stat16 = static_cast<int16_t>(player.*effect.stat16 + roll);
        } else {
            player.*effect.stat32 += roll;
        }
    }
}

void print_slot(int slot, bool ends_line) {
    const char letter = kSlotKeys[slot];
    if (player.items[slot] != 0) {
        GetTreasureData(player.items[slot]);
        od_printf(
            "  `bright green`%c`green`) `bright green`%-20.20s`green` (`bright green`%2.2d`green` "
            "Uses)",
            letter, current_treasure.name, player.item_counts[slot]);
    } else {
        od_printf("  `bright green`%c`green`) `bright black`%-30.30s", letter, "Empty");
    }
    if (ends_line) {
        od_printf("\n\r");
    }
}

void draw_menu() {
    g_clr_scr();
    g_send_file("Empty");
    if (od_control.user_ansi) {
        od_set_cursor(1, 1);
    }
    od_printf("`Dark green`You carefully open your pack to examine your belongings.\n\r");
    od_printf("`Dark green`The following items are found (to see a description, choose that "
              "letter):\n\r\n\r");
    DisplayInventory();
    od_printf("\n\r`bright green`1`Dark green`) Use an item\n\r");
    od_printf("`bright green`3`Dark green`) Cast a spell\n\r");
    od_printf("\n\rPress `bright green`<Enter>`Dark green` to Return\n\r");
    od_printf("\n\r");
}

// The slot named by an upper-case letter A to T, -1 for any other key.
int slot_of_key(unsigned char key) {
    return key >= 'A' && key < 'A' + kInventorySlots ? key - 'A' : -1;
}

void view_slot(int slot) {
    if (player.items[slot] != 0) {
        ViewObject(player.items[slot]);
    } else {
        nothing_there();
    }
}

void use_an_item() {
    const unsigned char key =
        PromptBox("`green`Use which item (`bright green`A`green` -`bright green` T`green`) ?", "",
                  kSlotKeys, 0);
    const int slot = slot_of_key(key);
    if (slot >= 0 && player.items[slot] != 0) {
        UseObject(slot);
    } else {
        nothing_there();
    }
}

void cast_a_spell() {
    CastSpell();
}

// The menu's keys besides the slot letters; Enter (CR or LF) has none and leaves.
struct MenuEntry {
    unsigned char key;
    void (*run)();
};
constexpr MenuEntry kMenu[] = {
    {'1', use_an_item},
    {'3', cast_a_spell},
};

} // namespace

void DropInventory() {
    for (;;) {
        ProcessIGMAction(0);
        Alive();
        draw_menu();
        const unsigned char key = GetMenu();
        if (key == '\r' || key == '\n') {
            return;
        }
        if (const int slot = slot_of_key(key); slot >= 0) {
            view_slot(slot);
            continue;
        }
        for (const MenuEntry& entry : kMenu) {
            if (entry.key == key) {
                entry.run();
            }
        }
    }
}

void DisplayInventory() {
    od_printf("  `green`You have `bright green`%ld`green` gold pieces and `bright green`%d`green` "
              "gems on hand.\n\r\n\r",
              static_cast<long>(player.gold), player.gems);
    for (int slot = 0; slot < kInventorySlots; slot += 2) {
        print_slot(slot, false);
        print_slot(slot + 1, true);
    }
}

void ViewObject(int16_t item) {
    GetTreasureData(item);
    g_clr_scr();
    char topic[16];
    std::snprintf(topic, sizeof topic, "OBJS%4.4d", current_treasure.picture);
    g_send_file(topic);
    if (od_control.user_ansi) {
        od_set_cursor(1, 1);
    }

    if (graphics_terminal()) {
        // Rows 2 to 7 for the six lines lie inside the border only when its
        // bottom edge is row 8; the picture begins below the prompt.
        OdWindow* window = od_window_create(5, 1, 75, 8, "You see before you...", 9, 11, 0, 0);
        for (int line = 0; line < kDescriptionLines; ++line) {
            od_set_attrib(3);
            od_set_cursor(2 + line, 7);
            // A catalogue from elsewhere may hold lines wider than the window.
            print_in_row(current_treasure.text[line], kViewTextWidth);
        }
        // Just below the window, so it stays on the picture once the window is gone.
        od_set_attrib(3);
        od_set_cursor(9, 25);
        od_printf("< Press any key to Continue >");
        od_get_key(true);
        od_window_remove(window);
        return;
    }
    od_printf("`green`You see before you.\n\r\n\r");
    for (int line = 0; line < kDescriptionLines; ++line) {
        od_set_attrib(3);
        od_printf("%s\n\r", current_treasure.text[line]);
    }
    od_set_attrib(3);
    pause();
}

void UseObject(int slot) {
    const int16_t item = player.items[slot];
    GetTreasureData(item);
    if (item < 0 && UseSpecialObject(item) == 1) {
        return;
    }
    if (player.item_counts[slot] <= 0) {
        char refusal[kComposedTextSize];
        std::snprintf(refusal, sizeof refusal,
                      "The `bright cyan`%s`cyan` may not be used this way.", current_treasure.name);
        PromptBox(refusal, "Press any key to continue", "ANY", 0);
        return;
    }
    if (current_treasure.hit_points_dice > 0 && player.hit_points >= player.hit_max) {
        PromptBox("You are in perfect health, so using that now would be a waste.",
                  "Save it for when you are hurt.  Press any key to continue", "ANY", 0);
        return;
    }

    // Hit points may go past the maximum: a strong potion is worth its price.
    apply_effects(current_treasure);

    player.item_counts[slot] = static_cast<int16_t>(player.item_counts[slot] - 1);
    if (player.item_counts[slot] == 0) {
        player.items[slot] = 0;
        PromptBox(current_treasure.text[kLastUseText], "Press any key to continue", "ANY", 0);
        return;
    }
    char uses_left[kComposedTextSize];
    std::snprintf(uses_left, sizeof uses_left,
                  "There are `bright cyan`%d`cyan` uses left.  Press any key to continue",
                  player.item_counts[slot]);
    PromptBox(current_treasure.text[kUsesLeftText], uses_left, "ANY", 0);
}

int UseSpecialObject(int16_t item) {
    for (const int16_t potion : kHealingPotions) {
        if (item == potion && player.hit_points >= player.hit_max) {
            PromptBox("You do not need to use a healing potion.", "Press any key to continue",
                      "ANY", 0);
            return 1;
        }
    }
    return 0;
}

} // namespace kelvora
