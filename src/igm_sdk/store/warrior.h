// A warrior record is assembled from its host-format record (the host's player
// file for callers, NPC.DAT for non-player warriors) and its inventory record
// (PLAYERS.INV, NPCS.INV), and stored back into both. The shared day file
// CURRENT.DAY travels with every read and write.
#pragma once

#include <cstdint>

#include "igm_sdk/common/types.h"

namespace kelvora {

constexpr int kSourceCallers = 0;
constexpr int kSourceNpcs = 1;

// Fills rec with warrior account of source. 0 when done, and also when the
// host-format file is missing or cannot be opened (after the message; rec is left
// as it was); -1 when account names no record of the file (after the
// invalid-account message). Reading source 1 sets opponent_node to -4. An
// inventory slot whose owner check does not match, or that lies beyond the file,
// is reset to the default content and its <account>.MSG deleted; an inventory
// file that cannot be opened or read (after the message) gives the default
// content too. rec.host_unread and rec.pack_unread tell which parts could not be
// read: those are never written back.
int16_t GetPlayerInfo(PlayerRecord* rec, int account, int source);

// What a read of a warrior came to. GetPlayerInfo answers 0 for both of the
// first two; a reader that must not go on with a record it did not get (the
// caller's own at session start, a non-player warrior's turn) asks read_warrior.
enum class WarriorRead {
    read,      // rec holds the warrior
    no_file,   // the host-format file is missing or cannot be opened; rec as it was
    no_record, // account names no record of the file
};
// GetPlayerInfo, with its messages and side effects, telling the three apart.
WarriorRead read_warrior(PlayerRecord* rec, int account, int source);

// Stores rec as warrior account of source. A non-player warrior is never written
// into the host's player file (the attempt is logged); a negative account is not
// written. The host's player file is the host's to grow: a caller record whose
// account lies beyond its end was never read from it and is not written (message
// and log line), so a bad account number cannot add an empty warrior to the host.
// A part that could not be read (rec.host_unread, rec.pack_unread) is not
// written: the file keeps the warrior's own, and the message says so; an unread
// host part means nothing is written. True when every part that was read reached
// its file; false when the record was not written or only in part (a full or
// read-only disk, a file held past the retries, an unread host part), after the
// message or log line.
bool WritePlayerInfo(PlayerRecord* rec, int account, int source);

// The default inventory content (a reset). first_line is "A lonely warrior." or,
// when the inventory file could not be opened, "A lonely Warrior".
void reset_inventory(PlayerRecord& rec, const char* first_line);

// text with every colour code (a back-quote and the character after it) removed.
// The result lives in one static buffer until the next call.
char* strip(const char* text);

// Whether part occurs in text, both compared in upper case.
bool g_strstr(const char* text, const char* part);

} // namespace kelvora
