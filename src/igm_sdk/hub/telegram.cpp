// The telegraph of the realm's hub: the target is resolved among the callers of
// every module of the series, and the lines travel through the node's queue like
// any other action, shown there by that node's own processing.
#include "igm_sdk/hub/telegram.h"

#include <strings.h>

#include "door/od.h"
#include "igm_sdk/arena/chat_entry.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/nodes/node_files.h"
#include "igm_sdk/nodes/targets.h"
#include "igm_sdk/screen/prompts.h"

namespace kelvora {

namespace {

constexpr int kAnswerLength = 21;

bool is_one_of(const char* answer, const char* short_form, const char* long_form) {
    return strcasecmp(answer, short_form) == 0 || strcasecmp(answer, long_form) == 0;
}

} // namespace

void SendTelegram() {
    bool listed = false;
    bool delivered = true;
    for (;;) {
        char answer[kAnswerLength + 1] = {};
        PromptString("`Dark Green`Send a Telegram to which node (`bright green`#`dark green`), "
                     "(`bright green`L`dark green`)ist or (`bright green`Q`dark green`)uit?",
                     answer, kAnswerLength, 32, 127, 1);
        if (is_one_of(answer, "L", "LIST")) {
            ListOnLine();
            listed = true;
            continue;
        }
        if (answer[0] == '\0' || is_one_of(answer, "Q", "QUIT")) {
            break;
        }
        if (CheckInput(answer, 0) != 0) {
            od_printf("\n\r");
            pause();
            od_printf("\n\r");
            continue;
        }
        const ChatLines lines = enter_lines_for_node("Telegram to Node %d. Blank line to quit.",
                                                     opponent_node, player.plain_name);
        delivered = IGMAction(lines.text[0], lines.text[1], lines.text[2], 0, 0, 0, 0, 0, 0, 0, 0,
                              0, 0, 0, 0, 0, opponent_node, 0, 0);
        break;
    }
    if (listed) {
        od_restore_screen(screen);
    }
    // The realm menu clears the screen next: the caller is given time to read it.
    if (!delivered) {
        report_not_delivered("telegram");
        pause();
    }
}

} // namespace kelvora
