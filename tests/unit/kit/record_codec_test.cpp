// The stored and sent records byte by byte: every field at its documented place,
// texts clamped and terminated however the bytes lie, and the host's own bytes
// carried through a read and a write unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "igm_sdk/store/record_codec.h"

using namespace kelvora;

namespace {

using Bytes = std::vector<uint8_t>;

// Lays out the low byte first without using the codec's own put functions, so a byte order mistake
// there cannot cancel itself out. The unsigned cast keeps the two's complement bits of a negative
// value: -300 in two bytes becomes D4 FE.
void put(Bytes& bytes, size_t at, int width, int64_t value) {
    for (int i = 0; i < width; ++i) {
        bytes[at + i] = static_cast<uint8_t>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF);
    }
}

// The length is given apart from the characters so that a test can store one that does not match
// them. The caller keeps the characters inside the field; nothing is checked here.
void put_counted(Bytes& bytes, size_t at, uint8_t length, const std::string& chars) {
    bytes[at] = length;
    std::memcpy(&bytes[at + 1], chars.data(), chars.size());
}

// A distinct value per field that shows a wrong width, sign or place.
int64_t sample_value(size_t index, int width) {
    // One-byte samples have the top bit set, so a signed read would turn them negative. Two-byte
    // samples need both bytes, and -70000 and below does not fit in 16 bits. The byte samples stay
    // distinct and in range up to index 127; the host table's last index, 49, gives 177.
    switch (width) {
    case 1:
        return static_cast<int64_t>(0x80 + index);
    case 2:
        return -static_cast<int64_t>(300 + index);
    default:
        return -static_cast<int64_t>(70000 + 1000 * index);
    }
}

// Ties a stored offset and width to the member that must receive the value. The getter widens to
// int64_t, which keeps the sign of the member's own type, so one loop can compare members of
// different widths.
template <typename Record>
struct NumberField {
    size_t at;
    int width;
    int64_t (*get)(const Record&);
    const char* name;
};

// The lambda captures nothing, so it converts to the plain function pointer in NumberField. #field
// turns the member's name into the text shown when a check fails.
#define NUMBER(Record, at, width, field)                                                           \
    NumberField<Record> {                                                                          \
        at, width, [](const Record& r) -> int64_t { return r.field; }, #field                      \
    }
#define HOST(at, width, field) NUMBER(PlayerRecord, at, width, field)

// Together with kHostTexts these entries cover bytes 0 to 235 without a gap or an overlap. The
// position in the table also picks the sample value, which both the fixture and the checks compute
// from the same index.
const NumberField<PlayerRecord> kHostNumbers[] = {
    HOST(72, 2, hit_points),
    HOST(74, 2, host_word1),
    HOST(76, 2, host_word2),
    HOST(78, 2, hit_max),
    HOST(80, 2, weapon_num),
    HOST(103, 2, seen_master),
    HOST(105, 2, forest_fights),
    HOST(107, 2, player_fights),
    HOST(109, 4, gold),
    HOST(113, 4, bank),
    HOST(117, 2, defence),
    HOST(119, 2, strength),
    HOST(121, 2, charm),
    HOST(123, 2, seen_dragon),
    HOST(125, 2, seen_violet),
    HOST(127, 2, level),
    HOST(129, 2, last_day_played),
    HOST(152, 2, armour_num),
    HOST(154, 1, dead),
    HOST(155, 1, in_inn),
    HOST(156, 2, gems),
    HOST(158, 4, experience),
    HOST(162, 1, sex),
    HOST(163, 1, seen_bard),
    HOST(164, 2, last_reincarnated),
    HOST(166, 2, lays),
    HOST(168, 2, host_word3),
    HOST(170, 1, on_now),
    HOST(171, 2, stat_day),
    HOST(179, 1, skill_class),
    HOST(180, 2, horse),
    HOST(208, 2, married),
    HOST(210, 2, kids),
    HOST(212, 2, wins),
    HOST(214, 1, death_knight),
    HOST(215, 1, mystical),
    HOST(216, 1, thieving),
    HOST(217, 1, death_knight_uses),
    HOST(218, 1, mystical_uses),
    HOST(219, 1, thieving_uses),
    HOST(220, 1, host_byte1),
    HOST(221, 2, host_word4),
    HOST(223, 4, host_long1),
    HOST(227, 2, player_kills),
    HOST(229, 2, weird_event),
    HOST(231, 1, done_secret),
    HOST(232, 1, flirted),
    HOST(233, 1, host_byte2),
    HOST(234, 1, host_byte3),
    HOST(235, 1, host_byte4),
};

// A counted text: one length byte at the offset, then room for capacity characters, so the field
// takes capacity + 1 bytes. The name at 0 with capacity 20 ends at byte 20, and the real name
// starts at 21.
struct HostText {
    size_t at;
    size_t capacity;
    const char* (*get)(const PlayerRecord&);
    const char* sample;
};
#define TEXT(at, capacity, field, sample)                                                          \
    HostText {                                                                                     \
        at, capacity, [](const PlayerRecord& r) -> const char* { return r.field; }, sample         \
    }
// The samples must fit their capacity, since host_fixture copies them unchecked. "12:34" fills its
// field completely, which leaves no filler there; the others leave some.
const HostText kHostTexts[] = {
    TEXT(0, 20, name, "`2Sir `0Galahad"), TEXT(21, 50, real_name, "Ann Smith"),
    TEXT(82, 20, weapon, "Death Sword"),  TEXT(131, 20, armour, "Full Body Armour"),
    TEXT(173, 5, time_on, "12:34"),       TEXT(182, 25, host_text, "the host's own"),
};

// A host record as the host writes it: every field set, junk after each text.
Bytes host_fixture() {
    Bytes bytes(kHostRecordSize, 0);
    for (const HostText& text : kHostTexts) {
        // The junk goes in before the text. In the other order it would wipe out the characters
        // just stored.
        std::memset(&bytes[text.at + 1], 0xEE, text.capacity);
        put_counted(bytes, text.at, static_cast<uint8_t>(std::strlen(text.sample)), text.sample);
    }
    for (size_t i = 0; i < std::size(kHostNumbers); ++i) {
        put(bytes, kHostNumbers[i].at, kHostNumbers[i].width,
            sample_value(i, kHostNumbers[i].width));
    }
    return bytes;
}

TEST(HostRecord, EveryFieldIsReadFromItsPlace) {
    // Decoding from the fixture checks the offsets against the tables above, independently of the
    // encoder.
    PlayerRecord rec = {};
    decode_host_record(host_fixture().data(), rec);
    for (size_t i = 0; i < std::size(kHostNumbers); ++i) {
        const NumberField<PlayerRecord>& field = kHostNumbers[i];
        EXPECT_EQ(field.get(rec), sample_value(i, field.width)) << field.name;
    }
    for (const HostText& text : kHostTexts) {
        EXPECT_STREQ(text.get(rec), text.sample) << "at " << text.at;
    }
}

TEST(HostRecord, RoundTripKeepsEveryByteButTheFillerAfterTexts) {
    const Bytes original = host_fixture();
    PlayerRecord rec = {};
    decode_host_record(original.data(), rec);
    // Prefilled with a non-zero pattern, so filler that the encoder leaves untouched does not pass
    // for cleared filler.
    Bytes written(kHostRecordSize, 0xAA);
    encode_host_record(rec, written.data());

    std::vector<bool> filler(kHostRecordSize, false);
    for (const HostText& text : kHostTexts) {
        // Marks the bytes from the end of the text to the end of its field. The 15-character name
        // at 0 has filler at 16 to 20. The 0xEE junk there must come out as zero, while the length
        // byte and the characters must match the original.
        for (size_t i = 1 + std::strlen(text.sample); i <= text.capacity; ++i) {
            filler[text.at + i] = true;
        }
    }
    for (size_t at = 0; at < kHostRecordSize; ++at) {
        if (filler[at]) {
            EXPECT_EQ(written[at], 0) << "filler at " << at;
        } else {
            EXPECT_EQ(written[at], original[at]) << "byte " << at;
        }
    }
}

// The number of characters taken is the smallest of the stored length, the capacity and the
// distance to the first NUL.
TEST(HostRecord, LengthBytesAreClampedAndObeyed) {
    // Length 200 in a 20-byte field gives 20 characters, and length 3 over "Ann Smith" gives
    // "Ann". The last row passes its size to std::string because the constructor would otherwise
    // stop at the embedded NUL.
    const struct {
        size_t at;
        size_t capacity;
        uint8_t length;
        std::string chars;
        std::string expected;
    } cases[] = {
        {0, 20, 200, std::string(20, 'n'), std::string(20, 'n')}, // longer than the field
        {173, 5, 255, "12:345", "12:34"},                         // the next field is not read
        {21, 50, 3, "Ann Smith", "Ann"},                          // only as many as it says
        {82, 20, 0, "Sword", ""},
        {131, 20, 6, std::string("Ar\0mou", 6), "Ar"}, // a NUL ends it early
    };
    for (const auto& c : cases) {
        Bytes bytes(kHostRecordSize, 0);
        // Cutting to the capacity keeps the characters inside the field even when the length byte
        // claims more.
        put_counted(bytes, c.at, c.length, c.chars.substr(0, c.capacity));
        // Room for the largest capacity in the cases, 50, and the terminator.
        char out[64];
        decode_host_text(&bytes[c.at], c.capacity, out);
        EXPECT_EQ(std::string(out), c.expected) << "at " << c.at;

        // The same bytes go through the whole-record decoder, which shows that it passes the right
        // offset and capacity for this text.
        PlayerRecord rec = {};
        decode_host_record(bytes.data(), rec);
        const HostText* text = nullptr;
        for (const HostText& t : kHostTexts) {
            // The case offsets must match an entry of kHostTexts exactly. If none does, the
            // assertion below ends the test before the null pointer is used.
            text = t.at == c.at ? &t : text;
        }
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text->get(rec)), c.expected) << "record text at " << c.at;
    }
}

TEST(HostRecord, TextsAreWrittenAsLengthAndCharacters) {
    PlayerRecord rec = {};
    std::strcpy(rec.name, "`2Sir `0Galahad");
    std::strcpy(rec.time_on, "09:15");
    // The 0xAA fill makes a skipped length byte visible: the unset real name must still be written
    // as length 0.
    Bytes bytes(kHostRecordSize, 0xAA);
    encode_host_record(rec, bytes.data());
    EXPECT_EQ(bytes[0], 15);
    // The stored form has no terminator, so the string is built with an explicit length.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[1]), 15), "`2Sir `0Galahad");
    EXPECT_EQ(bytes[173], 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&bytes[174]), 5), "09:15");
    EXPECT_EQ(bytes[21], 0) << "an empty real name";
}

// Items are negative and counts are near 1000, so swapping the two halves of a slot or losing a
// sign shows up. The real name matters only for its first letter, which is stored as the owner
// mark.
PlayerRecord inventory_fixture() {
    PlayerRecord rec = {};
    for (int slot = 0; slot < kInventorySlots; ++slot) {
        rec.items[slot] = static_cast<int16_t>(-(slot + 1));
        rec.item_counts[slot] = static_cast<int16_t>(1000 + slot);
    }
    for (int line = 0; line < kDescriptionLines; ++line) {
        std::snprintf(rec.description[line], 80, "line %d", line + 1);
    }
    std::strcpy(rec.death_cry, "Aaargh");
    std::strcpy(rec.victory_cry, "Yes!");
    std::strcpy(rec.real_name, "Zed");
    rec.resurrections = 2;
    rec.last_reset_day = -12345;
    return rec;
}

TEST(InventoryRecord, FieldsLieAtTheirOffsets) {
    Bytes bytes(kInventoryRecordSize, 0xAA);
    encode_inventory_record(inventory_fixture(), bytes.data());
    for (int slot = 0; slot < kInventorySlots; ++slot) {
        // Each slot is four bytes, the item and then its count, so slot 3 has its item at 12 and
        // its count at 14.
        EXPECT_EQ(get_le16(&bytes[slot * 4]), -(slot + 1)) << "item " << slot;
        EXPECT_EQ(get_le16(&bytes[slot * 4 + 2]), 1000 + slot) << "count " << slot;
    }
    const struct {
        size_t at;
        const char* text;
    } texts[] = {{80, "line 1"},  {160, "line 2"}, {240, "line 3"}, {320, "line 4"},
                 {400, "line 5"}, {480, "line 6"}, {560, "Aaargh"}, {640, "Yes!"}};
    for (const auto& t : texts) {
        EXPECT_STREQ(reinterpret_cast<char*>(&bytes[t.at]), t.text) << "at " << t.at;
    }
    EXPECT_EQ(get_le16(&bytes[558]), 2);
    EXPECT_EQ(get_le16(&bytes[717]), -12345);
    EXPECT_EQ(bytes[719], 'Z');
    EXPECT_EQ(bytes[486], 0) << "filler after a text is cleared";
}

TEST(InventoryRecord, RoundTripAndOwnerCheck) {
    const PlayerRecord original = inventory_fixture();
    Bytes bytes(kInventoryRecordSize, 0);
    encode_inventory_record(original, bytes.data());
    PlayerRecord back = {};
    // The decoder returns the stored owner's letter, the first character of the real name that was
    // encoded, so a caller can compare it with the player at hand.
    EXPECT_EQ(decode_inventory_record(bytes.data(), back), 'Z');
    EXPECT_EQ(0, std::memcmp(back.items, original.items, sizeof back.items));
    EXPECT_EQ(0, std::memcmp(back.item_counts, original.item_counts, sizeof back.item_counts));
    for (int line = 0; line < kDescriptionLines; ++line) {
        EXPECT_STREQ(back.description[line], original.description[line]);
    }
    EXPECT_STREQ(back.death_cry, "Aaargh");
    EXPECT_STREQ(back.victory_cry, "Yes!");
    EXPECT_EQ(back.resurrections, 2);
    EXPECT_EQ(back.last_reset_day, -12345);
}

// An ordinary part of 80 bytes keeps 79 characters and a terminator. The two shortened parts use
// their whole space, 78 and 77 characters, with no stored terminator, so the decoder has to add
// one in memory.
TEST(InventoryRecord, LongTextsComeBackCutToTheirStoredParts) {
    PlayerRecord rec = inventory_fixture();
    const std::string seventy_nine(79, 'x');
    std::strcpy(rec.description[0], seventy_nine.c_str());
    std::strcpy(rec.description[5], seventy_nine.c_str());
    std::strcpy(rec.death_cry, seventy_nine.c_str());
    std::strcpy(rec.victory_cry, seventy_nine.c_str());
    Bytes bytes(kInventoryRecordSize, 0);
    encode_inventory_record(rec, bytes.data());
    PlayerRecord back = {};
    decode_inventory_record(bytes.data(), back);
    EXPECT_EQ(std::strlen(back.description[0]), 79u);
    EXPECT_EQ(std::strlen(back.description[5]), 78u);
    EXPECT_EQ(std::strlen(back.death_cry), 79u);
    EXPECT_EQ(std::strlen(back.victory_cry), 77u);
    // The numbers behind the shortened texts are checked as well, since a text written at full
    // length would overwrite them.
    EXPECT_EQ(get_le16(&bytes[558]), rec.resurrections) << "line 6 ran into the next field";
    EXPECT_EQ(get_le16(&bytes[717]), rec.last_reset_day) << "the cry ran into the next field";
}

TEST(InventoryRecord, UnterminatedStoredTextsComeBackTerminated) {
    Bytes bytes(kInventoryRecordSize, 'q');
    PlayerRecord back;
    // Non-zero memory beforehand means that a terminator found afterwards was put there by the
    // decoder, not left over from initialisation.
    std::memset(&back, 0x55, sizeof back);
    decode_inventory_record(bytes.data(), back);
    EXPECT_EQ(std::strlen(back.description[0]), 79u);
    EXPECT_EQ(std::strlen(back.description[5]), 78u);
    EXPECT_EQ(std::strlen(back.death_cry), 79u);
    EXPECT_EQ(std::strlen(back.victory_cry), 77u);
}

#define ACTION(at, width, field) NUMBER(ActionRecord, at, width, field)
// The numbers follow three text slots of 120 bytes, so they start at 360, and they run without a
// gap to byte 391.
const NumberField<ActionRecord> kActionNumbers[] = {
    ACTION(360, 2, hit_points), ACTION(362, 2, hit_max),       ACTION(364, 2, charm),
    ACTION(366, 4, experience), ACTION(370, 4, gold),          ACTION(374, 4, bank),
    ACTION(378, 2, lays),       ACTION(380, 2, kids),          ACTION(382, 2, strength),
    ACTION(384, 2, defence),    ACTION(386, 2, forest_fights), ACTION(388, 2, player_fights),
    ACTION(390, 2, gems),
};

TEST(ActionRecord, SlotsAndChangesAtTheirOffsetsBothWays) {
    Bytes bytes(kActionRecordSize, 0);
    std::strcpy(reinterpret_cast<char*>(&bytes[0]), "`bright red`Ouch!\n\r");
    std::strcpy(reinterpret_cast<char*>(&bytes[120]), "second");
    std::strcpy(reinterpret_cast<char*>(&bytes[240]), "third");
    for (size_t i = 0; i < std::size(kActionNumbers); ++i) {
        put(bytes, kActionNumbers[i].at, kActionNumbers[i].width,
            sample_value(i, kActionNumbers[i].width));
    }
    ActionRecord rec;
    // Stale bytes in the record must not leak into the texts or into the encoded copy.
    std::memset(&rec, 0x55, sizeof rec);
    decode_action_record(bytes.data(), rec);
    EXPECT_STREQ(rec.text1, "`bright red`Ouch!\n\r");
    EXPECT_STREQ(rec.text2, "second");
    EXPECT_STREQ(rec.text3, "third");
    for (size_t i = 0; i < std::size(kActionNumbers); ++i) {
        EXPECT_EQ(kActionNumbers[i].get(rec), sample_value(i, kActionNumbers[i].width))
            << kActionNumbers[i].name;
    }
    Bytes again(kActionRecordSize, 0xAA);
    encode_action_record(rec, again.data());
    // Compares whole records, filler included. The source was zero after each text, so the bytes
    // behind the terminators must be written as zero despite the 0x55 and 0xAA fills.
    EXPECT_EQ(again, bytes);
}

TEST(ActionRecord, FullSlotsComeBackTerminated) {
    Bytes bytes(kActionRecordSize, 'w');
    ActionRecord rec = {};
    decode_action_record(bytes.data(), rec);
    // The last of a slot's 120 bytes is given up for the terminator, which leaves 119 characters.
    EXPECT_EQ(std::strlen(rec.text1), 119u);
    EXPECT_EQ(std::strlen(rec.text3), 119u);

    // A sender's unterminated buffer still leaves a terminated slot.
    std::memset(rec.text2, 'z', sizeof rec.text2);
    encode_action_record(rec, bytes.data());
    // The second slot starts at 120, so its last byte is 239. It held 'w' before, so the zero
    // comes from the encoder.
    EXPECT_EQ(bytes[120 + 119], 0);
}

// The plain name takes bytes 0 to 20, the module name 21 to 60 and the account 61 and 62. Account
// 513 is 0x0201, stored low byte first as 01 02.
TEST(PresenceRecord, LayoutAndTermination) {
    PresenceRecord rec = {};
    std::strcpy(rec.plain_name, "Sir Galahad");
    std::strcpy(rec.module_name, "Kelvora's Arena of Warriors v2.00");
    rec.account = 513;
    Bytes bytes(kPresenceRecordSize, 0xAA);
    encode_presence_record(rec, bytes.data());
    EXPECT_STREQ(reinterpret_cast<char*>(&bytes[0]), "Sir Galahad");
    EXPECT_STREQ(reinterpret_cast<char*>(&bytes[21]), "Kelvora's Arena of Warriors v2.00");
    EXPECT_EQ(bytes[61], 0x01);
    EXPECT_EQ(bytes[62], 0x02);

    // A sibling module's name may fill its 40 bytes.
    std::memset(&bytes[0], 'n', 61);
    PresenceRecord back = {};
    decode_presence_record(bytes.data(), back);
    EXPECT_EQ(std::strlen(back.plain_name), 20u);
    EXPECT_EQ(std::strlen(back.module_name), 39u);
    EXPECT_EQ(back.account, 513);
}

#define TREASURE(at, width, field) NUMBER(TreasureRecord, at, width, field)
const NumberField<TreasureRecord> kTreasureNumbers[] = {
    TREASURE(671, 2, picture),         TREASURE(673, 2, unused1),
    TREASURE(675, 4, sale_gold),       TREASURE(679, 2, sale_gems),
    TREASURE(681, 2, unused2),         TREASURE(683, 2, found_uses),
    TREASURE(685, 2, defence_dice),    TREASURE(687, 2, strength_dice),
    TREASURE(689, 2, hit_points_dice), TREASURE(691, 2, hit_max_dice),
    TREASURE(693, 2, charm_dice),      TREASURE(695, 2, gold_dice),
    TREASURE(697, 2, gems_dice),       TREASURE(699, 2, experience_dice),
};

TEST(TreasureRecord, FieldsAtTheirOffsetsBothWays) {
    Bytes bytes(kTreasureRecordSize, 0);
    std::strcpy(reinterpret_cast<char*>(&bytes[0]), "Potion of Healing");
    for (int line = 0; line < 8; ++line) {
        std::snprintf(reinterpret_cast<char*>(&bytes[31 + 80 * line]), 80, "text %d", line + 1);
    }
    for (size_t i = 0; i < std::size(kTreasureNumbers); ++i) {
        put(bytes, kTreasureNumbers[i].at, kTreasureNumbers[i].width,
            sample_value(i, kTreasureNumbers[i].width));
    }
    TreasureRecord rec = {};
    decode_treasure_record(bytes.data(), rec);
    EXPECT_STREQ(rec.name, "Potion of Healing");
    EXPECT_STREQ(rec.text[0], "text 1");
    EXPECT_STREQ(rec.text[7], "text 8");
    for (size_t i = 0; i < std::size(kTreasureNumbers); ++i) {
        EXPECT_EQ(kTreasureNumbers[i].get(rec), sample_value(i, kTreasureNumbers[i].width))
            << kTreasureNumbers[i].name;
    }
    Bytes again(kTreasureRecordSize, 0xAA);
    encode_treasure_record(rec, again.data());
    // Equality also requires zero filler after each text, since the output buffer began as 0xAA.
    EXPECT_EQ(again, bytes);

    Bytes full(kTreasureRecordSize, 'k');
    decode_treasure_record(full.data(), rec);
    EXPECT_EQ(std::strlen(rec.name), 30u);
    EXPECT_EQ(std::strlen(rec.text[7]), 79u);
}

TEST(GypsyHoard, FixedPartOnlyAndShortFilesReadAsZero) {
    // Gold is four bytes, 0x000F4240 = 1000000, and gems are two, 0x0BB8 = 3000. The four letters
    // after them stand for further file content that is not part of the hoard.
    Bytes file = {0x40, 0x42, 0x0F, 0x00, 0xB8, 0x0B, 'r', 'e', 's', 't'};
    int32_t gold = -1;
    int16_t gems = -1;
    decode_gypsy_hoard(file.data(), file.size(), &gold, &gems);
    EXPECT_EQ(gold, 1000000);
    EXPECT_EQ(gems, 3000);

    encode_gypsy_hoard(-2, 7, file.data());
    // Encoding replaces the first six bytes in place and leaves the tail as it was.
    EXPECT_EQ(file, (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0x07, 0x00, 'r', 'e', 's', 't'}));

    // Missing bytes count as zero: 05 01 00 reads as 0x0105 = 261, and the gems, which lie wholly
    // past the end, read as 0.
    const Bytes short_file = {0x05, 0x01, 0x00};
    decode_gypsy_hoard(short_file.data(), short_file.size(), &gold, &gems);
    EXPECT_EQ(gold, 261);
    EXPECT_EQ(gems, 0);
    // A null pointer is accepted with size 0. Both outputs are still written, so the 261 from the
    // call before does not remain.
    decode_gypsy_hoard(nullptr, 0, &gold, &gems);
    EXPECT_EQ(gold, 0);
    EXPECT_EQ(gems, 0);
}

TEST(LittleEndian, SignedValuesAtTheExtremes) {
    uint8_t bytes[4];
    // The limits and -1 catch a lost sign, and 0x12345678 has four different bytes, so a swapped
    // order shows.
    const int32_t values32[] = {0, 1, -1, INT32_MIN, INT32_MAX, 0x12345678};
    for (const int32_t value : values32) {
        put_le32(bytes, value);
        EXPECT_EQ(get_le32(bytes), value);
    }
    // A round trip alone would also pass if both functions used the wrong order, so the raw bytes
    // are checked too.
    put_le32(bytes, 0x12345678);
    EXPECT_EQ(bytes[0], 0x78);
    EXPECT_EQ(bytes[3], 0x12);
    // 0x1234 must stay last: the byte checks after the loop look at what the final pass left in
    // the buffer.
    const int16_t values16[] = {0, -1, INT16_MIN, INT16_MAX, 0x1234};
    for (const int16_t value : values16) {
        put_le16(bytes, value);
        EXPECT_EQ(get_le16(bytes), value);
    }
    EXPECT_EQ(bytes[0], 0x34);
    EXPECT_EQ(bytes[1], 0x12);
}

} // namespace
