// The warrior search: PLAYER.DAT read whole, each record decoded by the kit's
// codec, and one comparison with the user name LORD recorded. Only that name
// identifies a caller: a warrior's name is chosen in the game, and a second try
// with the drop file's other name would hand one caller another's warrior.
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

} // namespace

LookupResult find_warrior(const std::string& lord_dir, const std::string& real_name,
                          const std::string& alias, NameMode mode, FoundWarrior* found) {
    const std::string& user_name = mode == NameMode::alias ? alias : real_name;
    // INFO.<node> holds the account in 16 bits: records past that cannot be played.
    constexpr size_t kMostRecords = size_t{INT16_MAX} + 1;
    std::string bytes;
    bool whole = false;
    std::string error;
    if (!read_file_start(find_host_file(lord_dir, "PLAYER.DAT"), kMostRecords * kHostRecordSize,
                         &bytes, &whole, &error)) {
        return LookupResult::no_player_file;
    }
    if (comparable(user_name.c_str()).empty()) {
        return LookupResult::not_found;
    }
    const size_t records = bytes.size() / kHostRecordSize;
    for (size_t account = 0; account < records; ++account) {
        PlayerRecord rec = {};
        decode_host_record(
            reinterpret_cast<const uint8_t*>(bytes.data() + account * kHostRecordSize), rec);
        if (same_name(rec.real_name, user_name)) {
            found->account = static_cast<int>(account);
            found->rec = rec;
            return LookupResult::found;
        }
    }
    return LookupResult::not_found;
}

} // namespace kelvora::kelvdoor
