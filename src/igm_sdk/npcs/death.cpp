// The death check: a caller whose hit points have run out is saved by a carried
// fairy, bought back from death by Minerva for gold or gems a few times a day, or
// dies, paying the gypsy, and leaves for the host game. The living have their
// spells taken off once two minutes have passed since casting.
#include "igm_sdk/npcs/death.h"

#include "door/od.h"
#include "igm_sdk/actions/dispatch.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/nodes/node_files.h"
#include "igm_sdk/npcs/gypsy.h"
#include "igm_sdk/screen/art.h"
#include "igm_sdk/screen/dice.h"
#include "igm_sdk/screen/prompts.h"
#include "igm_sdk/screen/timing.h"
#include "igm_sdk/store/warrior.h"

namespace kelvora {

namespace {

// As the value of max_resurrections this lifts the daily limit altogether; lower values are
// compared with the count in player.resurrections.
constexpr uint8_t kUnlimitedResurrections = 255;
constexpr uint8_t kDead = 5;
constexpr int kSpellMinutes = 2;
constexpr int16_t kLeastGemsMinervaTakes = 3;

// With a maximum of 3, a caller who has used 2 still gets the offer and one who has used 3 does
// not. At 255 the count no longer matters.
bool resurrection_on_offer() {
    return player.resurrections < max_resurrections || max_resurrections == kUnlimitedResurrections;
}

// Tells every node about the event under the caller's plain name; keyword picks the message.
void notify(const char* keyword) {
    ChatAction(player.plain_name, keyword, kEveryNode, 0, 0);
}

void save_player() {
    WritePlayerInfo(&player, lord.account, kSourceCallers);
}

// The death picture, shown until a key is pressed.
void show_death_art() {
    mswait(500);
    g_clr_scr();
    g_send_file("ZUL_0006");
    od_get_key(true);
}

// What every death costs: the gold on hand goes to Minerva, a tenth of the
// experience is lost.
void take_death_losses() {
    // The deposit has to come before the gold is cleared, or Minerva would receive nothing.
    UpdateGypsy(player.gold, 0, 0, 0);
    player.gold = 0;
    // Integer division rounds the loss down: 95 experience loses 9 and leaves 86, and below 10
    // nothing is lost.
    player.experience -= player.experience / 10;
    player.dead = kDead;
}

// The losses are booked before the wait for a key, so a caller who drops the line at the prompt is
// already marked dead. Nothing is saved here because the exit handler stores the record.
[[noreturn]] void death_with_loss() {
    take_death_losses();
    od_printf("\n\r`Dark green`Press any key to enter the after life...\n\r");
    od_get_key(true);
    od_exit(0, false);
}

// Shared end of both paid rescues. The price must already be taken from player, since the record
// saved here is the one that holds the payment.
void revive() {
    player.hit_points = player.hit_max;
    player.dead = 0;
    notify("REVIVEUSER");
    od_printf("`Dark green`You awaken to the old woman chanting above your body.  As you notice "
              "her\n\r");
    od_printf("`Dark green`bulging pockets, you begin to realize that hiring protection may not "
              "be such a\n\r");
    od_printf("`Dark green`bad idea.\n\r\n\r");
    pause();
    save_player();
}

// The free way out: the pouch and bank stay as they are and player.resurrections is not raised.
// Clearing lord.fairy uses the fairy up, so the next death goes on to Minerva.
void fairy_rescue() {
    od_printf("`green`As your soul is departing your body, you hear a faint hum coming\n\r");
    od_printf("from your pocket.  The fairy is getting away!  As she lunges skyward\n\r");
    od_printf("you start to feel better.  You actually feel ALIVE again!  \n\r\n\rShe is truly a "
              "saint for showing you mercy.\n\r\n\r");
    player.hit_points = player.hit_max;
    player.dead = 0;
    notify("FAIRYALIVE");
    lord.fairy = 0;
    save_player();
    pause();
}

// Returns Y, N, G or a carriage return, which counts as yes. G offers gems instead of gold and is
// accepted although the prompt does not show it.
char ask_minerva() {
    od_printf("`Dark Green`As your soul is departing your body, a being seems to call to you.  "
              "Realizing \n\r");
    od_printf("`Dark Green`that it is the Gypsy woman Minerva who has healed you so many times "
              "\n\r");
    od_printf("`Dark green`before, you listen intently.\n\r\n\r");
    od_printf("`Bright Blue`\"Warrior, do you wish me to revive your body?  It will cost you "
              "dearly, but I\n\r");
    od_printf("`Bright blue`would like even more of your gold than what is in this pouch!\"\n\r");
    od_printf(" `Dark green` - Minerva\n\r\n\r");
    od_printf("`Dark Green`Do you will Minerva to resurrect you (`Bright green`Y`Dark "
              "green`/`Bright green`n`dark green`)? \n\r");
    return od_get_answer("YNG\r");
}

// Returns only when the caller is alive again; refusing or failing to pay ends in death_with_loss,
// which leaves the program. A refusal is settled before the attempt is counted.
void death_with_offer() {
    show_death_art();
    g_clr_scr();
    notify("DEAD!USER");
    od_printf("`Bright Red`You have been killed!!!\n\r\n\r");

    if (lord.fairy == 1) {
        fairy_rescue();
        return;
    }

    const char answer = ask_minerva();
    if (answer == 'N') {
        od_printf("`Bright Blue`Very well, I will just take what is in your pouch and let you "
                  "die!\" `dark green` - Minerva\n\r");
        death_with_loss();
    }

    // The attempt counts whether or not the caller can pay.
    ++player.resurrections;
    // For example, hit_max 50 at level 3 costs 50 * 2 * 3 * 10 = 3000 gold. Only the bank is
    // tested against this, because the gold on hand is taken as well.
    const int32_t price = static_cast<int32_t>(player.hit_max) * 2 * player.level * 10;
    if (answer != 'G' && price <= player.bank) {
        od_printf("`Bright Blue`\"It is a very good thing that you are a rich warrior or you "
                  "would be dead now.\n\r");
        od_printf("`Bright Blue`For my services, I have taken the gold from your pouch and more "
                  "out of\n\r");
        od_printf("`Bright Blue` your bank.  You should feel lucky to escape death so easily\" "
                  "`dark green` - Minerva\n\r\n\r");
        // With a price of 3000 and 200 on hand, the hoard gains 3200 while the bank loses 3000.
        UpdateGypsy(price + player.gold, 0, 0, 0);
        player.gold = 0;
        player.bank -= price;
        revive();
        return;
    }
    // The answer G never draws on the bank: with fewer than 3 gems the caller dies, whatever is
    // banked.
    if (answer == 'G' && player.gems >= kLeastGemsMinervaTakes) {
        od_printf("`Bright Blue`\"You are a brilliant warrior to know that I prefer gems over "
                  "gold.\n\r");
        od_printf("`Bright Blue`For my services, I have taken the gold from your pouch and some "
                  "of\n\r");
        od_printf("`Bright Blue`your gems.  You should feel lucky to escape death so cheaply\" "
                  "`dark green` - Minerva\n\r\n\r");
        // The draw runs from 0 to all the gems held, so 3 is what it takes to be accepted, not the
        // least that is paid.
        const int16_t taken = g_rand(player.gems);
        UpdateGypsy(player.gold, taken, 0, 0);
        player.gold = 0;
        player.gems = static_cast<int16_t>(player.gems - taken);
        revive();
        return;
    }
    od_printf("`Bright Blue`\"You do not have enough gold for me in your bank account!\n\r");
    od_printf("`Bright Blue`I will just take what is in your pouch and let you die!\" `dark "
              "green` - Minerva\n\r\n\r");
    death_with_loss();
}

// No one may save the caller any more; the exit handler stores the record.
[[noreturn]] void final_death() {
    // A carried fairy is not consulted on this path, since the resurrections are used up.
    show_death_art();
    notify("DEAD!USER");
    take_death_losses();
    // Placing the cursor and drawing a window need ANSI or RIP; other terminals get the same text
    // as plain output.
    if (od_control.user_ansi || od_control.user_rip) {
        OdWindow* window = od_window_create(5, 10, 75, 13, "You have been killed", 9, 11, 0, 0);
        od_set_cursor(11, 7);
        od_printf("`Bright red`There is no-one to save you this time.");
        od_set_cursor(12, 7);
        od_printf("`Dark green`Press any key to enter the afterlife...");
        od_get_key(true);
        od_window_remove(window);
    } else {
        od_printf("`Bright Red`You have been killed!!!");
        od_printf("There is no-one to save you this time.");
        od_printf("`Dark green`Press any key to enter the afterlife...");
        od_get_key(true);
    }
    od_exit(0, false);
}

// A spell lasts until two minutes of the visit have passed since it was cast.
void expire_spells() {
    // Indexed by spell slot, so the order must match the slot constants from kSpellDefence to
    // kSpellHitPoints.
    int16_t* const stats[] = {&player.defence, &player.strength, &player.hit_points};
    bool any_ran_out = false;
    for (int slot = kSpellDefence; slot <= kSpellHitPoints; ++slot) {
        SpellSlot& cast = spell[slot];
        if (cast.amount == 0 && cast.minutes == 0) {
            continue;
        }
        // The time limit counts down. A spell cast with 30 minutes left holds at 29 and ends at
        // 28.
        if (od_control.user_timelimit > cast.minutes - kSpellMinutes) {
            continue;
        }
        *stats[slot] = static_cast<int16_t>(*stats[slot] - cast.amount);
        // Emptying the slot keeps the next check from subtracting the same amount again.
        cast = SpellSlot{0, 0};
        any_ran_out = true;
    }
    // One message covers all the spells that ended in this pass.
    if (any_ran_out) {
        PromptBox("One or more of your spells wore off.", "Press a key to continue", "ANY", 0);
    }
}

} // namespace

// Hit points are tested before spells expire, so a caller brought to zero or below by a fading
// spell dies at the next call, not in this one.
void Alive() {
    if (player.hit_points > 0) {
        expire_spells();
        return;
    }
    if (resurrection_on_offer()) {
        death_with_offer();
    } else {
        final_death();
    }
}

} // namespace kelvora
