// The records the kit's subsystems pass around: a warrior, the host's node
// information, the messages between nodes, the presence marker, an item of the
// catalogue and an entry of the roster. Their byte layouts on disk live in
// store/record_codec.h; these are the in-memory forms.
#pragma once

#include <cstdint>

namespace kelvora {

constexpr int kInventorySlots = 20;
constexpr int kDescriptionLines = 6;
constexpr int kTextSlotSize = 120; // a text that crosses between nodes, NUL included
// Room to compose such a text before it is fitted into its slot, so a long name
// cannot cut off its line end.
constexpr int kComposedTextSize = 256;

// One warrior: a caller, another caller, or a non-player warrior. Texts are
// NUL-terminated; the sizes are the stored sizes plus one.
struct PlayerRecord {
    char name[21];       // as the host stores it, with its colour codes
    char plain_name[21]; // name without colour codes (never stored)
    char real_name[51];
    int16_t hit_points;
    int16_t host_word1;
    int16_t host_word2;
    int16_t hit_max;
    int16_t weapon_num;
    char weapon[21];
    int16_t seen_master;
    int16_t forest_fights;
    int16_t player_fights;
    int32_t gold;
    int32_t bank;
    int16_t defence;
    int16_t strength;
    int16_t charm;
    int16_t seen_dragon;
    int16_t seen_violet;
    int16_t level;
    int16_t last_day_played;
    char armour[21];
    int16_t armour_num;
    uint8_t dead;
    uint8_t in_inn;
    int16_t gems;
    int32_t experience;
    uint8_t sex;
    uint8_t seen_bard;
    int16_t last_reincarnated;
    int16_t lays;
    int16_t host_word3;
    uint8_t on_now;
    int16_t stat_day;
    char time_on[6];
    uint8_t skill_class;
    int16_t horse;
    char host_text[26];
    int16_t married;
    int16_t kids;
    int16_t wins;
    uint8_t death_knight;
    uint8_t mystical;
    uint8_t thieving;
    uint8_t death_knight_uses;
    uint8_t mystical_uses;
    uint8_t thieving_uses;
    uint8_t host_byte1;
    int16_t host_word4;
    int32_t host_long1;
    int16_t player_kills;
    int16_t weird_event;
    uint8_t done_secret;
    uint8_t flirted;
    uint8_t host_byte2;
    uint8_t host_byte3;
    uint8_t host_byte4;
    // Never stored.
    int16_t account;
    int16_t is_npc;
    // The parts that could not be read for account (a file missing, held past the
    // retries, unreadable): what they hold here is not that warrior's, so they are
    // never written back over what the files keep.
    bool host_unread;
    bool pack_unread;
    // The inventory record.
    int16_t items[kInventorySlots];
    int16_t item_counts[kInventorySlots];
    char description[kDescriptionLines][80];
    char death_cry[80];
    char victory_cry[80];
    int16_t resurrections;
    int16_t last_reset_day;
};

// What the host's node information file gives that the toolkit does not keep.
struct LordInfo {
    int16_t fairy;
    int16_t clean_mode;
    int16_t account;
    char first_name[25];
    char last_name[25];
    int32_t port_rate;
    int32_t locked_rate;
    char port_digit;
    // Line 13, kept byte for byte so it goes back to the host as it came.
    char status_line[256];
};

// One message to a node: three texts for the receiving screen and the changes to
// add to the receiver's warrior.
struct ActionRecord {
    char text1[kTextSlotSize];
    char text2[kTextSlotSize];
    char text3[kTextSlotSize];
    int16_t hit_points;
    int16_t hit_max;
    int16_t charm;
    int32_t experience;
    int32_t gold;
    int32_t bank;
    int16_t lays;
    int16_t kids;
    int16_t strength;
    int16_t defence;
    int16_t forest_fights;
    int16_t player_fights;
    int16_t gems;
};

// The content of ZUL_IGMS.<node>: who is on the node and in which module.
struct PresenceRecord {
    char plain_name[21];
    char module_name[40]; // not necessarily terminated on disk; kept terminated here
    int16_t account;
};

// An item of the catalogue.
struct TreasureRecord {
    char name[31];
    char text[8][80];
    int16_t picture;
    int16_t unused1;
    int32_t sale_gold;
    int16_t sale_gems;
    int16_t unused2;
    int16_t found_uses;
    int16_t defence_dice;
    int16_t strength_dice;
    int16_t hit_points_dice;
    int16_t hit_max_dice;
    int16_t charm_dice;
    int16_t gold_dice;
    int16_t gems_dice;
    int16_t experience_dice;
};

// One warrior of the roster.
struct RosterEntry {
    char name[21];
    int16_t is_npc;
    int16_t account;
    RosterEntry* next;
};

// One temporary spell bonus: what it added and the minutes left when cast.
struct SpellSlot {
    int16_t amount;
    int16_t minutes;
};
enum SpellSlotIndex { kSpellDefence = 0, kSpellStrength = 1, kSpellHitPoints = 2 };

} // namespace kelvora
