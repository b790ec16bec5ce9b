// A warrior record as the simulator prints it: every stored field by name, in
// record order, so a record can be listed and two copies compared field by field.
#pragma once

#include <string>
#include <vector>

#include "igm_sdk/common/types.h"

namespace kelvora::lordhost {

enum class RecordPart { host, inventory };

struct FieldValue {
    const char* name;
    RecordPart part;
    std::string value; // printable: numbers in decimal, texts quoted
};

// The fields of rec, host part first, then the inventory part.
std::vector<FieldValue> record_fields(const PlayerRecord& rec);

// Prints every field of the part, one "name  value" line each.
void print_fields(const PlayerRecord& rec, RecordPart part);

// Prints one "name: before -> after" line per field of the part that differs;
// returns how many did.
int print_changes(const PlayerRecord& before, const PlayerRecord& after, RecordPart part);

} // namespace kelvora::lordhost
