// The byte layout of every stored and sent record, written down as tables of
// fields (disk offset, kind, width, the in-memory member). One table drives both
// directions, so an encoder and its decoder cannot disagree, and a compile-time
// check proves each table covers its record without gaps or overlaps.
#include "igm_sdk/store/record_codec.h"

#include <cstddef>
#include <cstring>

namespace kelvora {

namespace {

// Chooses how decode_fields and encode_fields move one field; a new kind needs a case in both
// switches and, if it is a number, a place in the number test of covers.
enum class Kind : uint8_t {
    u8,
    i16,
    i32,
    counted_text, // a length byte, then width characters (the host's texts)
    zero_text,    // width bytes holding a text that ends at its first NUL, if any
};

// One table row. Because the member is kept as an offset rather than a pointer, the same two loops
// serve every record type. The width must be entered to agree with the kind: 1 for u8, 2 for i16,
// 4 for i32, and for counted_text the characters without the length byte.
struct Field {
    uint16_t at; // offset in the record on disk
    Kind kind;
    uint16_t width;  // bytes of a number, characters of a text
    size_t member;   // offset of the member in the in-memory record
    size_t capacity; // size of the member
};

// The bytes a field takes on disk. The name at 0 with width 20 takes 21, so real_name starts at
// 21; its 50 characters take 51, so hit_points starts at 72.
constexpr size_t disk_size(const Field& field) {
    return field.kind == Kind::counted_text ? field.width + 1u : field.width;
}

// Each field begins where the one before it ended, numbers fill their members
// exactly, and counted texts have room for their terminator.
template <size_t N>
constexpr bool covers(const Field (&fields)[N], size_t begin, size_t end) {
    // The offset the next row must have; begin is not always 0, since the inventory table starts
    // behind its item pairs.
    size_t next = begin;
    for (const Field& field : fields) {
        if (field.at != next) {
            return false;
        }
        const bool number =
            field.kind == Kind::u8 || field.kind == Kind::i16 || field.kind == Kind::i32;
        // The casts in the two loops move a whole number at once, so a member of another size
        // would be half filled or overrun.
        if (number && field.capacity != field.width) {
            return false;
        }
        // Zero texts are left out of this test on purpose: their width may equal or differ from
        // the member's size, and store_text and text_length cut to whichever is tighter.
        if (field.kind == Kind::counted_text && field.capacity != field.width + 1u) {
            return false;
        }
        next += disk_size(field);
    }
    // Catches a row missing at the end of a table, which the loop alone would let through.
    return next == end;
}

#define KV_FIELD(type, at, kind, width, member)                                                    \
    Field {                                                                                        \
        at, Kind::kind, width, offsetof(type, member), sizeof(type::member)                        \
    }
// One line of a two-dimensional text member, addressed as index times line_size: index 2 of
// 80-byte lines lies 160 bytes into the member. The line_size must be the array's real inner
// dimension, as nothing here compares the two.
#define KV_LINE(type, at, width, member, index, line_size)                                         \
    Field {                                                                                        \
        at, Kind::zero_text, width, offsetof(type, member) + (index) * (line_size), line_size      \
    }

// PLAYER.DAT and NPC.DAT, 236 bytes.
#define HOST(at, kind, width, member) KV_FIELD(PlayerRecord, at, kind, width, member)
// The layout is packed, so numbers fall on odd offsets (gold at 109) and have to be moved byte by
// byte. Members such as host_word1 are carried both ways so that a record read and written back
// keeps their values.
constexpr Field kHostFields[] = {
    HOST(0, counted_text, 20, name),
    HOST(21, counted_text, 50, real_name),
    HOST(72, i16, 2, hit_points),
    HOST(74, i16, 2, host_word1),
    HOST(76, i16, 2, host_word2),
    HOST(78, i16, 2, hit_max),
    HOST(80, i16, 2, weapon_num),
    HOST(82, counted_text, 20, weapon),
    HOST(103, i16, 2, seen_master),
    HOST(105, i16, 2, forest_fights),
    HOST(107, i16, 2, player_fights),
    HOST(109, i32, 4, gold),
    HOST(113, i32, 4, bank),
    HOST(117, i16, 2, defence),
    HOST(119, i16, 2, strength),
    HOST(121, i16, 2, charm),
    HOST(123, i16, 2, seen_dragon),
    HOST(125, i16, 2, seen_violet),
    HOST(127, i16, 2, level),
    HOST(129, i16, 2, last_day_played),
    HOST(131, counted_text, 20, armour),
    HOST(152, i16, 2, armour_num),
    HOST(154, u8, 1, dead),
    HOST(155, u8, 1, in_inn),
    HOST(156, i16, 2, gems),
    HOST(158, i32, 4, experience),
    HOST(162, u8, 1, sex),
    HOST(163, u8, 1, seen_bard),
    HOST(164, i16, 2, last_reincarnated),
    HOST(166, i16, 2, lays),
    HOST(168, i16, 2, host_word3),
    HOST(170, u8, 1, on_now),
    HOST(171, i16, 2, stat_day),
    HOST(173, counted_text, 5, time_on),
    HOST(179, u8, 1, skill_class),
    HOST(180, i16, 2, horse),
    HOST(182, counted_text, 25, host_text),
    HOST(208, i16, 2, married),
    HOST(210, i16, 2, kids),
    HOST(212, i16, 2, wins),
    HOST(214, u8, 1, death_knight),
    HOST(215, u8, 1, mystical),
    HOST(216, u8, 1, thieving),
    HOST(217, u8, 1, death_knight_uses),
    HOST(218, u8, 1, mystical_uses),
    HOST(219, u8, 1, thieving_uses),
    HOST(220, u8, 1, host_byte1),
    HOST(221, i16, 2, host_word4),
    HOST(223, i32, 4, host_long1),
    HOST(227, i16, 2, player_kills),
    HOST(229, i16, 2, weird_event),
    HOST(231, u8, 1, done_secret),
    HOST(232, u8, 1, flirted),
    HOST(233, u8, 1, host_byte2),
    HOST(234, u8, 1, host_byte3),
    HOST(235, u8, 1, host_byte4),
};
static_assert(covers(kHostFields, 0, kHostRecordSize));

// PLAYERS.INV and NPCS.INV after the 20 (item, count) pairs; the owner check
// byte at 719 closes the record. Line 6 and the victory cry are stored cut short.
constexpr size_t kSlotPairsSize = kInventorySlots * 4;
// This byte stays outside the table because it has no member of its own: encoding takes it from
// real_name and decoding hands it back as the result.
constexpr size_t kOwnerCheckOffset = 719;
// Offsets count from the start of the whole record, not from the end of the pairs, so both
// directions pass the unshifted buffer. The cut sixth line ends at 480 + 78 = 558, where
// resurrections begins.
constexpr Field kInventoryFields[] = {
    KV_LINE(PlayerRecord, 80, 80, description, 0, 80),
    KV_LINE(PlayerRecord, 160, 80, description, 1, 80),
    KV_LINE(PlayerRecord, 240, 80, description, 2, 80),
    KV_LINE(PlayerRecord, 320, 80, description, 3, 80),
    KV_LINE(PlayerRecord, 400, 80, description, 4, 80),
    KV_LINE(PlayerRecord, 480, 78, description, 5, 80),
    HOST(558, i16, 2, resurrections),
    HOST(560, zero_text, 80, death_cry),
    HOST(640, zero_text, 77, victory_cry),
    HOST(717, i16, 2, last_reset_day),
};
// Ties the table to the slot count as well: a different kInventorySlots moves the expected start
// away from 80 and stops the build.
static_assert(covers(kInventoryFields, kSlotPairsSize, kOwnerCheckOffset));
#undef HOST

// One message of an ACTION.<n> queue, 392 bytes.
#define ACTION(at, kind, width, member) KV_FIELD(ActionRecord, at, kind, width, member)
// The three texts fill bytes 0 to 359 and the numbers follow without padding, which puts the
// 32-bit experience at 366.
constexpr Field kActionFields[] = {
    ACTION(0, zero_text, 120, text1),   ACTION(120, zero_text, 120, text2),
    ACTION(240, zero_text, 120, text3), ACTION(360, i16, 2, hit_points),
    ACTION(362, i16, 2, hit_max),       ACTION(364, i16, 2, charm),
    ACTION(366, i32, 4, experience),    ACTION(370, i32, 4, gold),
    ACTION(374, i32, 4, bank),          ACTION(378, i16, 2, lays),
    ACTION(380, i16, 2, kids),          ACTION(382, i16, 2, strength),
    ACTION(384, i16, 2, defence),       ACTION(386, i16, 2, forest_fights),
    ACTION(388, i16, 2, player_fights), ACTION(390, i16, 2, gems),
};
static_assert(covers(kActionFields, 0, kActionRecordSize));
#undef ACTION

// ZUL_IGMS.<n>, 63 bytes.
#define PRESENCE(at, kind, width, member) KV_FIELD(PresenceRecord, at, kind, width, member)
constexpr Field kPresenceFields[] = {
    PRESENCE(0, zero_text, 21, plain_name),
    PRESENCE(21, zero_text, 40, module_name),
    PRESENCE(61, i16, 2, account),
};
static_assert(covers(kPresenceFields, 0, kPresenceRecordSize));
#undef PRESENCE

// One item of TREASURE.DAT or SPECIAL.DAT, 701 bytes.
#define TREASURE(at, kind, width, member) KV_FIELD(TreasureRecord, at, kind, width, member)
// The eight text lines run from 31 to 31 + 8 * 80 = 671, where picture starts. The unused words
// keep their rows because covers accepts no gap.
constexpr Field kTreasureFields[] = {
    TREASURE(0, zero_text, 31, name),
    KV_LINE(TreasureRecord, 31, 80, text, 0, 80),
    KV_LINE(TreasureRecord, 111, 80, text, 1, 80),
    KV_LINE(TreasureRecord, 191, 80, text, 2, 80),
    KV_LINE(TreasureRecord, 271, 80, text, 3, 80),
    KV_LINE(TreasureRecord, 351, 80, text, 4, 80),
    KV_LINE(TreasureRecord, 431, 80, text, 5, 80),
    KV_LINE(TreasureRecord, 511, 80, text, 6, 80),
    KV_LINE(TreasureRecord, 591, 80, text, 7, 80),
    TREASURE(671, i16, 2, picture),
    TREASURE(673, i16, 2, unused1),
    TREASURE(675, i32, 4, sale_gold),
    TREASURE(679, i16, 2, sale_gems),
    TREASURE(681, i16, 2, unused2),
    TREASURE(683, i16, 2, found_uses),
    TREASURE(685, i16, 2, defence_dice),
    TREASURE(687, i16, 2, strength_dice),
    TREASURE(689, i16, 2, hit_points_dice),
    TREASURE(691, i16, 2, hit_max_dice),
    TREASURE(693, i16, 2, charm_dice),
    TREASURE(695, i16, 2, gold_dice),
    TREASURE(697, i16, 2, gems_dice),
    TREASURE(699, i16, 2, experience_dice),
};
static_assert(covers(kTreasureFields, 0, kTreasureRecordSize));
#undef TREASURE
#undef KV_LINE
#undef KV_FIELD

// A text of at most limit characters into a member of capacity bytes: always
// terminated, the rest of the member cleared so a record re-encodes the same.
void store_text(char* out, size_t capacity, const uint8_t* text, size_t limit) {
    size_t length = 0;
    // One byte of the member is kept for the terminator. A limit of 78 into 80 bytes keeps 78
    // characters, while 80 into 80 keeps only 79.
    const size_t room = limit < capacity ? limit : capacity - 1;
    // The room is tested before the byte is read, so a text without a NUL is not read past its
    // limit. A NUL inside a counted text ends it early too.
    while (length < room && text[length] != 0) {
        ++length;
    }
    std::memcpy(out, text, length);
    // Since length is at most capacity - 1, this clears at least one byte, and that byte is the
    // terminator.
    std::memset(out + length, 0, capacity - length);
}

// The characters of a member's text: at most limit, and never the member's last
// byte, which belongs to the terminator even when a caller left none there.
size_t text_length(const char* text, size_t capacity, size_t limit) {
    return strnlen(text, limit < capacity ? limit : capacity - 1);
}

// Fills just the members named in the table and leaves the others alone, so the host and inventory
// tables can fill the same PlayerRecord one after the other. The void pointer hides the type:
// record must be the struct the table was built from, and bytes must hold the full record.
template <size_t N>
void decode_fields(const Field (&fields)[N], const uint8_t* bytes, void* record) {
    unsigned char* base = static_cast<unsigned char*>(record);
    for (const Field& field : fields) {
        const uint8_t* at = bytes + field.at;
        unsigned char* member = base + field.member;
        switch (field.kind) {
        case Kind::u8:
            *member = *at;
            break;
        case Kind::i16:
            *reinterpret_cast<int16_t*>(member) = get_le16(at);
            break;
        case Kind::i32:
            *reinterpret_cast<int32_t*>(member) = get_le32(at);
            break;
        case Kind::counted_text:
            // The length byte comes from the file and may exceed the field: 255 in a 20-character
            // name is read as 20, which keeps the copy out of the next field.
            store_text(reinterpret_cast<char*>(member), field.capacity, at + 1,
                       at[0] < field.width ? at[0] : field.width);
            break;
        case Kind::zero_text:
            store_text(reinterpret_cast<char*>(member), field.capacity, at, field.width);
            break;
        }
    }
}

// Every byte the table covers is written, padding included, so the caller may pass an
// uninitialised buffer.
template <size_t N>
void encode_fields(const Field (&fields)[N], const void* record, uint8_t* bytes) {
    const unsigned char* base = static_cast<const unsigned char*>(record);
    for (const Field& field : fields) {
        uint8_t* at = bytes + field.at;
        const unsigned char* member = base + field.member;
        switch (field.kind) {
        case Kind::u8:
            *at = *member;
            break;
        case Kind::i16:
            put_le16(at, *reinterpret_cast<const int16_t*>(member));
            break;
        case Kind::i32:
            put_le32(at, *reinterpret_cast<const int32_t*>(member));
            break;
        case Kind::counted_text: {
            const char* text = reinterpret_cast<const char*>(member);
            const size_t length = text_length(text, field.capacity, field.width);
            at[0] = static_cast<uint8_t>(length);
            std::memcpy(at + 1, text, length);
            // Clears what follows the text, so no leftover buffer contents reach the disk.
            std::memset(at + 1 + length, 0, field.width - length);
            break;
        }
        case Kind::zero_text: {
            const char* text = reinterpret_cast<const char*>(member);
            const size_t length = text_length(text, field.capacity, field.width);
            std::memcpy(at, text, length);
            // A text that fills the width gets no NUL on disk: 78 characters in the sixth
            // description line leave nothing to clear, and decoding then stops at the width.
            std::memset(at + length, 0, field.width - length);
            break;
        }
        }
    }
}

} // namespace

int16_t get_le16(const uint8_t* bytes) {
    // Going through uint16_t restores the sign: the bytes FE FF give 0xFFFE, which becomes -2.
    return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}

int32_t get_le32(const uint8_t* bytes) {
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or
    // more would be shifted into the sign bit.
    const uint32_t value =
        static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
        (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    return static_cast<int32_t>(value);
}

void put_le16(uint8_t* bytes, int16_t value) {
    const uint16_t bits = static_cast<uint16_t>(value);
    bytes[0] = static_cast<uint8_t>(bits & 0xFF);
    bytes[1] = static_cast<uint8_t>(bits >> 8);
}

void put_le32(uint8_t* bytes, int32_t value) {
    // Shifting the unsigned bits gives the same bytes for negative values on any host. 1000 is
    // 0x3E8 and is stored as E8 03 00 00.
    const uint32_t bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>((bits >> (8 * i)) & 0xFF);
    }
}

// Reads a single counted text without decoding its record. Here capacity counts characters without
// the terminator, unlike in store_text, so out needs capacity + 1 bytes: 21 for a 20-character
// name.
void decode_host_text(const uint8_t* bytes, size_t capacity, char* out) {
    store_text(out, capacity + 1, bytes + 1, bytes[0] < capacity ? bytes[0] : capacity);
}

void decode_host_record(const uint8_t* bytes, PlayerRecord& rec) {
    decode_fields(kHostFields, bytes, &rec);
}

void encode_host_record(const PlayerRecord& rec, uint8_t* bytes) {
    encode_fields(kHostFields, &rec, bytes);
}

// The returned owner check is neither stored in rec nor compared here; that is left to the caller.
// The name members are not touched.
uint8_t decode_inventory_record(const uint8_t* bytes, PlayerRecord& rec) {
    for (int slot = 0; slot < kInventorySlots; ++slot) {
        // On disk item and count alternate, in memory they are two arrays: slot 3 has its item at
        // byte 12 and its count at 14.
        rec.items[slot] = get_le16(bytes + slot * 4);
        rec.item_counts[slot] = get_le16(bytes + slot * 4 + 2);
    }
    decode_fields(kInventoryFields, bytes, &rec);
    return bytes[kOwnerCheckOffset];
}

void encode_inventory_record(const PlayerRecord& rec, uint8_t* bytes) {
    for (int slot = 0; slot < kInventorySlots; ++slot) {
        put_le16(bytes + slot * 4, rec.items[slot]);
        put_le16(bytes + slot * 4 + 2, rec.item_counts[slot]);
    }
    encode_fields(kInventoryFields, &rec, bytes);
    // real_name is not part of the inventory layout, so rec must already hold the host record's
    // names, or the check byte will not match its owner.
    bytes[kOwnerCheckOffset] = static_cast<uint8_t>(rec.real_name[0]);
}

void decode_action_record(const uint8_t* bytes, ActionRecord& rec) {
    decode_fields(kActionFields, bytes, &rec);
}

void encode_action_record(const ActionRecord& rec, uint8_t* bytes) {
    encode_fields(kActionFields, &rec, bytes);
}

void decode_presence_record(const uint8_t* bytes, PresenceRecord& rec) {
    decode_fields(kPresenceFields, bytes, &rec);
}

void encode_presence_record(const PresenceRecord& rec, uint8_t* bytes) {
    encode_fields(kPresenceFields, &rec, bytes);
}

void decode_treasure_record(const uint8_t* bytes, TreasureRecord& rec) {
    decode_fields(kTreasureFields, bytes, &rec);
}

void encode_treasure_record(const TreasureRecord& rec, uint8_t* bytes) {
    encode_fields(kTreasureFields, &rec, bytes);
}

// Accepts a short or empty input: missing bytes count as zero and bytes past the fixed part are
// ignored. With 4 bytes the gold is complete and the gems are 0.
void decode_gypsy_hoard(const uint8_t* bytes, size_t size, int32_t* gold, int16_t* gems) {
    uint8_t fixed[kGypsyFixedSize] = {};
    // With size 0 the pointer is not used at all, so it may be null.
    if (size > 0) {
        std::memcpy(fixed, bytes, size < kGypsyFixedSize ? size : kGypsyFixedSize);
    }
    *gold = get_le32(fixed);
    *gems = get_le16(fixed + 4);
}

// Writes six bytes, gold in 0 to 3 and gems in 4 and 5; anything behind them in the buffer stays
// as it was.
void encode_gypsy_hoard(int32_t gold, int16_t gems, uint8_t* bytes) {
    put_le32(bytes, gold);
    put_le16(bytes + 4, gems);
}

} // namespace kelvora
