// Encoding and decoding whole catalogue files; each record goes through the kit's
// record codec, so the tool and the program agree on every byte.
#include "catalogue_file.h"

#include <cstdint>

#include "igm_sdk/store/record_codec.h"

namespace kelvcat {

namespace {

// Turns a list of treasure records into the bytes of a catalogue file and back. Encoding sizes the
// whole string first, writes the count and then steps one pointer from record to record. Decoding
// reads the count, limits it to the whole records the bytes can hold, and fills the list with
// those before it reports a shortage.
constexpr size_t kCountSize = 2;

} // namespace

std::string encode_catalogue_file(const std::vector<kelvora::TreasureRecord>& items) {
    std::string bytes(kCountSize + items.size() * kelvora::kTreasureRecordSize, '\0');
    auto* at = reinterpret_cast<uint8_t*>(bytes.data());
    kelvora::put_le16(at, static_cast<int16_t>(items.size()));
    at += kCountSize;
    for (const kelvora::TreasureRecord& item : items) {
        kelvora::encode_treasure_record(item, at);
        at += kelvora::kTreasureRecordSize;
    }
    return bytes;
}

bool decode_catalogue_file(const std::string& bytes, std::vector<kelvora::TreasureRecord>* items,
                           std::string* problem) {
    items->clear();
    if (bytes.size() < kCountSize) {
        *problem = "too short to hold a count of records";
        return false;
    }
    const auto* at = reinterpret_cast<const uint8_t*>(bytes.data());
    const int count = kelvora::get_le16(at);
    // This test comes before the casts to size_t below, where -1 would turn into a huge count.
    if (count < 0) {
        *problem = "a negative count of records (" + std::to_string(count) + ")";
        return false;
    }
    // The division drops a partial record at the end: with records of 701 bytes, a file of 1500
    // gives 1498 / 701 = 2, so a count of 3 yields two items and a problem.
    const size_t whole = (bytes.size() - kCountSize) / kelvora::kTreasureRecordSize;
    const size_t readable = whole < static_cast<size_t>(count) ? whole : static_cast<size_t>(count);
    at += kCountSize;
    for (size_t i = 0; i < readable; ++i) {
        kelvora::TreasureRecord item{};
        kelvora::decode_treasure_record(at + i * kelvora::kTreasureRecordSize, item);
        items->push_back(item);
    }
    if (readable < static_cast<size_t>(count)) {
        *problem = "counts " + std::to_string(count) + " records but holds only " +
                   std::to_string(readable) + " whole ones";
        return false;
    }
    return true;
}

} // namespace kelvcat
