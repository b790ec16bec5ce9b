// The warrior record in its two files: the host-format record (the host's
// PLAYER.DAT for callers, NPC.DAT for non-player warriors) and the inventory
// record (PLAYERS.INV, NPCS.INV), with the shared day file CURRENT.DAY that every
// read and write carries. Also the text helpers strip and g_strstr.
#include "igm_sdk/store/warrior.h"
#include "igm_sdk/store/error_report.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/store/file_names.h"
#include "igm_sdk/store/record_codec.h"
#include "igm_sdk/store/shared_file.h"
#include "platform/share_open.h"

namespace kelvora {

namespace {

// The two cries go into every record that reset_inventory clears; the two first lines tell apart
// the cases in which read_inventory calls it.
constexpr const char* kDefaultDeathCry = "AAAAAAAAAAAAGGGGGGGGGGHHHHHHHHHHH!!!!";
constexpr const char* kDefaultVictoryCry = "YES!, I knew I would conquer you.";
constexpr const char* kFirstLineAfterReset = "A lonely warrior.";
constexpr const char* kFirstLineWithoutFile = "A lonely Warrior";

// Any source other than kSourceNpcs means the host's player file. inventory_file splits on the
// same test, so one account number finds both halves of a warrior.
std::string host_format_file(int source) {
    return source == kSourceNpcs ? data_file("NPC.DAT") : host_file("PLAYER.DAT");
}

std::string inventory_file(int source) {
    return data_file(source == kSourceNpcs ? "NPCS.INV" : "PLAYERS.INV");
}

// text cut to what out holds.
void copy_text(char* out, size_t capacity, const char* text) {
    const size_t length = strnlen(text, capacity - 1);
    std::memcpy(out, text, length);
    out[length] = '\0';
}

// One positioned write of a whole record.
bool write_record_at(FILE* file, long offset, const uint8_t* bytes, size_t size) {
    // The record goes out as one item of size bytes, so a partial write counts as failure.
    return std::fseek(file, offset, SEEK_SET) == 0 && std::fwrite(bytes, size, 1, file) == 1;
}

// Closes a written file; a write that did not reach the disk is logged, as the
// record is then lost. True when it did reach it.
bool close_written(FILE* file, bool written, const std::string& path) {
    // fclose comes first in the test so that the stream is closed, and its lock given up, even
    // after a failed write. Buffered bytes may reach the disk only here, so its result counts as
    // much as that of fwrite.
    if (std::fclose(file) != 0 || !written) {
        od_log_write(("ERROR Writing: " + path).c_str());
        return false;
    }
    return true;
}

void read_current_day() {
    const std::string path = data_file("CURRENT.DAY");
    // A missing file reads as an empty one, which leaves the day as it is; it is
    // not made here, so a visit that never gets to store anything leaves nothing.
    if (!file_exists(path.c_str())) {
        return;
    }
    FILE* file = gopen(path.c_str(), kOpenBinary, kSharedRead);
    if (file == nullptr) {
        currentday = 0;
        return;
    }
    uint8_t bytes[2];
    if (std::fread(bytes, sizeof bytes, 1, file) == 1) {
        currentday = get_le16(bytes);
    }
    std::fclose(file);
}

void write_current_day() {
    const std::string path = data_file("CURRENT.DAY");
    char mode[] = "r+b";
    FILE* file = myopen(path.c_str(), mode, ShareMode::deny_all);
    if (file == nullptr) {
        od_printf("ERROR OPENING %s to write current day.\n\r", path.c_str());
        od_log_write(("ERROR Opening: " + path + " to write current day").c_str());
        log_refusal(path);
        return;
    }
    uint8_t bytes[2];
    put_le16(bytes, currentday);
    close_written(file, write_record_at(file, 0, bytes, sizeof bytes), path);
}

// Account 12 has its messages in 12.MSG in the data directory.
void delete_message_file(int account) {
    const std::string path = data_file((std::to_string(account) + ".MSG").c_str());
    if (file_exists(path.c_str())) {
        std::remove(path.c_str());
    }
}

void read_inventory(PlayerRecord* rec, int account, int source) {
    const std::string path = inventory_file(source);
    FILE* file = gopen(path.c_str(), kOpenBinary, kSharedRead);
    if (file == nullptr) {
        // Held past the retries or not readable: the pack in the file is still
        // the warrior's, and stays so.
        report_open_failure(path);
        reset_inventory(*rec, kFirstLineWithoutFile);
        rec->pack_unread = true;
        return;
    }
    uint8_t bytes[kInventoryRecordSize];
    const long offset = static_cast<long>(account) * static_cast<long>(kInventoryRecordSize);
    const bool inside = offset + static_cast<long>(kInventoryRecordSize) <= stream_size(file);
    const bool whole =
        std::fseek(file, offset, SEEK_SET) == 0 && std::fread(bytes, sizeof bytes, 1, file) == 1;
    std::fclose(file);
    rec->pack_unread = inside && !whole;
    if (rec->pack_unread) {
        report_error("`Bright Red`ERROR READING %s\n\r", path.c_str());
        reset_inventory(*rec, kFirstLineWithoutFile);
        return;
    }
    // The host reuses the numbers of deleted players: a slot last written for
    // someone else belongs to someone else.
    if (!whole || bytes[kInventoryRecordSize - 1] != static_cast<uint8_t>(rec->real_name[0])) {
        delete_message_file(rec->account);
        reset_inventory(*rec, kFirstLineAfterReset);
        return;
    }
    decode_inventory_record(bytes, *rec);
}

// A non-player warrior in the host's player file would become a player the host
// never made; the attempt is stopped and logged for the sysop to report.
void log_stopped_npc_write(const PlayerRecord* rec) {
    char line[400];
    od_log_write("ERROR: Attempt to write NPC data to PLAYER.DAT has been stopped");
    od_log_write("Please include a copy of this log file with the information below");
    std::snprintf(line, sizeof line, "Program: %s", od_control.program_name);
    od_log_write(line);
    std::snprintf(line, sizeof line, "Account->NPC: %d Account->Real Name: %s", rec->is_npc,
                  rec->real_name);
    od_log_write(line);
    std::snprintf(line, sizeof line, "Account->Name: %s", rec->plain_name);
    od_log_write(line);
    std::snprintf(line, sizeof line, "Player->Real Name: %s  Player->Name: %s", player.real_name,
                  player.plain_name);
    od_log_write(line);
    std::snprintf(line, sizeof line, "Opponent->Real Name: %s  Opponent->Name: %s",
                  opponent.real_name, opponent.plain_name);
    od_log_write(line);
}

// A part of a record that was never read is not this warrior's to store.
void report_unread_not_written(const std::string& what, const std::string& path) {
    report_error("`bright red`ERROR: %s was not written back to %s, as it could not be read\n\r",
                 what.c_str(), path.c_str());
}

void report_account_not_in_host_file(int account, const std::string& path) {
    od_printf("`bright red`ERROR: account %d is not in %s\n\r", account, path.c_str());
    od_log_write(("ERROR: account " + std::to_string(account) + " is not in " + path).c_str());
}

} // namespace

int16_t GetPlayerInfo(PlayerRecord* rec, int account, int source) {
    // Only an account number outside the file gives -1. A file that is missing or cannot be opened
    // gives 0, like a successful read; callers who must tell these apart use read_warrior.
    return read_warrior(rec, account, source) == WarriorRead::no_record ? -1 : 0;
}

WarriorRead read_warrior(PlayerRecord* rec, int account, int source) {
    read_current_day();
    const std::string path = host_format_file(source);
    if (source == kSourceNpcs) {
        opponent_node = -4;
    }
    rec->account = static_cast<int16_t>(account);
    rec->is_npc = source == kSourceNpcs ? 1 : 0;
    // Until both parts are in, rec holds nothing of this warrior's.
    rec->host_unread = true;
    rec->pack_unread = true;

    if (!file_exists(path.c_str())) {
        report_open_failure(path, "ERROR OPENING %s\n\r");
        return WarriorRead::no_file;
    }
    FILE* file = gopen(path.c_str(), kOpenBinary, kSharedRead);
    if (file == nullptr) {
        report_open_failure(path, "ERROR OPENING %s\n\r");
        return WarriorRead::no_file;
    }
    const long offset = static_cast<long>(account) * static_cast<long>(kHostRecordSize);
    uint8_t bytes[kHostRecordSize];
    const bool inside =
        account >= 0 && offset + static_cast<long>(kHostRecordSize) <= stream_size(file);
    const bool whole = inside && std::fseek(file, offset, SEEK_SET) == 0 &&
                       std::fread(bytes, sizeof bytes, 1, file) == 1;
    std::fclose(file);
    if (!inside) {
        od_printf("`Bright red`%d is an Invalid Account Number!`dark green` List players for "
                  "account numbers.\n\r",
                  account);
        return WarriorRead::no_record;
    }
    if (!whole) {
        // The record is there but the disk would not give it: as good as no file.
        report_error("`Bright Red`ERROR READING %s\n\r", path.c_str());
        return WarriorRead::no_file;
    }
    decode_host_record(bytes, *rec);
    copy_text(rec->plain_name, sizeof rec->plain_name, strip(rec->name));
    rec->host_unread = false;

    read_inventory(rec, account, source);
    return WarriorRead::read;
}

bool WritePlayerInfo(PlayerRecord* rec, int account, int source) {
    write_current_day();
    if (source != kSourceNpcs && (rec->is_npc == 1 || g_strstr(rec->real_name, "NPC"))) {
        log_stopped_npc_write(rec);
        return false;
    }
    if (account < 0) {
        return false;
    }

    const std::string path = host_format_file(source);
    if (rec->host_unread) {
        // The pack was not read either.
        report_unread_not_written("the record of account " + std::to_string(account), path);
        return false;
    }
    // The host's player file is the host's to create and to grow.
    if (source != kSourceNpcs && !file_exists(path.c_str())) {
        report_account_not_in_host_file(account, path);
        return false;
    }
    FILE* file = gopen(path.c_str(), kOpenBinary, kExclusive);
    if (file == nullptr) {
        report_open_failure(path, "`bright red`ERROR OPENING %s\n\r");
        return false;
    }
    const long host_offset = static_cast<long>(account) * static_cast<long>(kHostRecordSize);
    if (source != kSourceNpcs &&
        host_offset + static_cast<long>(kHostRecordSize) > stream_size(file)) {
        std::fclose(file);
        report_account_not_in_host_file(account, path);
        return false;
    }
    uint8_t host_bytes[kHostRecordSize];
    encode_host_record(*rec, host_bytes);
    const bool host_written = close_written(
        file, write_record_at(file, host_offset, host_bytes, sizeof host_bytes), path);

    const std::string inventory_path = inventory_file(source);
    if (rec->pack_unread) {
        // The pack the file keeps is the warrior's; the rest of the record is stored.
        report_unread_not_written(std::string("the pack of ") + rec->plain_name, inventory_path);
        return host_written;
    }
    file = gopen(inventory_path.c_str(), kOpenBinary, kExclusive);
    if (file == nullptr) {
        report_open_failure(inventory_path, "`bright red`ERROR OPENING %s\n\r");
        return false;
    }
    uint8_t inventory_bytes[kInventoryRecordSize];
    encode_inventory_record(*rec, inventory_bytes);
    const long inventory_offset =
        static_cast<long>(account) * static_cast<long>(kInventoryRecordSize);
    const bool inventory_written = close_written(
        file, write_record_at(file, inventory_offset, inventory_bytes, sizeof inventory_bytes),
        inventory_path);
    return host_written && inventory_written;
}

void reset_inventory(PlayerRecord& rec, const char* first_line) {
    for (int slot = 0; slot < kInventorySlots; ++slot) {
        rec.items[slot] = 0;
        rec.item_counts[slot] = 0;
    }
    // Each text field is zeroed whole before the copy, which writes no further than its NUL;
    // otherwise old characters would stay behind it.
    std::memset(rec.description, 0, sizeof rec.description);
    copy_text(rec.description[0], sizeof rec.description[0], first_line);
    std::memset(rec.death_cry, 0, sizeof rec.death_cry);
    copy_text(rec.death_cry, sizeof rec.death_cry, kDefaultDeathCry);
    std::memset(rec.victory_cry, 0, sizeof rec.victory_cry);
    copy_text(rec.victory_cry, sizeof rec.victory_cry, kDefaultVictoryCry);
    rec.resurrections = 0;
    // Takes stat_day as it stands in rec, so the host record must be decoded before the reset.
    rec.last_reset_day = rec.stat_day;
}

// Drops each backquote with the character after it: "`2Bob" gives "Bob". The result lies in one
// static buffer, valid until the next call, and is cut at 511 characters.
char* strip(const char* text) {
    static char plain[512];
    size_t out = 0;
    for (size_t in = 0; text[in] != '\0' && out + 1 < sizeof plain; ++in) {
        if (text[in] == '`') {
            // The code character goes with the one after it, unless it ends the text.
            if (text[in + 1] != '\0') {
                ++in;
            }
            continue;
        }
        plain[out++] = text[in];
    }
    plain[out] = '\0';
    return plain;
}

// Compares upper-cased copies, so both arguments stay unchanged; neither may be null. An empty
// part is found in every text.
bool g_strstr(const char* text, const char* part) {
    std::string upper_text(text);
    std::string upper_part(part);
    for (char& ch : upper_text) {
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which characters above 127 can have as plain char.
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    for (char& ch : upper_part) {
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    return upper_text.find(upper_part) != std::string::npos;
}

} // namespace kelvora
