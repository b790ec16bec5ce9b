// GYPSY.DAT in doorpath holds Minerva's gold (int32 at 0) and gems (int16 at 4),
// little-endian; whatever follows is not ours and is never touched. Every change
// is made under one exclusive open, so deposits from many nodes add up.
#include "igm_sdk/store/gypsy_hoard.h"

#include <cstdio>
#include <string>

#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/store/error_report.h"
#include "igm_sdk/store/file_names.h"
#include "igm_sdk/store/record_codec.h"
#include "igm_sdk/store/shared_file.h"
#include "platform/share_open.h"

namespace kelvora {

namespace {

constexpr int16_t kRobberLocal = 0;

struct Hoard {
    int32_t gold = 0;
    int16_t gems = 0;
};

Hoard read_hoard(FILE* file) {
    uint8_t bytes[kGypsyFixedSize] = {};
    std::rewind(file);
    const size_t got = std::fread(bytes, 1, sizeof bytes, file);
    Hoard hoard;
    decode_gypsy_hoard(bytes, got, &hoard.gold, &hoard.gems);
    return hoard;
}

// Only the fixed part is rewritten, in place.
bool write_hoard(FILE* file, const Hoard& hoard) {
    uint8_t bytes[kGypsyFixedSize];
    encode_gypsy_hoard(hoard.gold, hoard.gems, bytes);
    if (std::fseek(file, 0, SEEK_SET) != 0) {
        return false;
    }
    return std::fwrite(bytes, 1, sizeof bytes, file) == sizeof bytes && std::fflush(file) == 0;
}

// Opens the hoard exclusively, lets change alter it and writes it back; false,
// reported, when the file could not be opened or written.
template <typename Change>
bool change_hoard(Change change) {
    const std::string path = data_file("GYPSY.DAT");
    FILE* file = gopen(path.c_str(), kOpenBinary, kExclusive);
    if (file == nullptr) {
        report_open_failure(path);
        return false;
    }
    Hoard hoard = read_hoard(file);
    change(hoard);
    const bool written = write_hoard(file, hoard);
    std::fclose(file);
    if (!written) {
        od_printf("`Bright Red`ERROR WRITING %s\n\r", path.c_str());
        const std::string log_line = "ERROR Writing: " + path;
        od_log_write(log_line.c_str());
    }
    return written;
}

} // namespace

void deposit_in_gypsy_hoard(int32_t gold, int16_t gems) {
    change_hoard([&](Hoard& hoard) {
        if (static_cast<int64_t>(hoard.gold) + gold > kGypsyGoldLimit) {
            hoard.gold /= 2;
        } else {
            hoard.gold += gold;
        }
        if (static_cast<int32_t>(hoard.gems) + gems > kGypsyGemsLimit) {
            hoard.gems = static_cast<int16_t>(hoard.gems / 2);
        } else {
            hoard.gems = static_cast<int16_t>(hoard.gems + gems);
        }
    });
}

void rob_gypsy_hoard(int16_t who, int32_t (*draw_gold)(int32_t), int16_t (*draw_gems)(int16_t)) {
    int32_t loot_gold = 0;
    int16_t loot_gems = 0;
    const bool taken = change_hoard([&](Hoard& hoard) {
        // A damaged hoard below zero has nothing to take.
        loot_gold = hoard.gold > 0 ? draw_gold(hoard.gold) : 0;
        loot_gems = hoard.gems > 0 ? draw_gems(hoard.gems) : 0;
        hoard.gold -= loot_gold;
        hoard.gems = static_cast<int16_t>(hoard.gems - loot_gems);
    });
    if (!taken) {
        return;
    }
    if (who == kRobberLocal) {
        od_printf("`dark Green`You successfully took `bright green`%ld`dark green` gold and "
                  "`bright green`%d`dark green` gems!\n\r",
                  static_cast<long>(loot_gold), loot_gems);
        player.gold += loot_gold;
        player.gems = static_cast<int16_t>(player.gems + loot_gems);
    } else {
        npc.gold += loot_gold;
        npc.gems = static_cast<int16_t>(npc.gems + loot_gems);
    }
}

void read_gypsy_hoard(int32_t* gold, int16_t* gems) {
    *gold = 0;
    *gems = 0;
    const std::string path = data_file("GYPSY.DAT");
    // gopen would create a missing hoard; reading one must not.
    if (!file_exists(path.c_str())) {
        return;
    }
    FILE* file = gopen(path.c_str(), kOpenBinary, kSharedRead);
    if (file == nullptr) {
        return;
    }
    const Hoard hoard = read_hoard(file);
    std::fclose(file);
    *gold = hoard.gold;
    *gems = hoard.gems;
}

} // namespace kelvora
