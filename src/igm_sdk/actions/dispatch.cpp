// ChatAction and the system kinds: the fights (ATTACK, HEAL, WANTTOF), the
// whisper and the notices every node is told of. The frame composes the arena
// line and the private lines, then sends the private lines before the arena line.
#include "igm_sdk/actions/dispatch.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "door/od.h"
#include "igm_sdk/actions/action_frame.h"
#include "igm_sdk/actions/fitted_text.h"
#include "igm_sdk/actions/social.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/nodes/node_files.h"
#include "igm_sdk/screen/dice.h"

namespace kelvora {

namespace {

// What the first private line of a notice is formatted with.
enum class NoticeArgs { none, actor, actor_and_program };
enum class GoesTo { every_node, target_node };
enum class Reaches { all_modules, arena_only };

struct SystemKind {
    const char* keyword;
    void (*compose)(ActionFrame& frame); // computed kinds; nullptr for a notice
    const char* private1;
    NoticeArgs args;
    const char* private2;
    GoesTo goes_to;
    Reaches reaches;
};

void set_text(char* buffer, const char* text) {
    std::snprintf(buffer, kComposedTextSize, "%s", text);
}

// The local caller's last attacked or challenged warrior.
void remember_opponent(const char* name) {
    std::snprintf(opp_name, sizeof opp_name, "%s", name);
}

void compose_attack(ActionFrame& frame);
void compose_heal(ActionFrame& frame);
void compose_want_to_fight(ActionFrame& frame);
void compose_whisper(ActionFrame& frame);

constexpr SystemKind kSystemKinds[] = {
    {"ALLDEAD", nullptr, "`Dark Green`You have been killed in the IGM.  Therefore, you are\n\r",
     NoticeArgs::none, "`Dark Green`being returned to LORD.\n\r", GoesTo::every_node,
     Reaches::all_modules},
    {"ATTACK", compose_attack, nullptr, NoticeArgs::none, nullptr, GoesTo::target_node,
     Reaches::arena_only},
    {"DEAD!USER", nullptr, "`Bright Green`%s `Dark Green`has been `bright red`killed!!\n\r",
     NoticeArgs::actor, nullptr, GoesTo::every_node, Reaches::all_modules},
    {"ENTERCHAT!", nullptr, "`Bright Green`%s `Dark Green`has entered the Arena of Warriors!\n\r",
     NoticeArgs::actor, nullptr, GoesTo::every_node, Reaches::all_modules},
    {"EXITCHAT!", nullptr, "`Bright Green`%s `Dark Green`has left the Arena of Warriors!\n\r",
     NoticeArgs::actor, nullptr, GoesTo::every_node, Reaches::all_modules},
    {"FAIRYALIVE", nullptr,
     "`Bright Green`%s `Dark Green`has been saved by a `bright yellow`fairy`green`!\n\r",
     NoticeArgs::actor, nullptr, GoesTo::every_node, Reaches::all_modules},
    {"HEAL", compose_heal, nullptr, NoticeArgs::none, nullptr, GoesTo::target_node,
     Reaches::arena_only},
    {"LOGOFFNOW!", nullptr, "`Bright Green`%s `Dark Green`has departed `Bright green`%s!\n\r",
     NoticeArgs::actor_and_program, nullptr, GoesTo::every_node, Reaches::all_modules},
    {"LOGONNOW!", nullptr, "`Bright Green`%s `Dark Green`has arrived at `Bright green`%s!\n\r",
     NoticeArgs::actor_and_program, nullptr, GoesTo::every_node, Reaches::all_modules},
    {"NEEDHEALTH", nullptr, "`green`The old Gypsy woman approaches you quickly.\n\r",
     NoticeArgs::none,
     "`bright blue`\"I just wanted to warn you about your poor health.\"`green` - `bright "
     "blue`Minerva\n\r",
     GoesTo::target_node, Reaches::all_modules},
    {"NEW!NPC!", nullptr,
     "`Bright Green`%s `Dark Green`has entered `magenta`Kelvora`dark green`!\n\r",
     NoticeArgs::actor,
     "`Bright Green`You might want to find your way to the `bright green`Arena of Warriors!\n\r",
     GoesTo::every_node, Reaches::all_modules},
    {"PAGEUSER", nullptr,
     "`Bright Green`%s `Dark Green`is paging you from the Arena of Warriors! \n\r",
     NoticeArgs::actor, "`Dark Green`Enter the arena to chat or battle with others on-line! \n\r",
     GoesTo::target_node, Reaches::all_modules},
    {"REVIVEUSER", nullptr, "`Bright green`%s `Dark Green`has been resurrected by Minerva!\n\r",
     NoticeArgs::actor, nullptr, GoesTo::every_node, Reaches::all_modules},
    {"WANTTOF", compose_want_to_fight, nullptr, NoticeArgs::none, nullptr, GoesTo::target_node,
     Reaches::arena_only},
    {"WHISPER", compose_whisper, nullptr, NoticeArgs::none, nullptr, GoesTo::every_node,
     Reaches::arena_only},
};

// What the local caller is told could not be delivered; a notice for the rest of
// the system kinds, an action for the social kinds.
struct DeliveryNoun {
    const char* keyword;
    const char* noun;
};
constexpr DeliveryNoun kDeliveryNouns[] = {
    {"ATTACK", "attack"},   {"HEAL", "heal"},     {"WANTTOF", "challenge"},
    {"WHISPER", "whisper"}, {"PAGEUSER", "page"},
};

const char* delivery_noun(const char* action, bool system_kind) {
    for (const DeliveryNoun& entry : kDeliveryNouns) {
        if (strcasecmp(action, entry.keyword) == 0) {
            return entry.noun;
        }
    }
    return system_kind ? "notice" : "action";
}

const SystemKind* find_system_kind(const char* action) {
    for (const SystemKind& kind : kSystemKinds) {
        if (strcasecmp(action, kind.keyword) == 0) {
            return &kind;
        }
    }
    return nullptr;
}

// The system kinds a caller may type in the arena: deeds of the caller's own,
// worked out from the caller's figures. Every other one is a notice or a message
// that only the program itself sends.
constexpr const char* kTypedSystemKinds[] = {"ATTACK", "HEAL", "WANTTOF"};

bool may_be_typed(const char* command) {
    if (find_system_kind(command) == nullptr) {
        return true;
    }
    return std::any_of(
        std::begin(kTypedSystemKinds), std::end(kTypedSystemKinds),
        [command](const char* keyword) { return strcasecmp(command, keyword) == 0; });
}

void compose_notice(const SystemKind& kind, ActionFrame& frame) {
    switch (kind.args) {
    case NoticeArgs::none:
        set_text(act1, kind.private1);
        break;
    case NoticeArgs::actor:
        compose_text(act1, kind.private1, Name{frame.actor_name});
        break;
    case NoticeArgs::actor_and_program:
        compose_text(act1, kind.private1, Name{frame.actor_name}, od_control.program_name);
        break;
    }
    if (kind.private2 != nullptr) {
        set_text(act2, kind.private2);
    }
}

// The most damage one blow deals: the change of hit points is 16 bits wide.
constexpr int32_t kMostDamage = -int32_t{INT16_MIN};

// The blow lies between 0.8 S - D and 1.2 S - D; the products are real numbers
// cut towards zero.
int32_t draw_blow(int16_t strength, int16_t defence) {
    const auto spread = static_cast<int16_t>(strength * 0.4);
    const auto base = static_cast<int32_t>(strength * 0.8);
    return g_rand(spread) + base - defence;
}

void compose_attack(ActionFrame& frame) {
    const char* target_name = frame.target.plain_name;
    int16_t strength = player.strength;
    int16_t defence = frame.target.defence;
    const char* victim = target_name;
    if (!frame.local()) {
        strength = frame.npc_turn == 1 ? npc.strength : frame.target.strength;
        defence = player.defence;
        victim = player.plain_name;
    } else {
        remember_opponent(target_name);
    }

    const int32_t blow = draw_blow(strength, defence);
    if (blow <= 0) {
        if (frame.local()) {
            od_printf("`Dark Green`You missed `Bright green`%s!\n\r", target_name);
        }
    } else {
        const bool power_move = g_rand(8) == 1;
        // A great strength deals at most what the record's change can carry; more
        // would wrap round and heal the target. The texts say what was dealt.
        const int32_t damage = std::min(power_move ? blow * 2 : blow, kMostDamage);
        frame.changes.hit_points = static_cast<int16_t>(-damage);
        if (power_move) {
            if (frame.local()) {
                od_printf("`Bright White`POWER MOVE ***`dark green`\n\r");
            }
            compose_text(act1, "`Bright red`%s `red`did a `bright white`Power Move",
                         Name{frame.actor_name});
            std::snprintf(act2, sizeof act2, "`red` on you for `Bright green`%d `red`damage! \n\r",
                          static_cast<int>(damage));
        } else {
            compose_text(act1,
                         "`Bright red`%s `red`has attacked you for `Bright green`%d `red`damage! "
                         "\n\r",
                         Name{frame.actor_name}, damage);
        }
        if (frame.local()) {
            od_printf("`Dark Green`You hit `Bright green`%s`dark green` for `bright "
                      "green`%d`dark green` damage!\n\r",
                      target_name, static_cast<int>(damage));
        }
    }
    compose_text(line1, "`Bright Green`%s `Dark Green`attacked `bright green`%s`dark green`.\n\r",
                 Name{frame.actor_name}, Name{victim});
}

// Pays for a heal of missing points at level out of gold, then bank; returns the
// points paid for (all of them, or what the whole purse buys). A heal never pays
// the healer and never takes hit points: nothing missing (a target at or above
// its maximum), a level below 1 (no price to divide by) and money owed buy
// nothing; at most what the record's change carries is healed and paid for.
int16_t pay_for_heal(int32_t missing, int16_t level, int32_t& gold, int32_t& bank) {
    if (missing <= 0 || level < 1) {
        return 0;
    }
    missing = std::min<int32_t>(missing, INT16_MAX);
    const int64_t per_point = int64_t{level} * 10;
    const int64_t cost = missing * per_point;
    const int64_t purse = std::max<int64_t>(gold, 0);
    const int64_t account = std::max<int64_t>(bank, 0);
    if (purse >= cost) {
        gold = static_cast<int32_t>(gold - cost);
        return static_cast<int16_t>(missing);
    }
    if (purse + account >= cost) {
        gold = static_cast<int32_t>(gold - purse);
        bank = static_cast<int32_t>(bank - (cost - purse));
        return static_cast<int16_t>(missing);
    }
    gold = static_cast<int32_t>(gold - purse);
    bank = static_cast<int32_t>(bank - account);
    return static_cast<int16_t>((purse + account) / per_point);
}

void compose_heal(ActionFrame& frame) {
    if (frame.local()) {
        const PlayerRecord& target = frame.target;
        const int32_t missing = int32_t{target.hit_max} - target.hit_points;
        // Worked out on a copy of the purse: paid only once the heal is delivered.
        int32_t gold = player.gold;
        int32_t bank = player.bank;
        const int16_t amount = pay_for_heal(missing, target.level, gold, bank);
        frame.gold_due = player.gold - gold;
        frame.bank_due = player.bank - bank;
        frame.changes.hit_points = amount;
        compose_text(
            line1,
            "`Bright white`%s `cyan`healed `bright white`%s`cyan` of `bright cyan`%d`cyan` "
            "points of damage! \n\r",
            Name{frame.actor_name}, Name{target.plain_name}, amount);
        compose_text(act1,
                     "`Bright white`%s `cyan`healed you of `bright cyan`%d`cyan` points of "
                     "damage! \n\r",
                     Name{frame.actor_name}, amount);
        return;
    }
    // Anyone else heals itself out of its own purse.
    const int32_t missing = int32_t{npc.hit_max} - npc.hit_points;
    const int16_t amount = pay_for_heal(missing, npc.level, npc.gold, npc.bank);
    npc.hit_points = static_cast<int16_t>(npc.hit_points + amount);
    compose_text(line1,
                 "`Bright white`%s `cyan`healed %sself of `bright cyan`%d`cyan` points of "
                 "damage! \n\r",
                 Name{npc.plain_name}, npc.sex == 0 ? "him" : "her", amount);
}

void compose_want_to_fight(ActionFrame& frame) {
    const char* weapon = opponent.weapon;
    if (frame.local()) {
        remember_opponent(frame.target.plain_name);
        weapon = player.weapon;
    } else if (frame.npc_turn == 1) {
        weapon = npc.weapon;
    }
    compose_text(act1, "`Bright red`Want to test your luck against my `red`%s`bright red`?\n\r",
                 weapon);
}

void compose_whisper(ActionFrame& frame) {
    compose_text(line1,
                 "`dark green`...Shhhh...`Bright Green`%s `Dark Green`whispered the following to "
                 "you from node `bright green`%s.\n\r",
                 Name{frame.actor_name}, node);
    frame.announce_node = frame.target_node;
}

void compose_system_kind(const SystemKind& kind, ActionFrame& frame) {
    if (kind.goes_to == GoesTo::target_node) {
        frame.action_node = frame.target_node;
    }
    if (kind.reaches == Reaches::all_modules) {
        frame.arena_only = 0;
    }
    if (kind.compose != nullptr) {
        kind.compose(frame);
    } else {
        compose_notice(kind, frame);
    }
}

} // namespace

bool typed_chat_action(const char* actor_name, const char* command, int16_t target_node) {
    // Refused as a word that names nothing: the caller reads "What?!?!".
    return ChatAction(actor_name, may_be_typed(command) ? command : "", target_node, 0, 0);
}

bool ChatAction(const char* actor_name, const char* action, int16_t target_node,
                int16_t actor_remote, int16_t npc_turn) {
    ActionFrame frame;
    frame.actor_name = actor_name;
    frame.target_node = target_node;
    frame.actor_remote = actor_remote;
    frame.npc_turn = npc_turn;
    frame.target = npc_turn == 1 ? player : opponent;
    frame.announce_node = kEveryNode;
    frame.action_node = kEveryNode;
    frame.arena_only = 1;
    line1[0] = line2[0] = line3[0] = '\0';
    act1[0] = act2[0] = act3[0] = '\0';

    const SystemKind* kind = find_system_kind(action);
    if (kind != nullptr) {
        compose_system_kind(*kind, frame);
    } else {
        compose_social_kind(action, frame);
    }
    if (frame.ended) {
        return true;
    }

    if (line1[0] == '\0' && act1[0] == '\0' && actor_remote == 0) {
        od_printf("`Bright red`What?!?!\n\r");
    }
    // Every name a kind may have put in its texts stays whole in its slot.
    const NameList names = {frame.actor_name, frame.target.plain_name, player.plain_name,
                            npc.plain_name};
    fit_texts(act1, act2, act3, names);
    fit_texts(line1, line2, line3, names);
    bool private_delivered = true;
    if (act1[0] != '\0') {
        const StatChanges& c = frame.changes;
        private_delivered =
            IGMAction(act1, act2, act3, c.hit_points, c.hit_max, c.charm, c.experience, c.gold,
                      c.bank, c.lays, c.kids, c.strength, c.defence, c.forest_fights,
                      c.player_fights, c.gems, frame.action_node, frame.arena_only, actor_remote);
    }
    if (private_delivered) {
        player.gold -= frame.gold_due;
        player.bank -= frame.bank_due;
    }
    bool arena_delivered = true;
    if (line1[0] != '\0') {
        arena_delivered = Announce(line1, line2, line3, frame.announce_node, actor_remote);
    }
    const bool delivered = private_delivered && arena_delivered;
    if (!delivered && frame.local()) {
        report_not_delivered(delivery_noun(action, kind != nullptr));
    }
    return delivered;
}

} // namespace kelvora
