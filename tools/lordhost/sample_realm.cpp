// The sample realm: a table of LORD-style warriors turned into host records,
// and the node files the host game writes for each node before it starts a
// module.
#include "sample_realm.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "args.h"
#include "commands.h"
#include "host_files.h"

namespace kelvora::lordhost {

namespace {

// Turns warriors into PlayerRecords and writes them, together with the per-node files, into one
// LORD directory. command_make checks the arguments and hands over to make_lord_dir, which builds
// each record through sample_warrior and saves the whole list before any node file. A record comes
// from the fixed table while the account is below kNamedWarriors, and from a formula after that.
// Account numbers tie it all together: they are the table index, the position in the record list
// and, less one, the node number of the caller.
constexpr uint8_t kFemale = 5;
constexpr int kHostDay = 212; // the host's day counter on the sample realm

// Both names are borrowed pointers. Table rows point at literals, while numbered warriors point
// into strings that the caller of numbered_warrior must keep alive.
struct SampleWarrior {
    const char* name; // with the host's colour codes where the player chose them
    const char* real_name;
    int level;
    uint8_t sex;
    uint8_t skill_class; // 1 Death Knight, 2 Mystical, 3 Thieving
    int16_t married;     // spouse's account, -1 single
    int16_t horse;
    int32_t gold;
    int32_t bank;
    int health; // hit points in percent of the maximum
};

// A row's position is its account, so reordering rows breaks the marriages: Lady Rowena (account
// 1) names 4, and Kord Ironfist (account 4) names 1. Keep level within 1 to 12 and skill_class
// within 1 to 3, since both index arrays unchecked.
const SampleWarrior kSampleWarriors[] = {
    {"`2Sir `0Galahad", "Gordon Hale", 7, 0, 1, -1, 1, 2450, 18000, 100},
    {"Lady Rowena", "Rachel Moore", 5, kFemale, 2, 4, 0, 830, 5200, 100},
    {"Brannoc", "Brian Nolan", 12, 0, 3, -1, 0, 41000, 250000, 100},
    {"Mirelle the Fair", "Mary Ellis", 3, kFemale, 2, -1, 0, 120, 0, 100},
    {"Kord Ironfist", "Kevin Ward", 9, 0, 1, 1, 0, 6700, 32000, 60},
    {"Thistle", "Tom Bishop", 1, 0, 3, -1, 0, 15, 0, 50},
    {"Ysolde", "Yvonne Carter", 10, kFemale, 1, -1, 0, 9100, 77000, 100},
    {"Grimwald", "Greg Walsh", 2, 0, 2, -1, 0, 300, 150, 100},
};
constexpr int kNamedWarriors = static_cast<int>(std::size(kSampleWarriors));

// LORD's weapons and armour by level.
const char* const kWeapons[] = {"Stick",        "Dagger",        "Short Sword",   "Long Sword",
                                "Huge Axe",     "Bone Cruncher", "Twin Swords",   "Power Axe",
                                "Able's Sword", "Wan's Weapon",  "Spear Of Gold", "Crystal Shard"};
const char* const kArmours[] = {
    "Coat",          "Heavy Coat",       "Leather Vest",     "Bronze Armour",
    "Iron Armour",   "Graphite Armour",  "Erdrick's Armour", "Armour of Death",
    "Able's Armour", "Full Body Armour", "Blood Armour",     "Magic Protection"};

// N is deduced from the array, so the size cannot be passed wrongly. Text longer than N - 1
// characters is cut.
template <size_t N>
void set_text(char (&field)[N], const std::string& text) {
    // Clearing the whole field first supplies the terminating zero, which copy does not write, and
    // leaves no stale bytes behind a short text.
    std::memset(field, 0, N);
    text.copy(field, N - 1);
}

// The warriors past the named ones get plain numbered names.
SampleWarrior numbered_warrior(int account, std::string& name, std::string& real_name) {
    // The text goes into the caller's strings because the returned struct keeps pointers to them;
    // locals here would dangle. Account 8, for example, becomes "Warrior 9" with level 8 % 12 + 1
    // = 9, skill class 8 % 3 + 1 = 3 and 900 gold.
    name = "Warrior " + std::to_string(account + 1);
    real_name = "Caller " + std::to_string(account + 1);
    return {name.c_str(),
            real_name.c_str(),
            account % 12 + 1,
            0,
            static_cast<uint8_t>(account % 3 + 1),
            -1,
            0,
            100 * (account + 1),
            0,
            100};
}

std::string first_word(const std::string& text) {
    // Without a blank, find gives npos and substr returns the whole text.
    return text.substr(0, text.find(' '));
}

std::string after_first_word(const std::string& text) {
    const size_t blank = text.find(' ');
    return blank == std::string::npos ? "" : text.substr(blank + 1);
}

} // namespace

PlayerRecord sample_warrior(int account) {
    // Declared before warrior so that the pointers a numbered warrior holds stay valid until the
    // record is filled.
    std::string numbered_name;
    std::string numbered_real_name;
    const SampleWarrior warrior =
        account < kNamedWarriors ? kSampleWarriors[account]
                                 : numbered_warrior(account, numbered_name, numbered_real_name);
    const int level = warrior.level;
    // Zeroing matters: fields not set below, such as the two skills outside the warrior's class,
    // stay 0.
    PlayerRecord rec = {};
    set_text(rec.name, warrior.name);
    set_text(rec.plain_name, plain_text(warrior.name));
    set_text(rec.real_name, warrior.real_name);
    // Figures grow linearly from level 1. Kord Ironfist at level 9 gets 20 + 15 * 8 = 140 hit
    // points at most, and 60 percent health leaves him 84.
    rec.hit_max = static_cast<int16_t>(20 + 15 * (level - 1));
    rec.hit_points = static_cast<int16_t>(rec.hit_max * warrior.health / 100);
    rec.weapon_num = static_cast<int16_t>(level);
    set_text(rec.weapon, kWeapons[level - 1]);
    set_text(rec.armour, kArmours[level - 1]);
    rec.armour_num = static_cast<int16_t>(level);
    rec.forest_fights = 15;
    rec.player_fights = 3;
    rec.gold = warrior.gold;
    rec.bank = warrior.bank;
    rec.strength = static_cast<int16_t>(10 + 12 * (level - 1));
    rec.defence = static_cast<int16_t>(1 + 9 * (level - 1));
    rec.charm = static_cast<int16_t>(4 + level);
    rec.level = static_cast<int16_t>(level);
    rec.last_day_played = kHostDay;
    rec.gems = static_cast<int16_t>(2 * level);
    // Grows with the square of the level, 22050 at level 7 and 64800 at level 12, the latter too
    // large for 16 bits.
    rec.experience = 450L * level * level;
    rec.sex = warrior.sex;
    rec.seen_master = level > 1 ? 5 : 0;
    rec.stat_day = kHostDay;
    set_text(rec.time_on, "19:42");
    rec.skill_class = warrior.skill_class;
    rec.horse = warrior.horse;
    rec.married = warrior.married;
    // Tests for 0 or more because account 0 is a valid spouse; -1 means single.
    rec.kids = warrior.married >= 0 ? 1 : 0;
    rec.wins = level == 12 ? 1 : 0;
    // Integer division: levels 6 and 7 both give 4.
    const uint8_t skill = static_cast<uint8_t>(level / 2 + 1);
    // Both tables follow the order of skill_class, so class 1 picks index 0. The warrior gets
    // points and uses in that one skill.
    uint8_t* const skills[] = {&rec.death_knight, &rec.mystical, &rec.thieving};
    uint8_t* const uses[] = {&rec.death_knight_uses, &rec.mystical_uses, &rec.thieving_uses};
    *skills[warrior.skill_class - 1] = skill;
    *uses[warrior.skill_class - 1] = skill;
    rec.account = static_cast<int16_t>(account);
    return rec;
}

bool write_node_file(const std::string& lord_dir, int node) {
    // Only a fourth line starting with PORT would matter to the module.
    char text[256];
    std::snprintf(text, sizeof text,
                  "L.O.R.D. node %d set-up, written by lordhost\n"
                  "DROPFILE DOOR.SYS\n"
                  "FOSSIL YES\n"
                  "LOCKED 0\n",
                  node);
    return write_file(lord_dir + "NODE" + std::to_string(node) + ".DAT", text);
}

bool write_info_file(const std::string& lord_dir, int node, int account, const PlayerRecord& rec,
                     bool ansi) {
    const std::string real_name = rec.real_name;
    // Stripped of colour codes here, so the alias and the status line below carry plain text.
    const std::string alias = plain_text(rec.name);
    char status[128];
    std::snprintf(status, sizeof status, "%s - Level %d - L.O.R.D. node %d", alias.c_str(),
                  rec.level, node);
    std::string text;
    // The lines carry no labels, so their order is the format. "Gordon Hale" fills two of them,
    // "Gordon" and "Hale"; a single-word name leaves the second blank but still present.
    const std::string lines[] = {
        std::to_string(account),
        ansi ? "3" : "1",
        "RIP NO",
        "FAIRY NO",
        "60",
        alias,
        first_word(real_name),
        after_first_word(real_name),
        "0",
        "0",
        "0",
        "FOSSIL",
        status,
        "CLEAN MODE OFF",
    };
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return write_file(lord_dir + "INFO." + std::to_string(node), text);
}

bool make_lord_dir(const std::string& lord_dir, int players, int nodes) {
    std::error_code failed;
    // A directory that already exists is no error, so the command can be run again over it.
    std::filesystem::create_directories(lord_dir, failed);
    if (failed) {
        std::fprintf(stderr, "lordhost: cannot make %s: %s\n", lord_dir.c_str(),
                     failed.message().c_str());
        return false;
    }
    // Each node's caller is account node - 1, so there must be at least as many records as nodes
    // for records[node - 1] below to exist.
    if (players < nodes) {
        players = nodes;
    }
    std::vector<PlayerRecord> records;
    for (int account = 0; account < players; ++account) {
        records.push_back(sample_warrior(account));
    }
    // The first failure stops all later writes, but files already written stay in place.
    bool done = write_host_records(lord_dir, records) && write_file(lord_dir + "3RDPARTY.DAT", "");
    for (int node = 1; done && node <= nodes; ++node) {
        done = write_info_file(lord_dir, node, node - 1, records[node - 1]) &&
               write_node_file(lord_dir, node);
    }
    if (!done) {
        std::fprintf(stderr, "lordhost: cannot write the files of %s\n", lord_dir.c_str());
        return false;
    }
    std::printf("LORD directory %s: %d players, nodes 1-%d\n", lord_dir.c_str(), players, nodes);
    return true;
}

int command_make(const std::vector<std::string>& words) {
    Args args;
    std::string error;
    int players = 0;
    int nodes = 0;
    // parse_args must run first because option_number reads the args it fills. The limit of 32000
    // players keeps the highest account, 31999, within the record's 16-bit field.
    if (!parse_args(words, {"--players", "--nodes"}, {}, args, error) ||
        !option_number(args, "--players", kNamedWarriors, 1, 32000, players, error) ||
        !option_number(args, "--nodes", 1, 1, 9999, nodes, error) || args.positional.size() != 1) {
        // With a wrong count of directories alone, error is empty and the usage line stands by
        // itself.
        std::fprintf(stderr, "%s%susage: lordhost make <lord-dir> [--players N] [--nodes N]\n",
                     error.c_str(), error.empty() ? "" : "\n");
        return 2;
    }
    return make_lord_dir(absolute_dir(args.positional[0]), players, nodes) ? 0 : 1;
}

} // namespace kelvora::lordhost
