// The Kelvorans' turns: a fixed list of 85 equally likely draws, weighted towards
// challenges (or blows, once the caller has struck somebody) and heals, performed
// through the dispatcher with this node's caller as the target.
#include "igm_sdk/npcs/behaviour.h"

#include <cstdlib>
#include <iterator>

#include "igm_sdk/actions/dispatch.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/screen/dice.h"
#include "igm_sdk/store/warrior.h"

namespace kelvora {

namespace {

constexpr int kDeadMark = 5;
constexpr int16_t kLastDraw = 84;
// Stands in the table where the draw is a blow or a challenge.
constexpr const char* kFight = nullptr;

constexpr const char* kActions[] = {
    kFight,    kFight,     kFight,      "HEAL",      "GNOME",   "HOOK",     "KOOK",   "KORAN",
    "MUMBLE",  "ROBGYPSY", "SLEEP",     "TAG",       "TAGALL",  "ZONK",     "HEAL",   kFight,
    "ANGER",   "ANGRY",    "APPLAUD",   "ARMWRESTL", "BARK",    "BEAT-UP",  "BEAVIS", "BLUSH",
    "BOW",     "BELCH",    "BUTTHEAD",  "COMFORT",   "COUGH",   "CHEAT",    "CRY",    "DUEL",
    "EXAMINE", "FOOL",     "FORGIVE",   "GLARE",     "GOOSE",   "GREET",    "GRIN",   "GROAN",
    "GROWL",   "GRUMBLE",  "HANDSHAKE", "HAPPY",     "HATE",    "HELLO",    "HISS",   "HUH",
    "IGNORE",  "JAB",      "KICK",      "LAUGH",     "LAUGHAT", "LOOK",     "MOAN",   "MOON",
    "NOTICE",  "OUCH",     "PINCH",     "POINT",     "POUT",    "QUIET",    "SALUTE", "SCRATCH",
    "SCREAM",  "SHAKE",    "SLAM",      "SMACK",     "SNICKER", "ROBGYPSY", kFight,   "HOOK",
    "SPITON",  "STAB",     "STARE",     "STEAL",     "UPSET",   "WELCOME",  "YAWN",   "YELL",
    kFight,    "HEAL",     "ORVEK",     "HEAL",      "HEAL",
};
static_assert(std::size(kActions) == kLastDraw + 1, "one keyword for every draw");

// Loads warrior index of NPC.DAT into npc. False, with npc untouched, when the
// record could not be read (the file missing or held, or no such record).
bool load_warrior(int index) {
    PlayerRecord drawn = npc;
    if (read_warrior(&drawn, index, kSourceNpcs) != WarriorRead::read) {
        return false;
    }
    npc = drawn;
    return true;
}

} // namespace

const char* npc_action_keyword(int draw, bool has_attacked) {
    if (draw < 0 || draw > kLastDraw) {
        return nullptr;
    }
    const char* keyword = kActions[draw];
    if (keyword != kFight) {
        return keyword;
    }
    return has_attacked ? "ATTACK" : "WANTTOF";
}

void NPCAction() {
    if (total_npcs < 1) {
        return; // nobody to act
    }
    const int index = g_rand(static_cast<int16_t>(total_npcs - 1));
    if (!load_warrior(index)) {
        return; // no action this turn, and nothing written back
    }
    if (npc.dead == kDeadMark) {
        return;
    }
    const char* keyword = npc_action_keyword(g_rand(kLastDraw), attacked != 0);
    ChatAction(npc.plain_name, keyword, static_cast<int16_t>(std::atoi(node)), 1, 1);
    WritePlayerInfo(&npc, npc.account, kSourceNpcs);
}

} // namespace kelvora
