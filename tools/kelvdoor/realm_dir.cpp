// DOORDIR read from the program's configuration with the toolkit's own line
// rules, so the launcher looks at the very directory the program will use.
#include "realm_dir.h"

#include <strings.h>

#include "door/config_reader.h"
#include "platform/paths.h"
#include "whole_file.h"

namespace kelvora::kelvdoor {

namespace {

// A configuration file is a few hundred bytes; this is room for any honest one.
constexpr size_t kLongestConfig = 1024 * 1024;

} // namespace

std::string realm_dir(const std::string& program_dir) {
    std::string text;
    bool whole = false;
    std::string error;
    // Followed through a link of the sysop's, as the program follows it.
    if (!read_file_start(program_dir + "KELVORA.CFG", kLongestConfig, &text, &whole, &error,
                         Links::owned_by_user_or_root)) {
        return program_dir;
    }
    std::string dir = program_dir;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        ConfigLine line;
        if (parse_config_line(text.data() + start, end - start, &line) &&
            strcasecmp(line.keyword, "DOORDIR") == 0) {
            dir = with_trailing_separator(line.value);
        }
        start = end + 1;
    }
    return dir;
}

} // namespace kelvora::kelvdoor
