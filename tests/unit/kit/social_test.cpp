// The social kinds of ChatAction: the whole table, whole-word matching, where each
// form's arena line goes, and the special kinds' scenes (bribes, thefts, the hook,
// naps, gnomes and charm).
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "deeds_fixture.h"
#include "igm_sdk/actions/dispatch.h"
#include "igm_sdk/actions/social.h"
#include "igm_sdk/nodes/node_files.h"

using namespace kelvora;

namespace {

constexpr auto npos = std::string::npos;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != npos;
}

// Counts matches that do not overlap, moving on by the length of `part` after each. An empty
// `part` would never move on and the loop would not end.
int count_of(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// One form with the keywords that belong to it. The table test flattens these groups into two
// parallel lists, so the order of the groups counts as much as the order inside them.
struct ListedKind {
    SocialForm form;
    std::vector<std::string> keywords;
};

// The keywords as they are listed, form by form, in their order and letter case.
const std::vector<ListedKind>& listed_kinds() {
    static const std::vector<ListedKind> kinds = {
        {SocialForm::targeted,
         {"ANGER",   "ARMWRESTL", "BEAT-UP", "BOW",     "BUY",       "CARESS",    "COMFORT",
          "CUDDLE",  "CURTSY",    "DANCE",   "DIP",     "DORK",      "DROP",      "DUEL",
          "EMBRACE", "EXAMINE",   "EXCITE",  "FEEL",    "FLIRT",     "FONDLE",    "FORGIVE",
          "GLARE",   "GLOW",      "GOOSE",   "GRAB",    "GREET",     "HANDSHAKE", "HATE",
          "HELLO",   "HIGHFIVE",  "HISS",    "HOSE",    "HUG",       "IMPRESS",   "JAB",
          "KICK",    "KISS",      "KLEENEX", "LAUGHAT", "LAUGHWITH", "LIE",       "LICK",
          "LOOK",    "LOVE",      "MASSAGE", "MOON",    "NIBBLE",    "NOTICE",    "NUDGE",
          "PET",     "PICK-UP",   "PINCH",   "POINT",   "PUNCH",     "ROSE",      "RUB",
          "SALUTE",  "SAY MAYBE", "SAY NO",  "SAY YES", "SCRATCH",   "SEDUCE",    "SHAKE",
          "SHOW",    "SIT",       "SLAM",    "SLAP",    "SLIME",     "SLIP",      "SMACK",
          "SORRY",   "SPANK",     "SPITON",  "SQUEEZE", "STAB",      "STARE",     "STROKE",
          "TEASE",   "TELL",      "THANK",   "TICKLE",  "TONGUE",    "TOUCH",     "VOODOO",
          "WAVE",    "WELCOME",   "WHINE",   "WINK",    "YELL"}},
        {SocialForm::plain,
         {"ANGRY",   "APPLAUD", "BARK",    "BEAVIS", "BLUSH", "BONER",   "BUTTHEAD", "BYE",
          "CHEAT",   "COUGH",   "CRY",     "DROOL",  "DUNCE", "DWEEB",   "ECSTASY",  "FOOL",
          "GOODBYE", "GRIN",    "GROAN",   "GROPE",  "GROWL", "GRUMBLE", "HAPPY",    "HORNY",
          "HUH",     "IGNORE",  "JOKE",    "LAUGH",  "MEOW",  "MOAN",    "MOSH",     "MUMBLE",
          "NOD",     "OUCH",    "PANT",    "PONDER", "POUT",  "PURR",    "QUIET",    "ROCK",
          "SAD",     "SCREAM",  "SERIOUS", "SHOCK",  "SING",  "SLITHER", "SMELL",    "SMILE",
          "SNICKER", "SNEEZE",  "SOB",     "TAGALL", "UPSET", "WHISTLE", "YAWN",     "ZOO"}},
        {SocialForm::nameless, {"BELCH", "Orvek"}},
        {SocialForm::private_actor, {"Gnome", "Koran", "TAG", "ZOOM"}},
        {SocialForm::private_nameless, {"kook"}},
        {SocialForm::special,
         {"BRIBE", "KORVASSI", "CARROT", "CATCHGNOME", "FOODFIGHT", "GYPSYSTATS", "hook", "ROB",
          "ROBGYPSY", "SLEEP", "STEAL", "ZONK"}},
    };
    return kinds;
}

// Targeted rows that name the actor alone.
const std::set<std::string> kActorOnlyTargeted = {"GLOW", "PICK-UP"};

constexpr const char* kLongActor = "Sir Reginald Wolfsb."; // 20 characters, like the target
constexpr const char* kLongTarget = "Lady Gwendolyn Ashe.";

class SocialTest : public deeds_test::RealmTest {
  protected:
    // The caller is on node 1; nodes 2 (the target) and 3 watch the arena.
    void SetUp() override {
        RealmTest::SetUp();
        mark("INCHAT", 2);
        // Node 3 is the bystander: a line found on node 2 but not here was meant for the target
        // alone.
        mark("INCHAT", 3);
    }

    // Removes what earlier actions left for nodes 1 to 4, so that the counts a test takes next
    // belong to one action. A file that is not there is no error for remove. Tests that want the
    // lines of many actions together leave this call out of their loop.
    void clear_node_files() const {
        for (int n = 1; n <= 4; ++n) {
            std::filesystem::remove(path("ACTION." + std::to_string(n)));
            std::filesystem::remove(path("CHAT." + std::to_string(n)));
        }
    }
};

TEST(SocialTable, HoldsEveryListedKeywordOnceInOrderAndCase) {
    std::vector<std::string> expected;
    std::vector<SocialForm> expected_forms;
    for (const ListedKind& kind : listed_kinds()) {
        for (const std::string& keyword : kind.keywords) {
            expected.push_back(keyword);
            expected_forms.push_back(kind.form);
        }
    }
    // 89 targeted, 56 plain, 2 nameless, 4 private_actor, 1 private_nameless and 12 special
    // keywords. The fixed sum catches a keyword dropped from the list above and from the table at
    // the same time, which the comparison of the two would not notice.
    ASSERT_EQ(expected.size(), 164u);

    std::vector<std::string> keywords;
    std::vector<SocialForm> forms;
    for (const SocialKind& kind : social_kinds()) {
        keywords.emplace_back(kind.keyword);
        forms.push_back(kind.form);
        // Whole-word, case-blind lookup must never find two rows.
        const auto same = std::count_if(
            social_kinds().begin(), social_kinds().end(),
            [&](const SocialKind& other) { return strcasecmp(other.keyword, kind.keyword) == 0; });
        // The row itself is among those counted, so 1 means that it has no double.
        EXPECT_EQ(same, 1) << kind.keyword;
        // A special kind is composed by its function, every other by its format.
        EXPECT_EQ(kind.compose != nullptr, kind.form == SocialForm::special) << kind.keyword;
        EXPECT_EQ(kind.format != nullptr, kind.form != SocialForm::special) << kind.keyword;
    }
    // Compared by position and exact letters: "hook" and "kook" must stay in lower case here,
    // although a typed keyword matches in either case.
    EXPECT_EQ(keywords, expected);
    EXPECT_EQ(forms, expected_forms);
}

// A format must take exactly the arguments its form passes, or it reads garbage.
TEST(SocialTable, FormatsTakeTheirFormsArguments) {
    for (const SocialKind& kind : social_kinds()) {
        if (kind.form == SocialForm::special) {
            continue;
        }
        SCOPED_TRACE(kind.keyword);
        const std::string format = kind.format;
        const int names = count_of(format, "%s");
        // Each "%s" holds one percent sign, so equal counts rule out other conversions. "%s lost
        // %d" would give 2 signs against 1 name, and an escaped "%%" would fail here as well.
        EXPECT_EQ(count_of(format, "%"), names) << "only %s conversions";
        switch (kind.form) {
        case SocialForm::targeted:
            EXPECT_EQ(names, kActorOnlyTargeted.count(kind.keyword) ? 1 : 2);
            break;
        case SocialForm::plain:
        case SocialForm::private_actor:
            EXPECT_EQ(names, 1);
            break;
        // Reached by nameless and private_nameless rows, which are sent as they stand; special
        // rows were skipped above, since they have no format to look at.
        default:
            EXPECT_EQ(names, 0);
            break;
        }
        EXPECT_EQ(format.substr(format.size() - 2), "\n\r");
    }
}

// Every formatted row, typed in lower case with 20-character names: the whole line
// (its closing "\n\r" too) reaches the arena, or only the target for a private
// row, and nothing else is sent or said.
TEST_F(SocialTest, EveryFormattedRowReachesItsNodesWholeWithTwentyCharacterNames) {
    std::snprintf(opponent.plain_name, sizeof opponent.plain_name, "%s", kLongTarget);
    for (const SocialKind& kind : social_kinds()) {
        if (kind.form == SocialForm::special) {
            continue;
        }
        SCOPED_TRACE(kind.keyword);
        clear_node_files();
        std::string typed = kind.keyword;
        // The lambda takes an unsigned char because tolower is undefined for a negative value
        // other than EOF, which a plain char above 127 may be.
        std::transform(typed.begin(), typed.end(), typed.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // After the keyword come the target node, actor_remote and npc_turn, in the order in which
        // the bribe cases below fill them. Here the caller acts in person on node 2.
        ChatAction(kLongActor, typed.c_str(), 2, 0, 0);

        const bool to_target_only =
            kind.form == SocialForm::private_actor || kind.form == SocialForm::private_nameless;
        const auto lines = chat(2);
        // An ASSERT, because lines[0] is read next and would be out of range if nothing had
        // arrived.
        ASSERT_EQ(lines.size(), 1u);
        const std::string& line = lines[0];
        EXPECT_EQ(line.substr(line.size() - 2), "\n\r") << line;
        const bool names_actor =
            kind.form != SocialForm::nameless && kind.form != SocialForm::private_nameless;
        EXPECT_EQ(contains(line, kLongActor), names_actor) << line;
        const bool names_target =
            kind.form == SocialForm::targeted && !kActorOnlyTargeted.count(kind.keyword);
        EXPECT_EQ(contains(line, kLongTarget), names_target) << line;
        // A public row must reach the bystander with the same text as the target, and a private
        // one must not reach it in any form.
        EXPECT_EQ(chat(3), to_target_only ? std::vector<std::string>{} : lines);
        // Node 1 is the caller's own and is not marked INCHAT, so no copy is due there. A
        // formatted row is only talk: it puts no record in the target's action queue.
        EXPECT_FALSE(exists("CHAT.1"));
        EXPECT_FALSE(exists("ACTION.2"));
        EXPECT_EQ(output(), "");
    }
}

TEST_F(SocialTest, KeywordsMatchOnlyAsWholeTextsWithoutRegardToCase) {
    struct Case {
        const char* typed;
        const char* line; // on node 2, or nullptr for no match
    };
    // The misses differ from a real keyword by little: a space left out, doubled or added at the
    // end, one letter too many, one too few. "KOOK" shows the opposite case, a row listed in lower
    // case and typed in capitals.
    const Case cases[] = {
        {"slap", "`Bright red`Hero`red` slaps `bright red`Orc`red` across the face!\n\r"},
        {"Slap", "`Bright red`Hero`red` slaps `bright red`Orc`red` across the face!\n\r"},
        {"SLAP", "`Bright red`Hero`red` slaps `bright red`Orc`red` across the face!\n\r"},
        {"say yes", "`cyan`Hero says \"`bright white`YES`magenta`\" to Orc.\n\r"},
        {"KOOK", "`Bright Blue`You have been accused of being a foolish and eccentric person!\n\r"},
        {"SAYYES", nullptr},
        {"SAY  YES", nullptr},
        {"SAY YES ", nullptr},
        {"SLAPS", nullptr},
        {"SLA", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        clear_node_files();
        ChatAction("Hero", c.typed, 2, 0, 0);
        // output() hands over what was said since it was last asked, so it is read once and kept
        // for whichever branch compares it.
        const std::string said = output();
        if (c.line == nullptr) {
            EXPECT_EQ(said, "What?!?!\n\r");
            EXPECT_FALSE(exists("CHAT.2"));
        } else {
            EXPECT_EQ(said, "");
            EXPECT_EQ(chat(2), std::vector<std::string>{c.line});
        }
    }
}

TEST_F(SocialTest, ABribeComesOutOfTheActorsPurseEvenWhenItIsNothing) {
    struct Case {
        const char* who;
        int16_t actor_remote, npc_turn, target_node;
        int32_t purse;
        int32_t most; // a twelfth of the purse
    };
    // A twelfth in whole numbers: 11 / 12 is 0, so the first bribe must be exactly nothing and
    // still send its record and its arena line. 1200 / 12 gives the bound of 100 for the other
    // two.
    const Case cases[] = {
        {"eleven gold", 0, 0, 2, 11, 0},
        {"the caller", 0, 0, 2, 1200, 100},
        {"a non-player warrior", 1, 1, 1, 1200, 100},
    };
    // The third case is aimed at node 1, which the fixture leaves unmarked.
    mark("INCHAT", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        clear_node_files();
        // npc_turn decides whose purse pays. The other record starts at 500 and must still hold
        // 500 afterwards, which shows that the wrong one was not charged.
        PlayerRecord& payer = c.npc_turn == 1 ? npc : player;
        PlayerRecord& other = c.npc_turn == 1 ? player : npc;
        payer.gold = c.purse;
        other.gold = 500;
        const char* actor = c.npc_turn == 1 ? "Grendel" : "Hero";
        const char* target = c.npc_turn == 1 ? "Hero" : "Orc";
        ChatAction(actor, "BRIBE", c.target_node, c.actor_remote, c.npc_turn);

        const auto records = queue(c.target_node);
        ASSERT_EQ(records.size(), 1u);
        // The sum is drawn at random, so it is taken from the record, and then the purse and the
        // text are checked against it. It is positive, as a gain for the target; a theft sends a
        // negative one.
        const int32_t amount = records[0].gold;
        EXPECT_GE(amount, 0);
        EXPECT_LE(amount, c.most);
        EXPECT_EQ(payer.gold, c.purse - amount);
        EXPECT_EQ(other.gold, 500);
        EXPECT_EQ(std::string(records[0].text1),
                  std::string("`Bright Cyan`") + actor + "`cyan` gave you `bright cyan`" +
                      std::to_string(amount) + "`cyan` gold for help.\n\r");
        // The bystander reads of the attempt without the sum, which stands only in the target's
        // own record.
        EXPECT_EQ(chat(3), std::vector<std::string>{std::string("`Bright Cyan`") + actor +
                                                    "`cyan` attempts to bribe " + target +
                                                    " for help.\n\r"});
    }
}

TEST_F(SocialTest, RobAndStealWithNothingToTakeAlwaysOnlyAttempt) {
    struct Case {
        const char* keyword;
        const char* attempt;
    };
    const Case cases[] = {
        {"ROB", "`cyan`Hero`blue` attempted to steal gold from `cyan`Orc`blue`.\n\r"},
        {"STEAL", "`white`Hero`cyan` attempted to steal a gem from `white`Orc`cyan`.\n\r"},
    };
    // With nothing to take, the attempt has to fail whatever is drawn. Hence the 40 tries for each
    // keyword, where a single one could fail by luck.
    opponent.gold = 0;
    opponent.gems = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        clear_node_files();
        for (int attempt = 0; attempt < 40; ++attempt) {
            ChatAction("Hero", c.keyword, 2, 0, 0);
        }
        EXPECT_FALSE(exists("ACTION.2"));
        // The files are cleared once for each keyword and not for each attempt, so node 3 has
        // gathered all 40 lines by now.
        EXPECT_EQ(chat(3), std::vector<std::string>(40, c.attempt));
    }
}

TEST_F(SocialTest, ASuccessfulTheftTakesFromTheVictimAndGivesTheThiefNothing) {
    opponent.gold = 100;
    opponent.gems = 3;
    player.gold = 7;
    player.gems = 1;
    std::set<int32_t> gold_taken;
    int gems_taken = 0, failures = 0;
    // Even attempts rob and odd ones steal, 100 of each. The files are cleared every time so that
    // an empty queue can be read as a failed attempt.
    for (int attempt = 0; attempt < 200; ++attempt) {
        clear_node_files();
        const bool rob = attempt % 2 == 0;
        ChatAction("Hero", rob ? "ROB" : "STEAL", 2, 0, 0);
        const auto records = queue(2);
        const auto lines = chat(3);
        ASSERT_EQ(lines.size(), 1u);
        // Only a theft that succeeds queues a record. A failed one leaves just its arena line, and
        // the rest of the loop body would have no records[0] to read.
        if (records.empty()) {
            ++failures;
            EXPECT_TRUE(contains(lines[0], "attempted to steal")) << lines[0];
            continue;
        }
        ASSERT_EQ(records.size(), 1u);
        if (rob) {
            // The record carries the change to the victim's gold, so a loss is negative and is
            // turned round for comparison with the text. A successful robbery may still take 0,
            // and it may take all 100.
            const int32_t amount = -records[0].gold;
            EXPECT_GE(amount, 0);
            EXPECT_LE(amount, 100);
            gold_taken.insert(amount);
            EXPECT_EQ(std::string(records[0].text1), "`cyan`Hero`blue` stole `cyan`" +
                                                         std::to_string(amount) +
                                                         "`blue` gold from you.\n\r");
            EXPECT_EQ(lines[0], "`cyan`Hero`blue` stole gold from `cyan`Orc.\n\r");
        } else {
            EXPECT_EQ(records[0].gems, -1);
            EXPECT_EQ(records[0].gold, 0);
            ++gems_taken;
            EXPECT_EQ(lines[0], "`white`Hero`cyan` stole a gem from `white`Orc`cyan`.\n\r");
        }
    }
    // Chance must have shown every outcome, or the checks inside the loop would have proved
    // nothing. More than five different sums show that the amount is drawn and not fixed.
    EXPECT_GT(failures, 0);
    EXPECT_GT(gems_taken, 0);
    EXPECT_GT(gold_taken.size(), 5u);
    // The loot leaves the victim (on its own node) and reaches nobody here.
    EXPECT_EQ(player.gold, 7);
    EXPECT_EQ(player.gems, 1);
}

// A level-1 caller's hook does 0..2; a miss is an arena line for the target
// alone, a hit a private line with the damage.
TEST_F(SocialTest, AHookOnlyEverReachesTheTarget) {
    std::set<int> damages;
    int misses = 0;
    // Sixty swings give a miss and both possible damages many chances to turn up; the checks after
    // the loop need all three.
    for (int swing = 0; swing < 60; ++swing) {
        clear_node_files();
        ChatAction("Hero", "HOOK", 2, 0, 0);
        const std::string said = output();
        EXPECT_FALSE(exists("CHAT.3"));
        const auto records = queue(2);
        // Hit and miss take different ways to node 2. A miss is a line in CHAT.2 with no record, a
        // hit is a record in ACTION.2 with no chat line, and neither may reach node 3.
        if (records.empty()) {
            ++misses;
            EXPECT_EQ(chat(2), std::vector<std::string>{
                                   "`Bright Green`Hero `Dark Green` tried to strike you with a big "
                                   "fist, but missed.\n\r"});
            EXPECT_EQ(said, "You missed Orc.\n\r");
            continue;
        }
        ASSERT_EQ(records.size(), 1u);
        const int damage = -records[0].hit_points;
        damages.insert(damage);
        EXPECT_EQ(std::string(records[0].text1),
                  "`Bright Green`Hero `Dark Green` has struck you with a solid right hook for "
                  "`Bright green`" +
                      std::to_string(damage) + " `dark green` damage!\n\r");
        EXPECT_EQ(said,
                  "Your right handed hook did " + std::to_string(damage) + " damage to Orc.\n\r");
        EXPECT_FALSE(exists("CHAT.2"));
    }
    EXPECT_GT(misses, 0);
    // The exact set also excludes 0: a swing that does no damage has to be told as a miss and not
    // queued as a hit for nothing.
    EXPECT_EQ(damages, (std::set<int>{1, 2}));
}

TEST_F(SocialTest, CarrotAndZonkReachOnlyTheTarget) {
    // The underscore is needed because throw is a C++ keyword.
    for (int throw_ = 0; throw_ < 30; ++throw_) {
        clear_node_files();
        ChatAction("Hero", "carrot", 2, 0, 0);
        const auto records = queue(2);
        ASSERT_EQ(records.size(), 1u);
        // A carrot queues its record even when it does no harm, so the range is 0 to 5 points lost
        // and there is no miss branch as there is for the hook.
        EXPECT_LE(records[0].hit_points, 0);
        EXPECT_GE(records[0].hit_points, -5);
        EXPECT_STREQ(records[0].text2, "`Dark Green`It might have been some leftovers...\n\r");
        EXPECT_FALSE(exists("CHAT.2"));
        EXPECT_FALSE(exists("CHAT.3"));
    }

    clear_node_files();
    ChatAction("Hero", "zonk", 2, 0, 0);
    // Though a special kind, this one sends a chat line alone: no record, no damage and no word to
    // the caller.
    EXPECT_EQ(chat(2), std::vector<std::string>{"You have been knocked on the head by `Bright "
                                                "Green`Hero`Dark Green`!\n\r"});
    EXPECT_FALSE(exists("CHAT.3"));
    EXPECT_FALSE(exists("ACTION.2"));
    EXPECT_EQ(output(), "");
}

TEST_F(SocialTest, FoodFightNamesThisNode) {
    // Moves the caller to node 3, which the fixture has marked INCHAT. A missing CHAT.3 then shows
    // that the sender's own node was passed over, and not merely that it was outside the arena.
    std::snprintf(node, sizeof node, "3");
    ChatAction("Hero", "FOODFIGHT", kEveryNode, 0, 0);
    EXPECT_EQ(chat(2), std::vector<std::string>{"`Bright Green`Hero `Dark Green` has started a "
                                                "food fight, throw something at node 3!\n\r"});
    EXPECT_FALSE(exists("CHAT.3")); // the actor's own node, with echo off
    EXPECT_EQ(output(), "You are going to get it now!\n\r");
}

// g_rand(hit_max / 2) is at most 50 here: a caller with more hit points than
// that never gains one.
TEST_F(SocialTest, AGnomeHelpsOnlyACallerInBadShape) {
    struct Case {
        int16_t hit_points;
        bool may_gain;
    };
    // With hit_max 100 the draw goes up to 100 / 2 = 50. A caller at 60 is above any draw, while
    // one at 1 is below many of them.
    const Case cases[] = {{60, false}, {1, true}};
    player.hit_max = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hit_points);
        int gains = 0;
        for (int catch_ = 0; catch_ < 30; ++catch_) {
            clear_node_files();
            // Set again before each catch, because a point gained in the last round would
            // otherwise carry over and shift the starting value.
            player.hit_points = c.hit_points;
            ChatAction("Hero", "CATCHGNOME", kEveryNode, 0, 0);
            const std::string said = output();
            const bool gained = player.hit_points == c.hit_points + 1;
            // A catch gives one point or none. The extra sentence must come exactly with the
            // point, while the praise and the arena line come either way.
            EXPECT_TRUE(gained || player.hit_points == c.hit_points);
            EXPECT_EQ(contains(said, "Since you were in such bad shape"), gained) << said;
            EXPECT_TRUE(contains(said, "Good job!  You caught a gnome!\n\r")) << said;
            EXPECT_EQ(chat(2).size(), 1u);
            gains += gained;
        }
        // Works in both directions: 30 catches at 60 points must bring no gain at all, and 30 at 1
        // point must bring at least one.
        EXPECT_EQ(gains > 0, c.may_gain);
    }
}

// At level 1 with 20 hit points at most, g_rand(20) / 2 never exceeds 10.
TEST_F(SocialTest, KorvassiRaisesCharmOneAtATimeUpToItsBound) {
    player.hit_max = 20;
    player.charm = 0;
    for (int tale = 0; tale < 150; ++tale) {
        // Kept because charm builds up from tale to tale, unlike the hit points in the gnome test.
        // Each step is judged against the value just before it, and the message must appear
        // exactly when charm rose.
        const int16_t before = player.charm;
        ChatAction("Hero", "korvassi", kEveryNode, 0, 0);
        const bool raised = player.charm == before + 1;
        EXPECT_TRUE(raised || player.charm == before);
        EXPECT_EQ(output() == "You are getting almost as good looking as the author.\n\r", raised);
    }
    EXPECT_GT(player.charm, 0);
    EXPECT_LE(player.charm, 10);
    // Nothing is cleared between the tales, so one arena line for each of the 150 has piled up,
    // whether charm rose or not.
    EXPECT_EQ(chat(2).size(), 150u);
}

TEST_F(SocialTest, NoRoomToSleepAtFullHealthSendsNothing) {
    player.hit_points = player.hit_max = 100;
    // Finding a place to rest is a matter of chance for a hurt caller, so one refusal would show
    // little. At full health all fifty attempts have to be refused.
    for (int attempt = 0; attempt < 50; ++attempt) {
        ChatAction("Hero", "SLEEP", kEveryNode, 0, 0);
        EXPECT_EQ(output(), "You could not find a place to rest. \n\r");
    }
    EXPECT_FALSE(exists("CHAT.2"));
    EXPECT_FALSE(exists("CHAT.3"));
    EXPECT_EQ(player.hit_points, 100);
}

// With 1 of 2 hit points the nap lasts one second: r = 1 ends well rested, r = 0
// is a rude awakening; both give the one point and never more.
TEST_F(SocialTest, AOneSecondNapEndsWellRestedOrRudelyAtFullHealth) {
    player.hit_max = 2;
    bool rested = false, woken = false;
    // Runs until both endings have been seen, with 200 attempts as the limit so that a missing
    // ending fails the test instead of hanging it.
    for (int attempt = 0; attempt < 200 && !(rested && woken); ++attempt) {
        clear_node_files();
        player.hit_points = 1;
        ChatAction("Hero", "sleep", kEveryNode, 0, 0);
        const std::string said = output();
        // No arena line means that no place was found and no nap began. Such an attempt counts for
        // neither ending.
        if (!exists("CHAT.2")) {
            EXPECT_EQ(said, "You could not find a place to rest. \n\r");
            continue;
        }
        EXPECT_EQ(player.hit_points, 2);
        const auto lines = chat(2);
        // A nap that began sends two lines, one when the caller lies down and one that tells how
        // it ended. The second is what separates the two endings here.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "`Bright Green`Hero `Dark Green`is sleeping in the Arena!\n\r");
        if (lines[1] == "`Bright Green`Hero `Dark Green`is now well rested!\n\r") {
            rested = true;
            EXPECT_EQ(said, "Z\n\rYou feel well rested, and alert. (2  of 2 hit points)\n\r");
        } else {
            woken = true;
            EXPECT_EQ(lines[1], "`Bright Green`Hero `Dark Green`has been wakened!\n\r");
            EXPECT_EQ(said, "Z\n\rYou were rudely awakened.  (2  of 2 hit points)\n\r");
        }
    }
    EXPECT_TRUE(rested);
    EXPECT_TRUE(woken);
}

// With 20 of 100 hit points a nap would run for up to 80 seconds; a waiting key or
// an incoming action ends it at the first check, one point regained.
TEST_F(SocialTest, AKeyOrAnIncomingActionCutsANapShort) {
    struct Case {
        const char* what;
        bool key;
    };
    const Case cases[] = {{"a key", true}, {"an incoming action", false}};
    player.hit_max = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool cut_short = false;
        // Some attempts find no room and some naps are too short to be cut, so the attempt is
        // repeated until one long nap has been interrupted.
        for (int attempt = 0; attempt < 50 && !cut_short; ++attempt) {
            clear_node_files();
            player.hit_points = 20;
            if (c.key) {
                memory_link_type("x");
            } else {
                // An empty file is enough: the sleeper wakes because something waits for node 1,
                // whatever it holds. It must be written after the clearing above, which removes
                // ACTION.1 as well.
                write_file("ACTION.1", "");
            }
            ChatAction("Hero", "SLEEP", kEveryNode, 0, 0);
            const std::string said = output();
            // Drops a key that this attempt did not take, for instance because there was no room,
            // so that it does not wait on into the next one.
            od_clear_keybuffer();
            if (!exists("CHAT.2")) {
                continue; // no room this time
            }
            EXPECT_EQ(player.hit_points, 21);
            // r of 0 or 1 never looks for a waker; any longer nap stops at once.
            if (contains(said, "z")) {
                // A one-second nap prints just "Z"; the small letter appears when the sleep goes
                // on. No other text said here contains it, so it marks a nap that was long enough
                // to be interrupted.
                cut_short = true;
                EXPECT_EQ(said, "Zz\n\rYou were rudely awakened.  (21  of 100 hit points)\n\r");
                EXPECT_EQ(chat(2).back(), "`Bright Green`Hero `Dark Green`has been wakened!\n\r");
            }
        }
        EXPECT_TRUE(cut_short);
    }
}

// A non-player warrior's nap is judged on the caller's figures and heals only the
// warrior, at once: one arena line, which reaches this node too.
TEST_F(SocialTest, ANonPlayerWarriorNapsWithoutWaiting) {
    mark("INCHAT", 1);
    // The caller's 20 of 100 leaves room for a nap, and that is what the decision looks at. The
    // warrior has figures of its own, 10 of 50, so that healing the wrong record would show.
    player.hit_max = 100;
    player.hit_points = 20;
    npc.hit_max = 50;
    bool slept = false;
    for (int attempt = 0; attempt < 50 && !slept; ++attempt) {
        clear_node_files();
        npc.hit_points = 10;
        ChatAction("Grendel", "SLEEP", 1, 1, 1);
        // Holds for a refused nap too: where a caller would be told that there is no place to
        // rest, a warrior's failure passes in silence.
        EXPECT_EQ(output(), "");
        EXPECT_EQ(player.hit_points, 20);
        if (!exists("CHAT.2")) {
            EXPECT_EQ(npc.hit_points, 10);
            continue;
        }
        slept = true;
        // One line and no second about waking, since the warrior's nap is over as soon as it is
        // announced.
        const std::vector<std::string> line = {
            "`Bright Green`Grendel `Dark Green`is sleeping in the Arena!\n\r"};
        EXPECT_EQ(chat(1), line);
        EXPECT_EQ(chat(2), line);
        // The gain is random and may be nothing, so only the bounds are checked: no loss, and no
        // more than hit_max.
        EXPECT_GE(npc.hit_points, 10);
        EXPECT_LE(npc.hit_points, 50);
    }
    EXPECT_TRUE(slept);
}

} // namespace
