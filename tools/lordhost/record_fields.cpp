// The table of a warrior record's stored fields with their printable forms; the
// show and run commands list and compare records through it.
#include "record_fields.h"

#include <cstdio>

namespace kelvora::lordhost {

namespace {

// Turns a warrior record into a list of named, printable values by running one formatter per row
// of a static table. print_fields filters that list by part, while print_changes builds it for two
// records and compares the values pairwise as text. The formatted text therefore decides what
// counts as a change, so a formatter must not print two different values alike. Here quotes,
// backslashes and bytes outside printable ASCII become hex escapes, which keeps different texts
// distinct.
std::string quoted(const char* text) {
    std::string out = "\"";
    // Reading the bytes as unsigned keeps those from 0x80 up positive, so 0x9c prints as \x9c
    // without sign extension.
    for (const unsigned char* at = reinterpret_cast<const unsigned char*>(text); *at != 0; ++at) {
        if (*at < 0x20 || *at == '"' || *at == '\\' || *at >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", *at);
            out += escaped;
        } else {
            out += static_cast<char>(*at);
        }
    }
    return out + "\"";
}

// The occupied inventory slots as "slot:item x count" (slots from 1).
std::string inventory_slots(const PlayerRecord& rec) {
    std::string out;
    for (int slot = 0; slot < kInventorySlots; ++slot) {
        // A slot is skipped only when item and count are both zero, so a count without an item, or
        // an item with count 0, still shows.
        if (rec.items[slot] == 0 && rec.item_counts[slot] == 0) {
            continue;
        }
        char entry[48];
        // Items -6 and 1 in the first two slots, two of each, give "1:-6 x 2, 2:1 x 2".
        std::snprintf(entry, sizeof entry, "%s%d:%d x %d", out.empty() ? "" : ", ", slot + 1,
                      rec.items[slot], rec.item_counts[slot]);
        out += entry;
    }
    return out.empty() ? "(empty)" : out;
}

using Formatter = std::string (*)(const PlayerRecord&);

// One table row: the printed label, the part it belongs to, and a plain function pointer, which
// the captureless lambdas below convert to.
struct FieldEntry {
    const char* name;
    RecordPart part;
    Formatter format;
};

// The label is the member's own name through #field, so renaming a member in PlayerRecord also
// changes the printed output. The cast to long gives the integer fields one decimal form.
#define NUMBER(part, field)                                                                        \
    FieldEntry {                                                                                   \
#field, RecordPart::part,                                                                  \
            [](const PlayerRecord& rec) { return std::to_string(static_cast<long>(rec.field)); }   \
    }
#define TEXT(part, field)                                                                          \
    FieldEntry {                                                                                   \
#field, RecordPart::part, [](const PlayerRecord& rec) { return quoted(rec.field); }        \
    }
// index counts from 1 for the reader: LINE(1) is labelled "description 1" and reads
// description[0].
#define LINE(index)                                                                                \
    FieldEntry {                                                                                   \
        "description " #index, RecordPart::inventory,                                              \
            [](const PlayerRecord& rec) { return quoted(rec.description[index - 1]); }             \
    }

// Row order is output order, with the host rows before the inventory rows. A field without a row
// is neither listed nor compared, so a new record field needs one here to show up in the reports.
const FieldEntry kFields[] = {
    TEXT(host, name),
    TEXT(host, real_name),
    NUMBER(host, hit_points),
    NUMBER(host, host_word1),
    NUMBER(host, host_word2),
    NUMBER(host, hit_max),
    NUMBER(host, weapon_num),
    TEXT(host, weapon),
    NUMBER(host, seen_master),
    NUMBER(host, forest_fights),
    NUMBER(host, player_fights),
    NUMBER(host, gold),
    NUMBER(host, bank),
    NUMBER(host, defence),
    NUMBER(host, strength),
    NUMBER(host, charm),
    NUMBER(host, seen_dragon),
    NUMBER(host, seen_violet),
    NUMBER(host, level),
    NUMBER(host, last_day_played),
    TEXT(host, armour),
    NUMBER(host, armour_num),
    NUMBER(host, dead),
    NUMBER(host, in_inn),
    NUMBER(host, gems),
    NUMBER(host, experience),
    NUMBER(host, sex),
    NUMBER(host, seen_bard),
    NUMBER(host, last_reincarnated),
    NUMBER(host, lays),
    NUMBER(host, host_word3),
    NUMBER(host, on_now),
    NUMBER(host, stat_day),
    TEXT(host, time_on),
    NUMBER(host, skill_class),
    NUMBER(host, horse),
    TEXT(host, host_text),
    NUMBER(host, married),
    NUMBER(host, kids),
    NUMBER(host, wins),
    NUMBER(host, death_knight),
    NUMBER(host, mystical),
    NUMBER(host, thieving),
    NUMBER(host, death_knight_uses),
    NUMBER(host, mystical_uses),
    NUMBER(host, thieving_uses),
    NUMBER(host, host_byte1),
    NUMBER(host, host_word4),
    NUMBER(host, host_long1),
    NUMBER(host, player_kills),
    NUMBER(host, weird_event),
    NUMBER(host, done_secret),
    NUMBER(host, flirted),
    NUMBER(host, host_byte2),
    NUMBER(host, host_byte3),
    NUMBER(host, host_byte4),
    FieldEntry{"items", RecordPart::inventory, inventory_slots},
    LINE(1),
    LINE(2),
    LINE(3),
    LINE(4),
    LINE(5),
    LINE(6),
    TEXT(inventory, death_cry),
    TEXT(inventory, victory_cry),
    NUMBER(inventory, resurrections),
    NUMBER(inventory, last_reset_day),
};

#undef NUMBER
#undef TEXT
#undef LINE

} // namespace

std::vector<FieldValue> record_fields(const PlayerRecord& rec) {
    std::vector<FieldValue> fields;
    for (const FieldEntry& entry : kFields) {
        // name points at a string literal of the static table and stays valid after rec is gone;
        // value is a string of its own.
        fields.push_back({entry.name, entry.part, entry.format(rec)});
    }
    return fields;
}

void print_fields(const PlayerRecord& rec, RecordPart part) {
    // Both parts are formatted before the filter, so rec's inventory fields are read even when
    // only the host part is printed.
    for (const FieldValue& field : record_fields(rec)) {
        if (field.part == part) {
            std::printf("  %-18s %s\n", field.name, field.value.c_str());
        }
    }
}

// Each changed row counts once: if three inventory slots differ, "items" is printed whole, before
// and after, and adds 1.
int print_changes(const PlayerRecord& before, const PlayerRecord& after, RecordPart part) {
    const std::vector<FieldValue> old_fields = record_fields(before);
    const std::vector<FieldValue> new_fields = record_fields(after);
    int changed = 0;
    // Both lists come from the same table, so they have equal length and index i is the same field
    // in each.
    for (size_t i = 0; i < old_fields.size(); ++i) {
        if (old_fields[i].part != part || old_fields[i].value == new_fields[i].value) {
            continue;
        }
        std::printf("  %-18s %s -> %s\n", old_fields[i].name, old_fields[i].value.c_str(),
                    new_fields[i].value.c_str());
        ++changed;
    }
    // Zero tells print_record_changes to print "(unchanged)" in place of a list.
    return changed;
}

} // namespace kelvora::lordhost
