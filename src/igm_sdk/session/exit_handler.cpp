// The end of every caller session, whatever ends it: the record and the host's
// node information are written back, the departure announced and the node's
// files removed.
#include "igm_sdk/session/exit_handler.h"

#include <cstring>

#include "door/od.h"
#include "igm_sdk/actions/dispatch.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/nodes/node_files.h"
#include "igm_sdk/session/node_info.h"
#include "igm_sdk/session/temp_files.h"
#include "igm_sdk/store/roster.h"
#include "igm_sdk/store/warrior.h"

namespace kelvora {

namespace {

// Temporary spell bonuses are never stored.
void take_spells_off() {
    player.defence = static_cast<int16_t>(player.defence - spell[kSpellDefence].amount);
    player.strength = static_cast<int16_t>(player.strength - spell[kSpellStrength].amount);
    player.hit_points = static_cast<int16_t>(player.hit_points - spell[kSpellHitPoints].amount);
    std::memset(spell, 0, sizeof spell);
}

} // namespace

void BeforeExitFunction() {
    take_spells_off();
    free_players_list();
    ChatAction(player.plain_name, "LOGOFFNOW!", kEveryNode, 0, 0);
    RemoveTempFiles();

    // A local session, or a remote caller who dropped, is off line; otherwise the
    // caller goes back to the host game, which keeps its own mark.
    const bool carrier = od_carrier();
    if (od_control.od_error == ERR_NOREMOTE || (!carrier && od_control.baud != 0)) {
        player.on_now = 0;
    }
    WritePlayerInfo(&player, lord.account, kSourceCallers);
    WriteLordInfo();
}

} // namespace kelvora
