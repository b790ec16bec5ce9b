// Record decoders over arbitrary bytes: the first byte picks the record, the rest
// (padded or cut to the record's size) is decoded. Every text must come back
// terminated inside its member, and a decoded record must survive an encode and a
// second decode unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "igm_sdk/store/record_codec.h"

using namespace kelvora;

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

template <size_t N>
void require_terminated(const char (&text)[N]) {
    require(std::memchr(text, '\0', N) != nullptr);
}

// Encodes rec, decodes the bytes again and compares the two records member by
// member through their encodings (the in-memory filler after texts is cleared by
// the decoders, so the bytes must match exactly).
template <typename Record, typename Decode, typename Encode>
void require_stable(const Record& rec, size_t size, Decode decode, Encode encode) {
    std::vector<uint8_t> first(size);
    std::vector<uint8_t> second(size);
    encode(rec, first.data());
    Record again;
    std::memset(&again, 0x5A, sizeof again);
    decode(first.data(), again);
    encode(again, second.data());
    require(first == second);
}

void check_player(const uint8_t* bytes) {
    PlayerRecord rec;
    std::memset(&rec, 0x5A, sizeof rec);
    decode_host_record(bytes, rec);
    require_terminated(rec.name);
    require_terminated(rec.real_name);
    require_terminated(rec.weapon);
    require_terminated(rec.armour);
    require_terminated(rec.time_on);
    require_terminated(rec.host_text);
    require_stable(rec, kHostRecordSize, decode_host_record, encode_host_record);
}

void check_inventory(const uint8_t* bytes) {
    PlayerRecord rec = {};
    decode_inventory_record(bytes, rec);
    for (const auto& line : rec.description) {
        require_terminated(line);
    }
    require_terminated(rec.death_cry);
    require_terminated(rec.victory_cry);
    require_stable(
        rec, kInventoryRecordSize,
        [](const uint8_t* b, PlayerRecord& r) {
            // The owner check is written from real_name, which the host record holds.
            r.real_name[0] = static_cast<char>(decode_inventory_record(b, r));
            r.real_name[1] = '\0';
        },
        encode_inventory_record);
}

void check_action(const uint8_t* bytes) {
    ActionRecord rec;
    std::memset(&rec, 0x5A, sizeof rec);
    decode_action_record(bytes, rec);
    require_terminated(rec.text1);
    require_terminated(rec.text2);
    require_terminated(rec.text3);
    require_stable(rec, kActionRecordSize, decode_action_record, encode_action_record);
}

void check_presence(const uint8_t* bytes) {
    PresenceRecord rec;
    std::memset(&rec, 0x5A, sizeof rec);
    decode_presence_record(bytes, rec);
    require_terminated(rec.plain_name);
    require_terminated(rec.module_name);
    require_stable(rec, kPresenceRecordSize, decode_presence_record, encode_presence_record);
}

void check_treasure(const uint8_t* bytes) {
    TreasureRecord rec;
    std::memset(&rec, 0x5A, sizeof rec);
    decode_treasure_record(bytes, rec);
    require_terminated(rec.name);
    for (const auto& line : rec.text) {
        require_terminated(line);
    }
    require_stable(rec, kTreasureRecordSize, decode_treasure_record, encode_treasure_record);
}

void check_host_text(const uint8_t* bytes, size_t size) {
    // Any capacity the callers use; the text is read from a length byte onwards.
    const size_t capacity = size == 0 ? 0 : bytes[0] % 51;
    std::vector<uint8_t> field(capacity + 1, 0);
    std::memcpy(field.data(), bytes, size < field.size() ? size : field.size());
    std::vector<char> out(capacity + 1, 'x');
    decode_host_text(field.data(), capacity, out.data());
    require(std::memchr(out.data(), '\0', out.size()) != nullptr);
}

void check_gypsy(const uint8_t* bytes, size_t size) {
    int32_t gold = 0;
    int16_t gems = 0;
    decode_gypsy_hoard(bytes, size, &gold, &gems);
    uint8_t fixed[kGypsyFixedSize];
    encode_gypsy_hoard(gold, gems, fixed);
    const size_t compared = size < kGypsyFixedSize ? size : kGypsyFixedSize;
    require(compared == 0 || std::memcmp(fixed, bytes, compared) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t kind = data[0] % 7;
    const uint8_t* rest = data + 1;
    const size_t rest_size = size - 1;
    // The largest record, zero-padded: short input is a file cut short.
    std::vector<uint8_t> record(kInventoryRecordSize, 0);
    std::memcpy(record.data(), rest, rest_size < record.size() ? rest_size : record.size());
    switch (kind) {
    case 0:
        check_player(record.data());
        break;
    case 1:
        check_inventory(record.data());
        break;
    case 2:
        check_action(record.data());
        break;
    case 3:
        check_presence(record.data());
        break;
    case 4:
        check_treasure(record.data());
        break;
    case 5:
        check_host_text(rest, rest_size);
        break;
    default:
        check_gypsy(rest, rest_size);
        break;
    }
    return 0;
}
