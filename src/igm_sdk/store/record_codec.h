// Byte layouts of every record the kit stores or sends, encoded and decoded field
// by field, little-endian. Decoders take untrusted bytes: lengths are clamped to
// their fields and every text comes back NUL-terminated.
//
// Host-format warrior record (PLAYER.DAT, NPC.DAT), 236 bytes: texts are a length
// byte and a fixed number of characters (name 1+20 at 0, real_name 1+50 at 21,
// weapon 1+20 at 82, armour 1+20 at 131, time_on 1+5 at 173, host_text 1+25 at
// 182); the numbers lie at the offsets listed in record_codec.cpp.
// Inventory record (PLAYERS.INV, NPCS.INV), 720 bytes: 20 x (item, count) at 0,
// description lines 1-5 at 80 (80 each), line 6 at 480 (78), resurrections at
// 558, death_cry at 560 (80), victory_cry at 640 (77), last_reset_day at 717,
// owner check (first character of real_name) at 719.
// ActionRecord, 392 bytes: three 120-byte text slots, then the thirteen changes.
// PresenceRecord, 63 bytes: plain_name (21), module_name (40), account (int16).
// TreasureRecord, 701 bytes. GYPSY.DAT: gold (int32), gems (int16), the rest kept.
#pragma once

#include <cstddef>
#include <cstdint>

#include "igm_sdk/common/types.h"

namespace kelvora {

constexpr size_t kHostRecordSize = 236;
constexpr size_t kInventoryRecordSize = 720;
constexpr size_t kActionRecordSize = 392;
constexpr size_t kPresenceRecordSize = 63;
constexpr size_t kTreasureRecordSize = 701;
constexpr size_t kGypsyFixedSize = 6;
constexpr size_t kHostNameOffset = 0; // the name's length byte; 20 characters follow

void decode_host_record(const uint8_t* bytes, PlayerRecord& rec);
void encode_host_record(const PlayerRecord& rec, uint8_t* bytes);

// Fills the inventory fields; returns the owner check byte.
uint8_t decode_inventory_record(const uint8_t* bytes, PlayerRecord& rec);
// Writes the inventory fields with the owner check = first character of real_name.
void encode_inventory_record(const PlayerRecord& rec, uint8_t* bytes);

// A stored text: length byte (clamped to capacity) then capacity characters, into
// out (capacity + 1 bytes).
void decode_host_text(const uint8_t* bytes, size_t capacity, char* out);

void decode_action_record(const uint8_t* bytes, ActionRecord& rec);
void encode_action_record(const ActionRecord& rec, uint8_t* bytes);

void decode_presence_record(const uint8_t* bytes, PresenceRecord& rec);
void encode_presence_record(const PresenceRecord& rec, uint8_t* bytes);

void decode_treasure_record(const uint8_t* bytes, TreasureRecord& rec);
void encode_treasure_record(const TreasureRecord& rec, uint8_t* bytes);

// GYPSY.DAT: the hoard from the first size bytes of the file (bytes a short file
// lacks count as 0), and the hoard into its first kGypsyFixedSize bytes; the rest
// of the file is the caller's to keep and write back.
void decode_gypsy_hoard(const uint8_t* bytes, size_t size, int32_t* gold, int16_t* gems);
void encode_gypsy_hoard(int32_t gold, int16_t gems, uint8_t* bytes);

// Little-endian helpers.
int16_t get_le16(const uint8_t* bytes);
int32_t get_le32(const uint8_t* bytes);
void put_le16(uint8_t* bytes, int16_t value);
void put_le32(uint8_t* bytes, int32_t value);

} // namespace kelvora
