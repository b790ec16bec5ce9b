// The roster list: one heap entry per warrior, callers of the host's player file
// first, then the non-player warriors of NPC.DAT, each read from the 21 name bytes
// of its record. Rebuilt from the files on every call.
#include "igm_sdk/store/roster.h"
#include "igm_sdk/store/error_report.h"

#include <strings.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/store/file_names.h"
#include "igm_sdk/store/record_codec.h"
#include "igm_sdk/store/shared_file.h"
#include "igm_sdk/store/warrior.h"
#include "platform/share_open.h"

namespace kelvora {

namespace {

constexpr size_t kNameBytes = 21;

struct RosterBuilder {
    RosterEntry** tail = &list;
};

// The most records each file can honestly hold: an account number is 16 bits, and
// the band is an 8-bit count. A larger file (a neighbour's sparse one) is read no
// further, so the roster stays small and every entry's number fits its field.
constexpr long kMostCallers = INT16_MAX + 1L;
constexpr long kMostNonPlayers = INT8_MAX;

// The records whose names the file held when it was opened, at most most: the
// most that is read, whatever is appended meanwhile.
int records_in(FILE* file, long most) {
    const long name_end = static_cast<long>(kHostNameOffset + kNameBytes);
    const long size = stream_size(file);
    const long records =
        size < name_end ? 0 : (size - name_end) / static_cast<long>(kHostRecordSize) + 1;
    return static_cast<int>(records > most ? most : records);
}

// The raw name of record number, or false at the end of the file.
bool read_name(FILE* file, int number, char* name) {
    uint8_t bytes[kNameBytes];
    if (std::fseek(file,
                   static_cast<long>(number) * static_cast<long>(kHostRecordSize) +
                       static_cast<long>(kHostNameOffset),
                   SEEK_SET) != 0 ||
        std::fread(bytes, sizeof bytes, 1, file) != 1) {
        return false;
    }
    decode_host_text(bytes, kNameBytes - 1, name);
    return true;
}

// Appends an entry; false (after telling the caller) when memory ran out.
bool append(RosterBuilder& builder, const char* name, int16_t is_npc, int number,
            const char* shortage_message) {
    auto* entry = static_cast<RosterEntry*>(std::calloc(1, sizeof(RosterEntry)));
    if (entry == nullptr) {
        od_printf("%s", shortage_message);
        od_get_key(true);
        return false;
    }
    std::snprintf(entry->name, sizeof entry->name, "%s", strip(name));
    entry->is_npc = is_npc;
    entry->account = static_cast<int16_t>(number);
    *builder.tail = entry;
    builder.tail = &entry->next;
    return true;
}

// Every record of file from first on, skipping those named X. False when memory
// ran out, which ends the building.
bool add_records(RosterBuilder& builder, FILE* file, int first, int16_t is_npc) {
    char name[kNameBytes];
    const int records = records_in(file, is_npc != 0 ? kMostNonPlayers : kMostCallers);
    for (int number = first; number < records && read_name(file, number, name); ++number) {
        if (strcasecmp(name, "X") == 0) {
            continue;
        }
        if (!append(builder, name, is_npc, number,
                    "`RED`Insufficient memory available to load remainder of Player "
                    "Listing.\n\r")) {
            return false;
        }
    }
    return true;
}

} // namespace

void GetPlayersList(int with_npcs) {
    free_players_list();
    RosterBuilder builder;

    const std::string players = host_file("PLAYER.DAT");
    if (!file_exists(players.c_str())) {
        return;
    }
    FILE* file = gopen(players.c_str(), kOpenBinary, kSharedRead);
    if (file == nullptr) {
        report_open_failure(players);
        return;
    }
    // Record 0 is taken whatever its name.
    char name[kNameBytes];
    if (read_name(file, 0, name) &&
        !append(builder, name, 0, 0,
                "`RED`Insufficient memory available to load Player Listing.\n\r")) {
        std::fclose(file);
        return;
    }
    const bool complete = add_records(builder, file, 1, 0);
    std::fclose(file);
    if (!complete || with_npcs != 1) {
        return;
    }

    const std::string npcs = data_file("NPC.DAT");
    file = gopen(npcs.c_str(), kOpenBinary, kSharedRead);
    if (file == nullptr) {
        report_open_failure(npcs);
        return;
    }
    add_records(builder, file, 0, 1);
    std::fclose(file);
}

void free_players_list() {
    while (list != nullptr) {
        RosterEntry* next = list->next;
        std::free(list);
        list = next;
    }
}

} // namespace kelvora
