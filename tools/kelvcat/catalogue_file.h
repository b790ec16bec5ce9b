// TREASURE.DAT and SPECIAL.DAT as bytes: a 16-bit little-endian count of records,
// then record n (from 1) at 2 + (n - 1) * 701, each a TreasureRecord in the kit's
// record layout.
#pragma once

#include <string>
#include <vector>

#include "igm_sdk/common/types.h"

namespace kelvcat {

// The file for items (at most 32767 of them).
std::string encode_catalogue_file(const std::vector<kelvora::TreasureRecord>& items);

// The records of a file's bytes. False, with the reason in problem and the whole
// records that are there in items, when the file is shorter than its count says
// or too short to hold a count; bytes past the counted records are ignored.
bool decode_catalogue_file(const std::string& bytes, std::vector<kelvora::TreasureRecord>* items,
                           std::string* problem);

} // namespace kelvcat
