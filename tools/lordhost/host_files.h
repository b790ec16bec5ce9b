// The simulator's access to the realm's files: warrior records in the host's
// PLAYER.DAT with their inventory part in the door's PLAYERS.INV, and whole
// text files such as INFO.<node>. Paths are directories ending in '/'; the host
// game's files are found whatever the letter case of their names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "igm_sdk/common/types.h"

namespace kelvora::lordhost {

// Record account of lord_dir's PLAYER.DAT, plain_name filled; nullopt when the
// file does not hold the whole record.
std::optional<PlayerRecord> read_host_record(const std::string& lord_dir, int account);

// The number of whole records in lord_dir's PLAYER.DAT (0 when missing).
int count_host_records(const std::string& lord_dir);

// Writes the records as a new PLAYER.DAT in lord_dir. False when it cannot.
bool write_host_records(const std::string& lord_dir, const std::vector<PlayerRecord>& records);

// Where the program of door_dir keeps its data: the last DOORDIR line of its
// KELVORA.CFG (ending in '/'), else door_dir itself.
std::string data_dir_of(const std::string& door_dir);

// Fills rec's inventory fields from record account of the PLAYERS.INV in
// door_dir's data directory; false (rec untouched) when the file does not hold
// the whole record.
bool read_inventory_record(const std::string& door_dir, int account, PlayerRecord& rec);

// The file's lines without their line ends (a CR before the LF is dropped too);
// nullopt when it cannot be read.
std::optional<std::vector<std::string>> read_lines(const std::string& path);

// Replaces path with content. False when it cannot.
bool write_file(const std::string& path, const std::string& content);

// The name without the host's colour codes (a back-quote and the character after).
std::string plain_text(const char* name);

// path made absolute against the current directory, "." and ".." folded away.
std::string absolute_path(const std::string& path);

// dir absolute and ending in '/'.
std::string absolute_dir(const std::string& dir);

} // namespace kelvora::lordhost
