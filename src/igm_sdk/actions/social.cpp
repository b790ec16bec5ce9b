// The table of social kinds and their composition: most kinds fill the arena line
// from one format; the special kinds (the gypsy's among them) compose scenes of
// their own, some with private lines, stat changes or the actor's own lines.
#include "igm_sdk/actions/social.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "door/od.h"
#include "igm_sdk/actions/fitted_text.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/nodes/node_files.h"
#include "igm_sdk/screen/dice.h"
#include "igm_sdk/screen/timing.h"
#include "igm_sdk/store/file_names.h"
#include "igm_sdk/store/gypsy_hoard.h"
#include "platform/share_open.h"

namespace kelvora {

namespace {

// One second of a nap for each hit point it gives back.
constexpr uint16_t kNapSecondMs = 1000;

// Hit points after adding gain, never past the warrior's maximum.
int16_t healed_up_to_max(int16_t hit_points, int32_t gain, int16_t hit_max) {
    // The sum is formed in 32 bits, so it cannot wrap before the cap is applied, and the narrowing
    // cast then sees a value no larger than hit_max. With 18 hit points, a gain of 5 and a maximum
    // of 20, the smaller of 23 and 20 gives 20. Hit points already above the maximum are brought
    // down to it as well.
    return static_cast<int16_t>(std::min<int32_t>(hit_points + gain, hit_max));
}

// A bribe comes out of the actor's own purse: the caller's, or the non-player
// warrior's on its turn.
void bribe(ActionFrame& frame) {
    // A reference, not a copy: the subtraction below has to land in the global record itself. An
    // npc_turn other than 1 charges the caller.
    PlayerRecord& payer = frame.npc_turn == 1 ? npc : player;
    // The bound is a twelfth of the purse by whole division, so 1200 gold gives l_rand a bound of
    // 100, and a purse under 12 gold gives it 0.
    const int32_t amount = l_rand(payer.gold / 12);
    // The payer is charged at once in the record, while the receiver's share only travels in the
    // frame's changes; the same amount must be used for both.
    payer.gold -= amount;
    // Two texts for two audiences: line1 names both warriors for the arena, act1 speaks to the
    // target as "you". The announce node is left as it came, so the bribe itself does not narrow
    // who reads line1.
    compose_text(line1, "`Bright Cyan`%s`cyan` attempts to bribe %s for help.\n\r",
                 Name{frame.actor_name}, Name{frame.target.plain_name});
    compose_text(act1, "`Bright Cyan`%s`cyan` gave you `bright cyan`%ld`cyan` gold for help.\n\r",
                 Name{frame.actor_name}, amount);
    // Positive, because the target gains by a bribe; rob puts a negative amount in the same field.
    frame.changes.gold = amount;
    // The private text and the change of gold are meant for the target, so the action has to be
    // addressed to the target's node.
    frame.action_node = frame.target_node;
}

// Telling of the highland clan may make the caller a little more charming.
void korvassi(ActionFrame& frame) {
    // The text takes no arguments, so it is copied through "%s" and nothing in it can be read as a
    // conversion. The bound relies on line1 being a real array here, not a pointer.
    std::snprintf(line1, sizeof line1, "%s",
                  "`Bright Green`Korvassi `Dark Green` - A clan of Scottish highlanders that are "
                  "mighty warriors.\n\r");
    // Twice the level, so higher levels need a better draw. Level 0 would make the divisor 0 and
    // the division below undefined, which is why it is checked before it is used.
    const int32_t divisor = static_cast<int32_t>(player.level) * 2;
    if (divisor <= 0) {
        return; // a warrior below level 1 has no charm to gain
    }
    // Whole division decides: at level 5 the divisor is 10, so a draw of 35 counts as 3. That
    // raises a charm of 2 to 3, but leaves a charm of 3 alone. Each point gained therefore makes
    // the next one harder to get.
    if (g_rand(player.hit_max) / divisor > player.charm) {
        // The point goes to the caller's record whoever the actor is; local() only decides whether
        // the message is printed on this screen.
        ++player.charm;
        if (frame.local()) {
            od_printf("`Bright Yellow`You are getting almost as good looking as the author.\n\r");
        }
    }
}

// Everything here is for the target: two private texts and a loss of hit points. line1 is not
// touched, so the function adds no arena line of its own.
void carrot(ActionFrame& frame) {
    compose_text(act1,
                 "`Bright Green`%s `Dark Green` threw something `red`reddish-orange`dark green` "
                 "at you!\n\r",
                 Name{frame.actor_name});
    std::snprintf(act2, sizeof act2, "%s", "`Dark Green`It might have been some leftovers...\n\r");
    // A loss is a negative change, so a draw of 3 becomes -3. Negating promotes the value to int,
    // hence the cast back. A draw of 0 still sends both texts and costs nothing.
    frame.changes.hit_points = static_cast<int16_t>(-g_rand(5));
    frame.action_node = frame.target_node;
}

// A caught gnome may give the caller a hit point when the caller is badly hurt.
void catch_gnome(ActionFrame& frame) {
    // The arena line is composed before the draw below and does not depend on it; other warriors
    // are not told whether the gnome gave anything.
    compose_text(line1,
                 "`Bright Green`%s `Dark Green` caught a gnome!  The reward wasn't worth the "
                 "warts.\n\r",
                 Name{frame.actor_name});
    if (frame.local()) {
        od_printf("`Bright Green`Good job!`dark green`  You caught a gnome!\n\r");
    }
    // The draw is bounded by half the maximum and has to beat the present hit points. With a
    // maximum of 40 the bound is 20, and a draw of 15 helps a caller on 10 hit points but not one
    // on 15. The worse the wounds, the more draws succeed.
    if (g_rand(static_cast<int16_t>(player.hit_max / 2)) > player.hit_points) {
        if (frame.local()) {
            od_printf("`dark green`Since you were in such bad shape, the gnome gave you "
                      "something!\n\r");
        }
        // Applied straight to the caller's record and outside the local() test, so it does not
        // depend on whether the message was shown. The frame's changes are not used, since they
        // are for the target.
        ++player.hit_points;
    }
}

// Only an announcement: no figures change and no action is addressed to a node. Whatever gets
// thrown in return comes from later actions of other warriors.
void food_fight(ActionFrame& frame) {
    // node is the text form of this process's node number, which is why it fills a %s. It tells
    // the readers where to aim.
    compose_text(line1,
                 "`Bright Green`%s `Dark Green` has started a food fight, throw something at node "
                 "%s!\n\r",
                 Name{frame.actor_name}, node);
    if (frame.local()) {
        od_printf("`Bright Red`You are going to get it now!\n\r");
    }
}

// A right hook lands for up to the caller's level + 1; a miss is shown to the
// target alone, a hit is a private line. A damaged record's level below 0 swings
// no harder than level 0 (a negative fist would heal the target).
void hook(ActionFrame& frame) {
    // The addition is done in 32 bits and clamped before it is narrowed: level 32767 gives 32768
    // and is held at 32767, while level -5 gives -4 and is raised to 1. The cast in the next line
    // therefore cannot change the value.
    const int32_t reach = std::clamp<int32_t>(int32_t{player.level} + 1, 1, INT16_MAX);
    const int16_t damage = g_rand(static_cast<int16_t>(reach));
    // Both nodes are set before the branches because each outcome uses a different channel: a miss
    // travels in line1 to the announce node, a hit in act1 to the action node.
    frame.announce_node = frame.target_node;
    frame.action_node = frame.target_node;
    // A draw of 0 is the miss. It returns before any change is written, so the target reads the
    // line but loses nothing.
    if (damage == 0) {
        compose_text(line1,
                     "`Bright Green`%s `Dark Green` tried to strike you with a big fist, but "
                     "missed.\n\r",
                     Name{frame.actor_name});
        // line1 has been redirected to the target's node, so a caller at this keyboard learns of
        // the miss from this separate message.
        if (frame.local()) {
            od_printf("`Dark green`You missed `bright green`%s`dark green`.\n\r",
                      frame.target.plain_name);
        }
        return;
    }
    compose_text(act1,
                 "`Bright Green`%s `Dark Green` has struck you with a solid right hook for `Bright "
                 "green`%d `dark green` damage!\n\r",
                 Name{frame.actor_name}, damage);
    // The damage is at least 1 here if the draw is not negative, since 0 has already returned. A
    // hit for 4 is sent as -4; the target's record in the frame is not altered by this function.
    frame.changes.hit_points = static_cast<int16_t>(-damage);
    if (frame.local()) {
        od_printf("`Dark green`Your right handed hook did `bright green`%d`dark green` damage to "
                  "`bright green`%s`dark green`.\n\r",
                  damage, frame.target.plain_name);
    }
}

// A theft succeeds one time in two when there is something to take; the loot
// leaves the victim and goes to nobody.
bool theft_succeeds(int32_t holding) {
    // The holding is tested first, so no die is rolled against an empty purse. With something to
    // take, a draw of 2 or more succeeds. rob passes gold and steal passes gems, which is why the
    // parameter is wide enough for both.
    return holding >= 1 && g_rand(3) >= 2;
}

// Either outcome writes line1 for the arena, so failed attempts are public too. Only a success
// adds the private text, the change and the action node.
void rob(ActionFrame& frame) {
    if (!theft_succeeds(frame.target.gold)) {
        compose_text(line1, "`cyan`%s`blue` attempted to steal gold from `cyan`%s`blue`.\n\r",
                     Name{frame.actor_name}, Name{frame.target.plain_name});
        return;
    }
    // The whole holding is the bound, not a share of it as in bribe. theft_succeeds has already
    // made sure that the bound is at least 1.
    const int32_t amount = l_rand(frame.target.gold);
    compose_text(act1, "`cyan`%s`blue` stole `cyan`%ld`blue` gold from you.\n\r",
                 Name{frame.actor_name}, amount);
    // The victim's loss travels as a negative change; nothing is added to player or npc to balance
    // it.
    frame.changes.gold = -amount;
    frame.action_node = frame.target_node;
    compose_text(line1, "`cyan`%s`blue` stole gold from `cyan`%s.\n\r", Name{frame.actor_name},
                 Name{frame.target.plain_name});
}

// Follows the same two paths as rob but takes a fixed amount, so a success needs no second draw.
void steal(ActionFrame& frame) {
    if (!theft_succeeds(frame.target.gems)) {
        compose_text(line1, "`white`%s`cyan` attempted to steal a gem from `white`%s`cyan`.\n\r",
                     Name{frame.actor_name}, Name{frame.target.plain_name});
        return;
    }
    compose_text(act1, "`white`%s`cyan` stole a gem from you, maybe you should get it back?\n\r",
                 Name{frame.actor_name});
    // One gem at a time. Since theft_succeeds required a holding of at least 1, the figure in the
    // frame cannot be taken below 0 by this.
    frame.changes.gems = -1;
    frame.action_node = frame.target_node;
    compose_text(line1, "`white`%s`cyan` stole a gem from `white`%s`cyan`.\n\r",
                 Name{frame.actor_name}, Name{frame.target.plain_name});
}

// The caller naps a second per hit point still missing, at most; an incoming
// action or a key wakes the caller early. Returns the seconds slept.
int16_t nap(int16_t seconds_wanted) {
    // The name is built once because the loop looks for the file every second. The file is only
    // tested for, neither read nor removed, so the action that woke the caller is still there to
    // be processed afterwards.
    const std::string queue = node_file("ACTION", node);
    od_printf("`bright green`Z");
    mswait(kNapSecondMs);
    // The first second has already passed when counting starts, and nothing is checked during it.
    // The result is therefore at least 1.
    int16_t slept = 1;
    while (slept < seconds_wanted) {
        od_printf("`Bright green`z");
        mswait(kNapSecondMs);
        // Tested after the pause but before the count, so the interrupted second is not credited:
        // of 5 seconds wanted, a key pressed during the third gives 2. The key is read without
        // waiting, and it is not read at all when the file is found first.
        if (file_exists(queue.c_str()) || od_get_key(false) != 0) {
            break;
        }
        ++slept;
    }
    od_printf("\n\r");
    return slept;
}

// Whether there is room to rest is judged on the caller's figures, whoever
// sleeps: a warrior near full health finds none.
void sleep_in_arena(ActionFrame& frame) {
    // Present hit points plus a fifth, in whole numbers: 50 gives 60, so a draw of 61 or more
    // finds a place to rest. At 90 hit points of 100 the figure is 108, already above the maximum
    // that bounds the draw.
    const int32_t restful = player.hit_points + player.hit_points / 5;
    if (g_rand(player.hit_max) <= restful) {
        if (frame.local()) {
            od_printf("`Dark Green`You could not find a place to rest. \n\r");
        }
        // This path leaves no line of its own to deliver, and the frame is marked as finished. The
        // warrior's turn below does the same once its line has been sent.
        frame.ended = true;
        return;
    }
    // The arena learns of the nap before it starts, not after it.
    compose_text(line1, "`Bright Green`%s `Dark Green`is sleeping in the Arena!\n\r",
                 Name{frame.actor_name});
    // Sent directly from here because nap blocks for as long as the caller sleeps; a line left in
    // line1 would wait until the end. line2 and line3 go along as they stand.
    Announce(line1, line2, line3, frame.announce_node, frame.actor_remote);
    // Emptied so that the line just sent is not still standing there when the frame's texts are
    // delivered. On the caller's own path line1 is filled again with the outcome of the nap.
    line1[0] = '\0';

    if (!frame.local()) {
        // A non-player warrior does not wait out its sleep: it draws against its missing hit
        // points and is healed at once. With 12 of 30 left the bound is 18.
        const int16_t gain = g_rand(static_cast<int16_t>(npc.hit_max - npc.hit_points));
        npc.hit_points = healed_up_to_max(npc.hit_points, gain, npc.hit_max);
        frame.ended = true;
        return;
    }

    // Missing hit points serve as the bound for the seconds wanted, because a second and a hit
    // point are worth the same here. At 40 of 60 the nap is drawn against 20.
    const int16_t wanted = g_rand(static_cast<int16_t>(player.hit_max - player.hit_points));
    const int16_t slept = nap(wanted);
    // The seconds slept are added as hit points, so an interrupted nap still pays for the part
    // that was slept: 7 seconds at 40 gives 47.
    player.hit_points = healed_up_to_max(player.hit_points, slept, player.hit_max);
    // nap reports fewer seconds than wanted when it was cut short, so comparing the two counts is
    // enough to tell the outcomes apart. Both branches print to the caller and compose a second
    // arena line to follow the one already sent.
    if (slept != wanted) {
        od_printf("`Dark Green`You were rudely awakened.  (`bright green`%d `dark green` of "
                  "`Bright green`%d`dark green` hit points)\n\r",
                  player.hit_points, player.hit_max);
        compose_text(line1, "`Bright Green`%s `Dark Green`has been wakened!\n\r",
                     Name{frame.actor_name});
    } else {
        od_printf("`Dark Green`You feel well rested, and alert. (`bright green`%d `dark green` "
                  "of `Bright green`%d`dark green` hit points)\n\r",
                  player.hit_points, player.hit_max);
        compose_text(line1, "`Bright Green`%s `Dark Green`is now well rested!\n\r",
                     Name{frame.actor_name});
    }
}

// A knock on the head that only its target reads; it costs nothing.
void zonk(ActionFrame& frame) {
    // Private text placed in line1 instead of act1: redirecting the announce node is enough, and
    // no action with changes has to be addressed to the target.
    compose_text(line1, "You have been knocked on the head by `Bright Green`%s`Dark Green`!\n\r",
                 Name{frame.actor_name});
    frame.announce_node = frame.target_node;
}

// Anyone may rob Minerva; her chance is judged on the local caller's figures,
// whoever robs, and a caught robber takes her lightning bolt at once.
void rob_gypsy(ActionFrame& frame) {
    // Two draws compete, and the robber's has the larger bound by the square of the level. At
    // level 5 with 30 hit points the bounds are 55 and 30, so experience improves the odds far
    // more than health does.
    const int16_t a = g_rand(static_cast<int16_t>(player.level * player.level + player.hit_points));
    const int16_t b = g_rand(player.hit_points);
    // The comparison is strict, so equal draws count as being caught.
    if (a > b) {
        compose_text(line1, "`Bright Green`%s `Dark Green` successfully robbed the old gypsy.\n\r",
                     Name{frame.actor_name});
        // The first argument tells the two robbers apart: 0 for the local actor, 1 otherwise. The
        // dice are handed over as functions, so the hoard's code draws its amounts with the same
        // two dice used here.
        rob_gypsy_hoard(frame.local() ? 0 : 1, l_rand, g_rand);
        return;
    }
    compose_text(line1, "`Bright Green`%s `Dark Green` was caught trying to rob Minerva!\n\r",
                 Name{frame.actor_name});
    // Drawn against the caller's maximum even when a non-player warrior is the robber, in line
    // with the two draws above.
    const int16_t damage = g_rand(player.hit_max);
    if (frame.local()) {
        od_printf("`bright blue`Minerva`dark green` caught you stealing from her, and cast a "
                  "lightning bolt for `bright green`%d`dark green` damage.\n\r",
                  damage);
        // The actor is the one hurt, not the target, so the damage is taken directly from the
        // actor's record and not passed through the frame's changes.
        player.hit_points = static_cast<int16_t>(player.hit_points - damage);
    } else {
        npc.hit_points = static_cast<int16_t>(npc.hit_points - damage);
    }
}

// The frame is left unnamed because it is not needed; the parameter stays so that the function
// fits the table's compose pointer.
void gypsy_stats(ActionFrame&) {
    int32_t gold = 0;
    int16_t gems = 0;
    // Both figures start at 0, so the line below has defined values to print even if the read
    // leaves them unset.
    read_gypsy_hoard(&gold, &gems);
    compose_text(line1,
                 "`bright blue`\"I have `blue`%ld `bright blue` gold and `blue`%d`bright blue` "
                 "gems, if you must know!\"\n\r",
                 static_cast<long>(gold), gems);
}

// The format receives the actor's name first and the target's second, so its %s marks must stand
// in that order. A format with a single %s, such as the one for GLOW, shows the actor alone.
constexpr SocialKind targeted(const char* keyword, const char* format) {
    return {keyword, SocialForm::targeted, format, nullptr};
}
// The format may hold one %s at most, because compose_formatted passes just the actor's name for
// this form.
constexpr SocialKind plain(const char* keyword, const char* format) {
    return {keyword, SocialForm::plain, format, nullptr};
}
// The text is copied as it stands and not used as a format, so a conversion placed in it would
// show literally.
constexpr SocialKind nameless(const char* keyword, const char* format) {
    return {keyword, SocialForm::nameless, format, nullptr};
}
// Takes the same single argument as a plain kind. The form is the whole difference: it makes
// compose_formatted redirect the line to the target's node.
constexpr SocialKind private_to_target(const char* keyword, const char* format) {
    return {keyword, SocialForm::private_actor, format, nullptr};
}
// Copied literally like a nameless kind and redirected like a private one, so its reader is not
// told who sent it.
constexpr SocialKind private_nameless(const char* keyword, const char* format) {
    return {keyword, SocialForm::private_nameless, format, nullptr};
}
// The null format is the counterpart of the null compose in the other helpers: each entry carries
// one of the two, and the form says which one may be used.
constexpr SocialKind special(const char* keyword, void (*compose)(ActionFrame&)) {
    return {keyword, SocialForm::special, nullptr, compose};
}

// Every arena line fits a 120-byte slot with 20-character names.
constexpr SocialKind kSocialKinds[] = {
    // Targeted: [actor, target name].
    targeted("ANGER", "`Bright red`%s`dark red` is trying to anger `bright red`%s`red`.\n\r"),
    targeted("ARMWRESTL",
             "`Bright yellow`%s`yellow` challenges `bright yellow`%s`yellow` to arm wrestle.\n\r"),
    targeted("BEAT-UP", "`bright blue`%s`blue` beats up on %s.\n\r"),
    targeted("BOW", "`Bright green`%s`green` bows deeply before `bright green`%s`green`.\n\r"),
    targeted("BUY", "`Bright cyan`%s`cyan` offers to buy `bright cyan`%s`cyan` a drink.\n\r"),
    targeted("CARESS",
             "`Bright magenta`%s`magenta` caresses the cheek of `bright magenta`%s`magenta`.\n\r"),
    targeted("COMFORT", "`Bright cyan`%s`cyan` comforts `bright cyan`%s`cyan`. There, there.\n\r"),
    targeted("CUDDLE",
             "`Bright magenta`%s`magenta` cuddles up close to `bright magenta`%s`magenta`.\n\r"),
    targeted("CURTSY", "`Bright green`%s`green` drops a curtsy to `bright green`%s`green`.\n\r"),
    targeted("DANCE",
             "`Bright yellow`%s`yellow` sweeps `bright yellow`%s`yellow` off into a dance.\n\r"),
    targeted("DIP",
             "`Bright cyan`%s`cyan` dips `bright cyan`%s`cyan` low at the end of a waltz.\n\r"),
    targeted("DORK", "`Bright white`%s`white` thinks `bright white`%s`white` is a real dork.\n\r"),
    targeted("DROP", "`Bright red`%s`red` drops `bright red`%s`red` flat on the arena floor!\n\r"),
    targeted("DUEL", "`Bright red`%s`red` challenges `bright red`%s`red` to a duel!\n\r"),
    targeted("EMBRACE", "`Bright magenta`%s`magenta` embraces `bright magenta`%s`magenta`.\n\r"),
    targeted("EXAMINE",
             "`Bright cyan`%s`cyan` looks `bright cyan`%s`cyan` over from head to toe.\n\r"),
    targeted("EXCITE", "`Bright yellow`%s`yellow` gets `bright yellow`%s`yellow` all excited!\n\r"),
    targeted("FEEL", "`Bright cyan`%s`cyan` feels the arm muscles of `bright cyan`%s`cyan`. "
                     "Impressive!\n\r"),
    targeted(
        "FLIRT",
        "`Bright magenta`%s`magenta` flirts shamelessly with `bright magenta`%s`magenta`.\n\r"),
    targeted(
        "FONDLE",
        "`Bright magenta`%s`magenta` fondly holds the hand of `bright magenta`%s`magenta`.\n\r"),
    targeted("FORGIVE",
             "`Bright white`%s`white` forgives `bright white`%s`white` with a smile.\n\r"),
    targeted("GLARE", "`Bright red`%s`red` glares icily at `bright red`%s`red`.\n\r"),
    targeted("GLOW", "`Bright White`%s` cyan`is glowing with happiness.\n\r"),
    targeted("GOOSE", "`Bright yellow`%s`yellow` sneaks up and gooses `bright yellow`%s`yellow`! "
                      "HONK!\n\r"),
    targeted("GRAB", "`Bright cyan`%s`cyan` grabs `bright cyan`%s`cyan` by the collar.\n\r"),
    targeted("GREET", "`Bright green`%s`green` greets `bright green`%s`green` warmly.\n\r"),
    targeted("HANDSHAKE", "`Bright green`%s`green` shakes hands with `bright green`%s`green`.\n\r"),
    targeted("HATE", "`Bright red`%s`red` hates `bright red`%s`red` with a passion!\n\r"),
    targeted("HELLO", "`Bright green`%s`green` says hello to `bright green`%s`green`.\n\r"),
    targeted("HIGHFIVE",
             "`Bright yellow`%s`yellow` gives `bright yellow`%s`yellow` a high five! SMACK!\n\r"),
    targeted("HISS", "`Bright red`%s`red` hisses at `bright red`%s`red` like an angry snake.\n\r"),
    targeted("HOSE", "`Bright blue`%s`blue` hoses `bright blue`%s`blue` down with cold water!\n\r"),
    targeted("HUG", "`Bright magenta`%s`magenta` gives `bright magenta`%s`magenta` a big hug.\n\r"),
    targeted("IMPRESS",
             "`Bright yellow`%s`yellow` flexes, trying to impress `bright yellow`%s`yellow`.\n\r"),
    targeted("JAB", "`Bright red`%s`red` jabs `bright red`%s`red` in the ribs.\n\r"),
    targeted("KICK", "`Bright red`%s`red` kicks `bright red`%s`red` in the shins!\n\r"),
    targeted("KISS", "`cyan`%s kisses %s on the forehead. How sweet.\n\r"),
    targeted("KLEENEX",
             "`Bright cyan`%s`cyan` hands `bright cyan`%s`cyan` a tissue. Don't cry.\n\r"),
    targeted("LAUGHAT",
             "`Bright yellow`%s`yellow` points and laughs at `bright yellow`%s`yellow`!\n\r"),
    targeted("LAUGHWITH",
             "`Bright yellow`%s`yellow` laughs along with `bright yellow`%s`yellow`.\n\r"),
    targeted("LIE", "`Bright white`%s`white` tells `bright white`%s`white` a bald-faced lie.\n\r"),
    targeted("LICK", "`Bright magenta`%s`magenta` licks `bright magenta`%s`magenta` on the cheek. "
                     "Yuck!\n\r"),
    targeted("LOOK", "`Bright cyan`%s`cyan` looks at `bright cyan`%s`cyan`.\n\r"),
    targeted("LOVE",
             "`Bright magenta`%s`magenta` is madly in love with `bright magenta`%s`magenta`!\n\r"),
    targeted("MASSAGE",
             "`Bright cyan`%s`cyan` massages the tired shoulders of `bright cyan`%s`cyan`.\n\r"),
    targeted("MOON", "`Bright white`%s`white` turns around and moons `bright white`%s`white`!\n\r"),
    targeted("NIBBLE",
             "`Bright magenta`%s`magenta` nibbles on the ear of `bright magenta`%s`magenta`.\n\r"),
    targeted("NOTICE", "`Bright cyan`%s`cyan` finally notices `bright cyan`%s`cyan`.\n\r"),
    targeted("NUDGE", "`Bright green`%s`green` nudges `bright green`%s`green` with an elbow.\n\r"),
    targeted("PET",
             "`Bright cyan`%s`cyan` pats `bright cyan`%s`cyan` on the head. Good warrior.\n\r"),
    targeted("PICK-UP", "`bright green`Hey baby. What's your sign?`magenta`%s attempts to pick you "
                        "up.\n\r"),
    targeted("PINCH", "`Bright red`%s`red` pinches `bright red`%s`red`. Ouch!\n\r"),
    targeted("POINT", "`Bright yellow`%s`yellow` points at `bright yellow`%s`yellow`.\n\r"),
    targeted("PUNCH", "`Bright red`%s`red` punches `bright red`%s`red` in the nose!\n\r"),
    targeted("ROSE", "`Bright red`%s`green` gives `bright red`%s`green` a single red rose.\n\r"),
    targeted("RUB", "`Bright cyan`%s`cyan` rubs the back of `bright cyan`%s`cyan`.\n\r"),
    targeted("SALUTE",
             "`Bright white`%s`white` snaps a crisp salute to `bright white`%s`white`.\n\r"),
    targeted("SAY MAYBE", "`cyan`%s says \"`bright white`MAYBE`magenta`\" to %s.\n\r"),
    targeted("SAY NO", "`cyan`%s says \"`bright white`NO`magenta`\" to %s.\n\r"),
    targeted("SAY YES", "`cyan`%s says \"`bright white`YES`magenta`\" to %s.\n\r"),
    targeted("SCRATCH",
             "`Bright cyan`%s`cyan` scratches the back of `bright cyan`%s`cyan`. Ahhh.\n\r"),
    targeted("SEDUCE", "`Bright magenta`%s`magenta` tries to woo `bright magenta`%s`magenta`.\n\r"),
    targeted("SHAKE",
             "`Bright yellow`%s`yellow` grabs `bright yellow`%s`yellow` and shakes hard!\n\r"),
    targeted("SHOW", "`Bright cyan`%s`cyan` shows `bright cyan`%s`cyan` a trick or two.\n\r"),
    targeted("SIT", "`Bright green`%s`green` sits down next to `bright green`%s`green`.\n\r"),
    targeted("SLAM", "`Bright red`%s`red` slams `bright red`%s`red` into the arena wall!\n\r"),
    targeted("SLAP", "`Bright red`%s`red` slaps `bright red`%s`red` across the face!\n\r"),
    targeted("SLIME", "`Bright green`%s`green` slimes `bright green`%s`green` with green goo!\n\r"),
    targeted("SLIP",
             "`Bright cyan`%s`cyan` slips on a peel and lands on `bright cyan`%s`cyan`!\n\r"),
    targeted("SMACK", "`Bright red`%s`red` smacks `bright red`%s`red` upside the head!\n\r"),
    targeted("SORRY", "`Bright white`%s`white` tells `bright white`%s`white`, \"I'm sorry.\"\n\r"),
    targeted("SPANK", "`Bright red`%s`red` spanks `bright red`%s`red` for being naughty!\n\r"),
    targeted("SPITON", "`Bright green`%s`green` spits on `bright green`%s`green`! How rude.\n\r"),
    targeted("SQUEEZE",
             "`Bright magenta`%s`magenta` squeezes `bright magenta`%s`magenta` tightly.\n\r"),
    targeted("STAB", "`Bright red`%s stabs %s in the heart!\n\r"),
    targeted("STARE",
             "`Bright cyan`%s`cyan` stares at `bright cyan`%s`cyan` without blinking.\n\r"),
    targeted("STROKE",
             "`Bright magenta`%s`magenta` strokes the hair of `bright magenta`%s`magenta`.\n\r"),
    targeted("TEASE",
             "`Bright yellow`%s`yellow` teases `bright yellow`%s`yellow` mercilessly.\n\r"),
    targeted("TELL", "`Bright cyan`%s`cyan` has something to tell `bright cyan`%s`cyan`...\n\r"),
    targeted("THANK", "`Bright green`%s`green` thanks `bright green`%s`green` kindly.\n\r"),
    targeted("TICKLE",
             "`Bright yellow`%s`yellow` tickles `bright yellow`%s`yellow` into giggles!\n\r"),
    targeted("TONGUE", "`Bright magenta`%s`magenta` sticks out a tongue at `bright "
                       "magenta`%s`magenta`.\n\r"),
    targeted("TOUCH", "`Bright cyan`%s`cyan` touches `bright cyan`%s`cyan` on the shoulder.\n\r"),
    targeted("VOODOO", "`Bright magenta`%s`magenta` sticks pins in a doll of `bright "
                       "magenta`%s`magenta`!\n\r"),
    targeted("WAVE", "`Bright green`%s`green` waves to `bright green`%s`green`.\n\r"),
    targeted("WELCOME",
             "`Bright green`%s`green` welcomes `bright green`%s`green` to the Arena!\n\r"),
    targeted("WHINE",
             "`Bright yellow`%s`yellow` whines to `bright yellow`%s`yellow` about everything.\n\r"),
    targeted("WINK", "`Bright magenta`%s`magenta` winks at `bright magenta`%s`magenta`.\n\r"),
    targeted("YELL", "`Bright red`%s`red` yells at `bright red`%s`red`!!!\n\r"),

    // Plain: [actor].
    plain("ANGRY", "`Bright red`%s`red` is very angry!!!\n\r"),
    plain("APPLAUD", "`bright white`CLAP CLAP CLAP! `bright yellow`%s`yellow` expresses "
                     "approval.\n\r"),
    plain("BARK", "`Bright yellow`%s`yellow` barks like a dog. WOOF! WOOF!\n\r"),
    plain("BEAVIS", "`Bright yellow`%s`yellow` goes \"Heh heh. Heh heh. Cool.\"\n\r"),
    plain("BLUSH", "`Bright red`%s`red` blushes a deep shade of red.\n\r"),
    plain("BONER", "`Bright white`%s`white` has made a colossal blunder!\n\r"),
    plain("BUTTHEAD", "`Bright cyan`%s`cyan` goes \"Uh huh huh. Uh huh huh. That was cool.\"\n\r"),
    plain("BYE", "`Bright green`%s`green` waves bye to everyone.\n\r"),
    plain("CHEAT", "`Bright red`%s`red` was caught cheating! Shame!\n\r"),
    plain("COUGH", "`Bright white`%s`white` coughs loudly. *COUGH* *COUGH*\n\r"),
    plain("CRY", "`Bright blue`%s`blue` bursts into tears. Waaaah!\n\r"),
    plain("DROOL", "`Bright cyan`%s`cyan` drools all over the floor.\n\r"),
    plain("DUNCE", "`Bright white`%s`white` sits in the corner wearing a dunce cap.\n\r"),
    plain("DWEEB", "`Bright white`%s`white` is acting like a total dweeb.\n\r"),
    plain("ECSTASY", "`Bright magenta`%s`magenta` is in a state of pure bliss!\n\r"),
    plain("FOOL", "`Bright yellow`%s`yellow` plays the fool for the crowd.\n\r"),
    plain("GOODBYE", "`Bright green`%s`green` bids everyone a fond goodbye.\n\r"),
    plain("GRIN", "`Bright yellow`%s`yellow` grins from ear to ear.\n\r"),
    plain("GROAN", "`Bright blue`%s`blue` groans loudly.\n\r"),
    plain("GROPE", "`Bright cyan`%s`cyan` gropes around blindly in the dark.\n\r"),
    plain("GROWL", "`Bright red`%s`red` growls menacingly. GRRRRR!\n\r"),
    plain("GRUMBLE", "`Bright blue`%s`blue` grumbles about the state of the realm.\n\r"),
    plain("HAPPY", "`Bright yellow`%s`yellow` is very happy!\n\r"),
    plain("HORNY", "`Bright magenta`%s`magenta` is feeling very amorous tonight.\n\r"),
    plain("HUH", "`Bright cyan`%s`cyan` looks confused. Huh???\n\r"),
    plain("IGNORE", "`Bright white`%s`white` ignores everyone in the arena.\n\r"),
    plain("JOKE", "`Bright yellow`%s`yellow` tells a joke. Nobody laughs.\n\r"),
    plain("LAUGH", "`Bright yellow`%s`yellow` laughs out loud! HA HA HA!\n\r"),
    plain("MEOW", "`Bright magenta`%s`magenta` meows like a kitten. MEOW!\n\r"),
    plain("MOAN", "`Bright blue`%s`blue` moans in misery.\n\r"),
    plain("MOSH", "`Bright red`%s`red` starts a mosh pit in the middle of the arena!\n\r"),
    plain("MUMBLE", "`Bright cyan`%s`cyan` mumbles something nobody can understand.\n\r"),
    plain("NOD", "`Bright green`%s`green` nods in agreement.\n\r"),
    plain("OUCH", "`Bright red`%s`red` yelps, OUCH! That hurt!\n\r"),
    plain("PANT", "`Bright cyan`%s`cyan` pants, out of breath.\n\r"),
    plain("PONDER", "`Bright cyan`%s`cyan` ponders the meaning of life.\n\r"),
    plain("POUT", "`Bright magenta`%s`magenta` pouts like a spoiled child.\n\r"),
    plain("PURR", "`Bright magenta`%s`magenta` purrs contentedly.\n\r"),
    plain("QUIET", "`Bright white`%s`white` asks everyone to please be quiet. SHHHH!\n\r"),
    plain("ROCK", "`Bright yellow`%s`yellow` rocks out on an air guitar!\n\r"),
    plain("SAD", "`Bright blue`%s`blue` is feeling very sad.\n\r"),
    plain("SCREAM", "`Bright red`%s`red` screams as loud as can be! AAAAAHHH!\n\r"),
    plain("SERIOUS", "`Bright white`%s`white` is dead serious.\n\r"),
    plain("SHOCK", "`Bright yellow`%s`yellow` is shocked! Simply shocked!\n\r"),
    plain("SING", "`Bright cyan`%s`cyan` sings a merry tune. La la la!\n\r"),
    plain("SLITHER", "`Bright green`%s`green` slithers across the floor like a snake.\n\r"),
    plain("SMELL", "`Bright green`%s`green` smells something funny in here.\n\r"),
    plain("SMILE", "`Bright yellow`%s`yellow` smiles happily.\n\r"),
    plain("SNICKER", "`Bright yellow`%s`yellow` snickers quietly.\n\r"),
    plain("SNEEZE", "`Bright white`%s`white` sneezes. AAAHHH-CHOOO!\n\r"),
    plain("SOB", "`Bright blue`%s`blue` sobs quietly in the corner.\n\r"),
    plain("TAGALL", "`Bright cyan`%s`cyan` tags everyone and yells \"You're all it!\"\n\r"),
    plain("UPSET", "`Bright red`%s`red` is very upset!\n\r"),
    plain("WHISTLE", "`Bright cyan`%s`cyan` whistles a happy tune.\n\r"),
    plain("YAWN", "`Bright white`%s`white` yawns. How boring...\n\r"),
    plain("ZOO", "`Bright blue`%s`blue thinks this place is a zoo.\n\r"),

    nameless("BELCH", "`bright white`BEEELLLLCCCCHHHH!\n\r"),
    nameless("Orvek", "`bright blue`The author of the Kelvora IGMs is an exceptional person, don't "
                      "you think?\n\r"),

    private_to_target(
        "Gnome", "`Bright Green`%s `Dark Green` just turned into a Gnome! Can you catch it?\n\r"),
    private_to_target(
        "Koran", "`Bright Green`%s `Dark Green`has enlightened you on the Muslim teachings.\n\r"),
    private_to_target("TAG", "`Bright CYAN`%s `cyan` runs away yelling \"You are it!\"\n\r"),
    private_to_target("ZOOM", "`Bright Green`%s `Dark Green`flew by you on a modem!\n\r"),

    private_nameless("kook", "`Bright Blue`You have been accused of being a foolish and eccentric "
                             "person!\n\r"),

    special("BRIBE", bribe),
    special("KORVASSI", korvassi),
    special("CARROT", carrot),
    special("CATCHGNOME", catch_gnome),
    special("FOODFIGHT", food_fight),
    special("GYPSYSTATS", gypsy_stats),
    special("hook", hook),
    special("ROB", rob),
    special("ROBGYPSY", rob_gypsy),
    special("SLEEP", sleep_in_arena),
    special("STEAL", steal),
    special("ZONK", zonk),
};

void compose_formatted(const SocialKind& kind, ActionFrame& frame) {
    // Each form is listed and there is no default, so a compiler that checks switches over
    // enumerations can point out a form added later. The cases differ in the arguments they hand
    // over, which must agree with what the helpers above promise.
    switch (kind.form) {
    case SocialForm::targeted:
        compose_text(line1, kind.format, Name{frame.actor_name}, Name{frame.target.plain_name});
        break;
    case SocialForm::plain:
    case SocialForm::private_actor:
        compose_text(line1, kind.format, Name{frame.actor_name});
        break;
    case SocialForm::nameless:
    case SocialForm::private_nameless:
        // No name is passed for these forms, so the text goes through "%s" as data.
        std::snprintf(line1, sizeof line1, "%s", kind.format);
        break;
    // Listed for completeness: compose_social_kind sends special kinds to their own function, and
    // their format is null.
    case SocialForm::special:
        break;
    }
    // Narrowing comes after composing and touches the two private forms alone; for the others the
    // announce node stays as the frame brought it.
    if (kind.form == SocialForm::private_actor || kind.form == SocialForm::private_nameless) {
        frame.announce_node = frame.target_node;
    }
}

} // namespace

// The span points into the constant table, so it stays valid for the whole run and nothing is
// copied.
std::span<const SocialKind> social_kinds() {
    return kSocialKinds;
}

bool compose_social_kind(const char* action, ActionFrame& frame) {
    for (const SocialKind& kind : kSocialKinds) {
        // The whole word has to agree: "hug" finds HUG, but "hugs" does not. Keywords with a
        // blank, such as "SAY NO", match only when action holds the complete phrase.
        if (strcasecmp(action, kind.keyword) != 0) {
            continue;
        }
        // This test has to come before either pointer is used, since a special kind has no format
        // and the others have no function.
        if (kind.form == SocialForm::special) {
            kind.compose(frame);
        } else {
            compose_formatted(kind, frame);
        }
        // The first match ends the search, and true means that a kind was found and run. It says
        // nothing about whether, for instance, a theft or a nap succeeded.
        return true;
    }
    // Reached without having written to the frame or the text globals, so the caller can treat the
    // word in another way.
    return false;
}

} // namespace kelvora
