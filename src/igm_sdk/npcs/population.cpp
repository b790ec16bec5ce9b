// The non-player warriors of NPC.DAT: how a new one is drawn (level, figures from
// the growth curves, gear, a first name no other warrior has) and the upkeep that
// LASTONE.ON lets run once per new caller.
#include "igm_sdk/npcs/population.h"
#include "igm_sdk/store/error_report.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "door/od.h"
#include "igm_sdk/actions/dispatch.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/nodes/node_files.h"
#include "igm_sdk/npcs/gypsy.h"
#include "igm_sdk/screen/dice.h"
#include "igm_sdk/store/file_names.h"
#include "igm_sdk/store/record_codec.h"
#include "igm_sdk/store/roster.h"
#include "igm_sdk/store/shared_file.h"
#include "igm_sdk/store/warrior.h"
#include "platform/share_open.h"

namespace kelvora {

namespace {

constexpr uint8_t kDead = 5;
constexpr uint8_t kFemale = 5;
constexpr size_t kLastOneSize = 51; // a real_name field, NUL included
// Random draws of a name before the free names are taken in table order.
constexpr int kNameDraws = 100;

const char* const kArmour[kNpcGearNumbers] = {
    "Tattered Coat", "Hooded Cloak",  "Studded Leather", "Ring Mail",    "Chain Mail",
    "Scale Mail",    "Plate Mail",    "Heavy Plate",     "Enchanted",    "Padarn's Armour",
    "Magical Cloak", "Kelvoran Mail", "Kelvoran Plate",  "Dragon Scale", "Minerva's Armour",
};

const char* const kWeapons[kNpcGearNumbers] = {
    "Branch",      "Rusted Dagger",  "Short Sword",   "Org Club",        "Two Handed Sword",
    "Pole Arm",    "Barron's Sword", "Battle Axe",    "Thessa's Mace",   "Double Blade",
    "Demon Blade", "Serpeant Spear", "Enchanted Axe", "Minerva's Blade", "Dragon Lance",
};

struct NameRow {
    const char* female;
    const char* male;
};

const NameRow kNames[kNpcNameRows] = {
    {"Alyssa", "Alexis"},      {"Amabel", "Anastasius"}, {"Bernia", "Balthasar"},
    {"Brunella", "Blaise"},    {"Christabel", "Conan"},  {"Cora", "Cyrus"},
    {"Davina", "Dempsey"},     {"Dysis", "Driscoll"},    {"Elswyth", "Egbert"},
    {"Estelle", "Erastus"},    {"Freda", "Felix"},       {"Fulvia", "Fremont"},
    {"Grazina", "Gaylor"},     {"Gitana", "Guthrie"},    {"Heutte", "Hiram"},
    {"Hypatia", "Hudson"},     {"Isabel", "Ingemar"},    {"Ianthe", "Ivor"},
    {"Juliet", "Jervois"},     {"Jaime", "Justis"},      {"Kendra", "Kedar"},
    {"Kyna", "Kinnard"},       {"Lalota", "Lamont"},     {"Levana", "Lleufer"},
    {"Marcella", "Marcellus"}, {"Maurilla", "Mercer"},   {"Narda", "Northrop"},
    {"Norma", "Nevins"},       {"Orela", "Olaf"},        {"Ofrah", "Osred"},
    {"Pamphila", "Pembroke"},  {"Pyrena", "Prewitt"},    {"Querida", "Quentin"},
    {"Quintessa", "Quinn"},    {"Ramona", "Raleigh"},    {"Rosalina", "Riley"},
    {"Saxona", "Selwyn"},      {"Sybil", "Sigurd"},      {"Tamara", "Terrill"},
    {"Theano", "Tristram"},    {"Ulrica", "Ulysses"},    {"Ursuline", "Uzziah"},
    {"Valda", "Valarius"},     {"Verona", "Vladimir"},   {"Wanda", "Westby"},
    {"Wynne", "Wystan"},       {"Xanthe", "Xavier"},     {"Xene", "Zenos"},
    {"Yasmin", "Yorick"},      {"Yetta", "Yules"},       {"Zelia", "Zach"},
    {"Zohra", "Zeno"},         {"Lady", "The Tramp"},
};

// A figure is e^(rate x f) x scale.
struct Curve {
    double rate;
    double scale;
};
constexpr Curve kHitCurve = {0.569215969839, 6.0845212284};
constexpr Curve kDefenceCurve = {0.502844675667, 5.05128930585};
constexpr Curve kExperienceCurve = {0.876581006215, 2.17653674455};
constexpr Curve kGoldCurve = {0.721893902198, 61.1458701501};

int64_t figure(const Curve& curve, float f) {
    const double value = std::exp(curve.rate * static_cast<double>(f)) * curve.scale;
    // Far beyond any level the game draws; kept finite for the cast.
    return static_cast<int64_t>(std::trunc(std::fmin(value, 9.0e18)));
}

int16_t clamp_word(int64_t value) {
    if (value > INT16_MAX) {
        return INT16_MAX;
    }
    if (value < INT16_MIN) {
        return INT16_MIN;
    }
    return static_cast<int16_t>(value);
}

int32_t clamp_long(int64_t value) {
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

void copy_name(char* field, size_t size, const char* text) {
    std::snprintf(field, size, "%s", text);
}

bool in_roster(const char* name) {
    for (const RosterEntry* entry = list; entry != nullptr; entry = entry->next) {
        if (strcasecmp(entry->name, name) == 0) {
            return true;
        }
    }
    return false;
}

// The first name of a column, in table order, that the roster does not hold.
const char* free_name_of(bool female) {
    for (int row = 0; row < kNpcNameRows; ++row) {
        const char* name = npc_first_name(row, female);
        if (!in_roster(name)) {
            return name;
        }
    }
    return nullptr;
}

// When the draws find nothing free: the warrior's own column in table order, the
// other column, then the last name drawn with a number. The roster is finite, so
// some number is free.
std::string fallback_name(bool female, const char* drawn) {
    if (const char* name = free_name_of(female)) {
        return name;
    }
    if (const char* name = free_name_of(!female)) {
        return name;
    }
    for (int number = 2;; ++number) {
        char numbered[sizeof opponent.plain_name];
        std::snprintf(numbered, sizeof numbered, "%s %d", drawn, number);
        if (!in_roster(numbered)) {
            return numbered;
        }
    }
}

// A first name of the warrior's sex that no warrior of a freshly built roster has.
void draw_name(PlayerRecord& warrior) {
    const bool female = warrior.sex != 0;
    const char* drawn = nullptr;
    for (int draw = 0; draw < kNameDraws; ++draw) {
        drawn = npc_first_name(g_rand(kNpcNameRows - 1), female);
        GetPlayersList(1);
        if (!in_roster(drawn)) {
            copy_name(warrior.plain_name, sizeof warrior.plain_name, drawn);
            copy_name(warrior.name, sizeof warrior.name, warrior.plain_name);
            return;
        }
        // Drawing on would never end.
        if (free_name_of(female) == nullptr) {
            break;
        }
    }
    const std::string name = fallback_name(female, drawn);
    copy_name(warrior.plain_name, sizeof warrior.plain_name, name.c_str());
    copy_name(warrior.name, sizeof warrior.name, warrior.plain_name);
}

// A new warrior in record index: drawn, named "NPC <index>", written, announced.
void create_warrior(int index) {
    MakeNPC();
    std::snprintf(opponent.real_name, sizeof opponent.real_name, "NPC %d", index);
    WritePlayerInfo(&opponent, index, kSourceNpcs);
    ChatAction(opponent.plain_name, "NEW!NPC!", kEveryNode, 1, 0);
}

// LASTONE.ON names the caller who ran the upkeep last; a new caller takes the
// name over and runs it. Held exclusively from the read to the write, so two
// nodes never both let the same caller through.
bool upkeep_is_due() {
    const std::string path = data_file("LASTONE.ON");
    FILE* file = gopen(path.c_str(), kOpenBinary, kExclusive);
    if (file == nullptr) {
        od_printf("`bright red`ERROR Opening LASTONE.ON\n\r");
        od_log_write("ERROR Opening: LASTONE.ON");
        log_refusal(path);
        return false;
    }
    char last[kLastOneSize + 1] = {};
    (void)!std::fread(last, 1, kLastOneSize, file);
    if (strcasecmp(last, player.real_name) == 0) {
        std::fclose(file);
        return false;
    }
    char field[kLastOneSize] = {};
    copy_name(field, sizeof field, player.real_name);
    if (std::fseek(file, 0, SEEK_SET) != 0 ||
        std::fwrite(field, 1, kLastOneSize, file) != kLastOneSize) {
        od_log_write("ERROR Writing: LASTONE.ON");
    }
    std::fclose(file);
    return true;
}

enum class Loaded { warrior, missing, unreadable };

// Record index of NPC.DAT into opponent. A record beyond the end of the file is
// missing (the count was raised); asking GetPlayerInfo for it would greet the
// caller with an invalid-account message.
Loaded load_warrior(int index) {
    std::error_code error;
    const auto size = std::filesystem::file_size(data_file("NPC.DAT"), error);
    if (!error && size < static_cast<uintmax_t>(index + 1) * kHostRecordSize) {
        return Loaded::missing;
    }
    // GetPlayerInfo reports an unopenable file as done and leaves opponent as it
    // was; a stripped name never holds a back-quote, so this one shows it.
    copy_name(opponent.plain_name, sizeof opponent.plain_name, "`");
    if (GetPlayerInfo(&opponent, index, kSourceNpcs) < 0) {
        return Loaded::missing;
    }
    return std::strcmp(opponent.plain_name, "`") == 0 ? Loaded::unreadable : Loaded::warrior;
}

// A living warrior's growth since the last upkeep; its level stays.
void grow(PlayerRecord& warrior) {
    const int level = warrior.level;
    warrior.hit_max = clamp_word(warrior.hit_max + g_rand(warrior.level));
    const int32_t hit_points = warrior.hit_points + g_rand(warrior.hit_max);
    warrior.hit_points = clamp_word(hit_points > warrior.hit_max ? warrior.hit_max : hit_points);
    warrior.gold = clamp_long(int64_t{warrior.gold} + g_rand(clamp_word(level * 10)));
    warrior.bank = clamp_long(int64_t{warrior.bank} + g_rand(clamp_word(level * 100)));
    warrior.experience =
        clamp_long(int64_t{warrior.experience} + int64_t{g_rand(clamp_word(level * 10))} * 10);
    warrior.gems = clamp_word(warrior.gems + g_rand(clamp_word(level / 3)));
}

void keep_up(int index) {
    const Loaded loaded = load_warrior(index);
    if (loaded == Loaded::unreadable) {
        // Writing now would store whatever opponent held under this index.
        return;
    }
    if (loaded == Loaded::missing) {
        // Created, then grown below like the rest.
        create_warrior(index);
    }
    if (opponent.dead == kDead) {
        UpdateGypsy(opponent.gold, g_rand(opponent.gems), 0, 0);
        create_warrior(index);
        return;
    }
    grow(opponent);
    WritePlayerInfo(&opponent, index, kSourceNpcs);
}

} // namespace

const char* npc_first_name(int row, bool female) {
    return female ? kNames[row].female : kNames[row].male;
}

const char* npc_armour_name(int number) {
    return kArmour[number - 1];
}

const char* npc_weapon_name(int number) {
    return kWeapons[number - 1];
}

NpcFigures npc_figures(int level, int jitter) {
    // f is kept in single precision, as the curves were fitted.
    const float f = static_cast<float>(level - 0.1 + jitter / 100.0);
    return {figure(kHitCurve, f), figure(kDefenceCurve, f), figure(kExperienceCurve, f),
            figure(kGoldCurve, f)};
}

int16_t npc_word(int64_t value) {
    if (value >= INT16_MIN && value <= INT16_MAX) {
        return static_cast<int16_t>(value);
    }
    // 32000 + 2500 would itself overflow the field.
    return clamp_word(32000 + g_rand(2500));
}

void MakeNPC() {
    PlayerRecord& warrior = opponent;
    // A new warrior takes its record index over: whatever could not be read of
    // the one before is no longer kept for it.
    warrior.host_unread = false;
    warrior.pack_unread = false;
    warrior.dead = 0;
    warrior.on_now = 1;
    warrior.married = -1;
    warrior.sex = g_rand(2) == 1 ? kFemale : 0;
    warrior.level = static_cast<int16_t>(g_rand(11) + 1);
    const NpcFigures figures = npc_figures(warrior.level, g_rand(40));
    warrior.hit_max = npc_word(figures.hit_max);
    warrior.hit_points = warrior.hit_max;
    warrior.defence = npc_word(figures.defence);
    warrior.strength = npc_word(figures.defence);
    warrior.experience = clamp_long(figures.experience);
    warrior.gold = clamp_long(figures.gold);
    warrior.bank = clamp_long(figures.gold);
    warrior.gems = g_rand(warrior.level);
    warrior.lays = g_rand(static_cast<int16_t>(2 * warrior.level));
    warrior.skill_class = static_cast<uint8_t>(g_rand(3));
    warrior.kids = g_rand(warrior.level);
    warrior.armour_num = static_cast<int16_t>(warrior.level + g_rand(3));
    copy_name(warrior.armour, sizeof warrior.armour, npc_armour_name(warrior.armour_num));
    warrior.weapon_num = static_cast<int16_t>(warrior.level + g_rand(3));
    copy_name(warrior.weapon, sizeof warrior.weapon, npc_weapon_name(warrior.weapon_num));
    draw_name(warrior);
}

void InitNPC() {
    if (!file_exists(data_file("NPC.DAT").c_str())) {
        // The first run ever: the caller's own record is the template.
        GetPlayerInfo(&opponent, lord.account, kSourceCallers);
        for (int index = 0; index < total_npcs; ++index) {
            create_warrior(index);
        }
        return;
    }
    if (!upkeep_is_due()) {
        return;
    }
    for (int index = 0; index < total_npcs; ++index) {
        keep_up(index);
    }
}

} // namespace kelvora
