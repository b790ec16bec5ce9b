// The Royal Couriers: Trevor carries gold between the caller's hand and the host's
// bank, keeping one per cent of it each way, and the information screen with the
// program's title.
#include "igm_sdk/hub/courier.h"
#include "igm_sdk/store/error_report.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/screen/art.h"
#include "igm_sdk/screen/prompts.h"
#include "igm_sdk/store/warrior.h"

namespace kelvora {

namespace {

constexpr int kAmountDigits = 9;

// The host keeps its amounts in 32 bits; a sum that would leave that range stops
// at its edge rather than wrapping into a negative balance.
int32_t clamp_to_int32(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

int32_t add_amounts(int32_t balance, int32_t amount) {
    return clamp_to_int32(static_cast<int64_t>(balance) + amount);
}

// Up to nine digits; an empty answer is 0.
int32_t read_amount() {
    char answer[kAmountDigits + 1] = {};
    od_input_str(answer, kAmountDigits, '0', '9');
    return static_cast<int32_t>(std::strtol(answer, nullptr, 10));
}

void show_courier() {
    g_clr_scr();
    g_send_file("ZUL_0005");
    if (od_control.user_ansi) {
        od_set_cursor(1, 1);
    }
    od_printf("`Dark green`After a few minutes of walking along the walls of the arena, you find "
              "a\n\r");
    od_printf("`Dark green`young dark haired man wearing the insignia of the royal bank.  He is "
              "very\n\r");
    od_printf("`Dark green`polite when he introduces himself as `dark cyan`Trevor`green` "
              "announcing: \n\r\n\r");
    od_printf("`dark cyan`\"As a member of the Royal Couriers, I am\n\r");
    od_printf("authorized to perform all transactions\n\r");
    od_printf("for a modest fee.  What service may I\n\rprovide for you?\"\n\r\n\r");
    od_printf("     `bright green`D`Dark green`)eposit gold in the LORD bank\n\r");
    od_printf("     `bright green`W`Dark green`)ithdraw gold from the LORD bank\n\r\n\r");
    od_printf("     `bright green`R`Dark green`)eturn\n\r\n\r");
}

// False when the caller cancelled with 0.
bool deposit() {
    od_printf("`Cyan`\"How much do you wish to deposit in your account?\"`dark green` asks "
              "Trevor.\n\r");
    od_printf("`dark green`Deposit how many of your `bright green`%ld`dark green` gold pieces "
              "(`bright green`0`green` Cancels, `bright green`1 `green`ALL)? : `bright green`",
              static_cast<long>(player.gold));
    const int32_t amount = read_amount();
    if (amount == 0) {
        return false;
    }
    if (amount == 1 || amount > player.gold) {
        player.bank = add_amounts(player.bank, courier_keep(player.gold));
        player.gold = 0;
    } else {
        player.gold -= amount;
        player.bank = add_amounts(player.bank, courier_keep(amount));
    }
    od_printf("\n\r`dark cyan`Trevor`green` takes your gold, fills out a certificate of deposit "
              "for the\n\r");
    od_printf("`dark green`amount of deposit (minus his fee) and hurries off on his steed to "
              "make\n\r");
    od_printf("`dark green`the deposit.\n\r");
    return true;
}

// False when the caller cancelled with 0.
bool withdraw() {
    od_printf("`Cyan`\"How much do you want to withdraw from your account?\"`dark green` asks "
              "Trevor.\n\r");
    od_printf("`dark green`Withdraw how many of your `bright green`%ld`dark green` gold pieces "
              "(`bright green`0`green` Cancels, `bright green`1`green` ALL)? : `bright green`",
              static_cast<long>(player.bank));
    const int32_t amount = read_amount();
    if (amount == 0) {
        return false;
    }
    // A bank that cannot cover the amount with its fee gives up everything it holds.
    if (amount == 1 || player.bank <= courier_cost(amount)) {
        player.gold = add_amounts(player.gold, courier_keep(player.bank));
        player.bank = 0;
    } else {
        player.bank -= courier_cost(amount);
        player.gold = add_amounts(player.gold, amount);
    }
    od_printf("\n\r`dark cyan`Trevor`green` gives you the advance, and you respond by signing the "
              "withdrawal\n\r");
    od_printf("`dark green`certificate for the amount of the advance and his fee.  He then "
              "mounts\n\r");
    od_printf("`dark green`his steed and heads for the bank.\n\r");
    return true;
}

} // namespace

// 99 per cent, truncated toward zero. The factor is a shade under 0.99, so a whole
// hundredth (an amount that is a multiple of 100) lands just below its integer.
int32_t courier_keep(int32_t amount) {
    const int64_t magnitude = amount < 0 ? -static_cast<int64_t>(amount) : amount;
    int64_t kept = magnitude * 99 / 100;
    if (magnitude != 0 && magnitude % 100 == 0) {
        kept -= 1;
    }
    return clamp_to_int32(amount < 0 ? -kept : kept);
}

// 101 per cent, truncated toward zero. The factor is a shade over 1.01, which never
// reaches the next integer for a 32-bit amount.
int32_t courier_cost(int32_t amount) {
    const int64_t magnitude = amount < 0 ? -static_cast<int64_t>(amount) : amount;
    const int64_t cost = magnitude * 101 / 100;
    return clamp_to_int32(amount < 0 ? -cost : cost);
}

// One visit of the courier; only Trevor (1) serves the realm. A transaction is
// stored before the pause, so a record that cannot be written is reported while
// the caller still reads the courier's screen, and the transaction undone.
void Courier(int /*courier*/) {
    show_courier();
    const unsigned char key = GetMenu();
    if (key != 'D' && key != 'W') {
        WritePlayerInfo(&player, player.account, kSourceCallers);
        return;
    }
    const int32_t gold = player.gold;
    const int32_t bank = player.bank;
    // A cancelled amount leaves without touching the record.
    if (!(key == 'D' ? deposit() : withdraw())) {
        return;
    }
    if (!WritePlayerInfo(&player, player.account, kSourceCallers)) {
        player.gold = gold;
        player.bank = bank;
        // Puts back a record the failed write may have changed in part.
        WritePlayerInfo(&player, player.account, kSourceCallers);
        report_error("\n\r`Bright red`Your record could not be written, so Trevor's transaction is "
                     "undone:\n\r`Bright red`your gold and your bank are as they were.\n\r");
    }
    pause();
}

// The title in a box for graphics terminals, or as plain lines.
void Information() {
    g_clr_scr();
    od_printf("`bright green`");
    if (od_control.user_ansi || od_control.user_avatar || od_control.user_rip) {
        od_draw_box(5, 1, 75, 13);
        od_set_cursor(2, 7);
        od_printf("`bright green`%s\n\r", od_control.program_name);
        od_set_cursor(12, 7);
        od_printf("`green`Thank you to all the beta testers, users and friends.\n\r");
        od_set_cursor(15, 1);
    } else {
        od_printf("`bright green`%s\n\r", od_control.program_name);
        od_printf("`green`Thank you to all the beta testers, users and friends.\n\r");
        od_printf("\n\r\n\r");
    }
}

} // namespace kelvora
