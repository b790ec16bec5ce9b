// Looking items up: one record of TREASURE.DAT or SPECIAL.DAT read into
// current_treasure under an exclusive open (a shared one where the catalogues
// are read-only to the session), and the search of player's slots.
// File layout: a 16-bit count, then record n (from 1) at 2 + (n - 1) * 701.
#include "igm_sdk/items/catalogue.h"
#include "igm_sdk/store/error_report.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/store/file_names.h"
#include "igm_sdk/store/record_codec.h"
#include "igm_sdk/store/shared_file.h"
#include "platform/share_open.h"

namespace kelvora {

namespace {

constexpr long kCountSize = 2;

// The same text on the caller's screen (with a line end) and in the log.
void report(const char* format, const std::string& path) {
    const int length = std::snprintf(nullptr, 0, format, path.c_str());
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    std::snprintf(text.data(), text.size() + 1, format, path.c_str());
    od_printf("%s\n\r", text.c_str());
    od_log_write(text.c_str());
}

// The catalogues are never written: where the session may not write them (an
// installation whose program files belong to someone else) they are read under
// a shared lock, which keeps out only a writer.
int catalogue_open_type(const std::string& path) {
    return access(path.c_str(), W_OK) == 0 ? kExclusive : kSharedRead;
}

} // namespace

int GetTreasureData(int16_t item) {
    const std::string path = data_file(item > 0 ? "TREASURE.DAT" : "SPECIAL.DAT");
    // gopen would create a missing catalogue empty.
    if (!file_exists(path.c_str())) {
        report("`bright red`ERROR: %s DOES NOT EXIST", path);
        return 0;
    }
    FILE* file = gopen(path.c_str(), kOpenBinary | kOpenExisting | kOpenSysopLinks,
                       catalogue_open_type(path));
    if (file == nullptr) {
        report("`bright red`ERROR OPENING %s", path);
        log_refusal(path);
        return 0;
    }
    const long record = std::abs(static_cast<int>(item));
    const long offset = kCountSize + (record - 1) * static_cast<long>(kTreasureRecordSize);
    uint8_t bytes[kTreasureRecordSize];
    const bool whole = offset >= kCountSize && std::fseek(file, offset, SEEK_SET) == 0 &&
                       std::fread(bytes, 1, sizeof bytes, file) == sizeof bytes;
    std::fclose(file);
    // A record past the end of a short or damaged catalogue would mix its first
    // fields with the item shown before; the screens keep the previous item whole.
    if (!whole) {
        const std::string line = "ERROR Reading: " + path;
        od_log_write(line.c_str());
        return 0;
    }
    decode_treasure_record(bytes, current_treasure);
    return 1;
}

int CheckInventoryItem(int16_t item) {
    for (int slot = 0; slot < kInventorySlots; ++slot) {
        if (player.items[slot] == item) {
            return slot;
        }
    }
    return -1;
}

} // namespace kelvora
