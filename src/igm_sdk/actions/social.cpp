// The table of social kinds and their composition: most kinds fill the arena line
// from one format; the special kinds (the gypsy's among them) compose scenes of
// their own.
#include "igm_sdk/actions/social.h"

#include <strings.h>

#include <cstdio>

#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/npcs/gypsy.h"
#include "igm_sdk/screen/dice.h"

namespace kelvora {

namespace {

enum class SocialForm {
    targeted,         // arena line [actor, target name] to every arena node
    plain,            // arena line [actor] to every arena node
    nameless,         // arena line without arguments to every arena node
    private_actor,    // arena line [actor] to the target's node only
    private_nameless, // arena line without arguments to the target's node only
    special,          // composed by its own function
};

struct SocialKind {
    const char* keyword;
    SocialForm form;
    const char* format;                  // the arena line, for every form but special
    void (*compose)(ActionFrame& frame); // special kinds only
};

// Anyone may rob Minerva; her chance is judged on the local caller's figures,
// whoever robs, and a caught robber takes her lightning bolt at once.
void rob_gypsy(ActionFrame& frame) {
    const int16_t a = g_rand(static_cast<int16_t>(player.level * player.level + player.hit_points));
    const int16_t b = g_rand(player.hit_points);
    if (a > b) {
        std::snprintf(line1, sizeof line1,
                      "`Bright Green`%s `Dark Green` successfully robbed the old gypsy.\n\r",
                      frame.actor_name);
        UpdateGypsy(0, 0, 1, frame.local() ? 0 : 1);
        return;
    }
    std::snprintf(line1, sizeof line1,
                  "`Bright Green`%s `Dark Green` was caught trying to rob Minerva!\n\r",
                  frame.actor_name);
    const int16_t damage = g_rand(player.hit_max);
    if (frame.local()) {
        od_printf("`bright blue`Minerva`dark green` caught you stealing from her, and cast a "
                  "lightning bolt for `bright green`%d`dark green` damage.\n\r",
                  damage);
        player.hit_points = static_cast<int16_t>(player.hit_points - damage);
    } else {
        npc.hit_points = static_cast<int16_t>(npc.hit_points - damage);
    }
}

void gypsy_stats(ActionFrame&) {
    int32_t gold = 0;
    int16_t gems = 0;
    read_gypsy_hoard(&gold, &gems);
    std::snprintf(line1, sizeof line1,
                  "`bright blue`\"I have `blue`%ld `bright blue` gold and `blue`%d`bright blue` "
                  "gems, if you must know!\"\n\r",
                  static_cast<long>(gold), gems);
}

constexpr SocialKind kSocialKinds[] = {
    {"GYPSYSTATS", SocialForm::special, nullptr, gypsy_stats},
    {"ROBGYPSY", SocialForm::special, nullptr, rob_gypsy},
};

void compose_formatted(const SocialKind& kind, ActionFrame& frame) {
    switch (kind.form) {
    case SocialForm::targeted:
        std::snprintf(line1, sizeof line1, kind.format, frame.actor_name, frame.target.plain_name);
        break;
    case SocialForm::plain:
    case SocialForm::private_actor:
        std::snprintf(line1, sizeof line1, kind.format, frame.actor_name);
        break;
    case SocialForm::nameless:
    case SocialForm::private_nameless:
        std::snprintf(line1, sizeof line1, "%s", kind.format);
        break;
    case SocialForm::special:
        break;
    }
    if (kind.form == SocialForm::private_actor || kind.form == SocialForm::private_nameless) {
        frame.announce_node = frame.target_node;
    }
}

} // namespace

bool compose_social_kind(const char* action, ActionFrame& frame) {
    for (const SocialKind& kind : kSocialKinds) {
        if (strcasecmp(action, kind.keyword) != 0) {
            continue;
        }
        if (kind.form == SocialForm::special) {
            kind.compose(frame);
        } else {
            compose_formatted(kind, frame);
        }
        return true;
    }
    return false;
}

} // namespace kelvora
