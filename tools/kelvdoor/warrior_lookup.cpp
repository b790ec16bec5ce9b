// The warrior search: PLAYER.DAT read whole, each record decoded by the kit's
// codec, and the comparisons tried in the order of a table, each over every
// record, so a real-name match anywhere wins over an alias match before it. Only
// the user name LORD recorded identifies a caller: a warrior's name is chosen in
// the game, and matching an alias against it would hand one caller another's
// warrior.
#include "warrior_lookup.h"

#include <strings.h>

#include <cctype>
#include <cstdint>

#include "igm_sdk/store/record_codec.h"
#include "igm_sdk/store/warrior.h"
#include "platform/paths.h"
#include "whole_file.h"

namespace kelvora::kelvdoor {

namespace {

// The name as compared: colour codes gone, blanks around it trimmed.
std::string comparable(const char* name) {
    const std::string plain = strip(name);
    size_t start = 0;
    size_t end = plain.size();
    while (start < end && std::isspace(static_cast<unsigned char>(plain[start]))) {
        ++start;
    }
    while (end > start && std::isspace(static_cast<unsigned char>(plain[end - 1]))) {
        --end;
    }
    return plain.substr(start, end - start);
}

bool same_name(const char* stored, const std::string& wanted) {
    const std::string ours = comparable(wanted.c_str());
    return !ours.empty() && strcasecmp(comparable(stored).c_str(), ours.c_str()) == 0;
}

const char* real_name_of(const PlayerRecord& rec) {
    return rec.real_name;
}

struct Pass {
    const char* how;
    const char* (*stored)(const PlayerRecord& rec);
    bool by_real_name; // compares with the drop file's real name, else its alias
};

const Pass kPasses[] = {
    {"real name", real_name_of, true},
    {"alias as user name", real_name_of, false},
};

} // namespace

LookupResult find_warrior(const std::string& lord_dir, const std::string& real_name,
                          const std::string& alias, FoundWarrior* found) {
    // INFO.<node> holds the account in 16 bits: records past that cannot be played.
    constexpr size_t kMostRecords = size_t{INT16_MAX} + 1;
    std::string bytes;
    bool whole = false;
    std::string error;
    if (!read_file_start(find_host_file(lord_dir, "PLAYER.DAT"), kMostRecords * kHostRecordSize,
                         &bytes, &whole, &error)) {
        return LookupResult::no_player_file;
    }
    const size_t records = bytes.size() / kHostRecordSize;
    for (const Pass& pass : kPasses) {
        const std::string& wanted = pass.by_real_name ? real_name : alias;
        if (comparable(wanted.c_str()).empty()) {
            continue;
        }
        for (size_t account = 0; account < records; ++account) {
            PlayerRecord rec = {};
            decode_host_record(
                reinterpret_cast<const uint8_t*>(bytes.data() + account * kHostRecordSize), rec);
            if (same_name(pass.stored(rec), wanted)) {
                found->account = static_cast<int>(account);
                found->rec = rec;
                found->how = pass.how;
                return LookupResult::found;
            }
        }
    }
    return LookupResult::not_found;
}

} // namespace kelvora::kelvdoor
