// Reading DOOR32.SYS and DOOR.SYS. Each kind is a table of the lines kelvdoor
// uses; every other line is skipped, and a file that ends early simply leaves
// the later fields unknown. Boards differ in small ways (COM1 or COM1:, CR LF or
// LF, blanks around values, RIP written into the graphics line), all taken here.
#include "drop_file.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/paths.h"
#include "whole_file.h"

namespace kelvora::kelvdoor {

namespace {

// No drop file is anywhere near this long; a bigger file is not one.
constexpr size_t kLongestDropFile = 64 * 1024;

std::string trimmed(const std::string& text) {
    size_t start = 0;
    size_t end = text.size();
    while (start < end && std::isspace(static_cast<unsigned char>(text[start]))) {
        ++start;
    }
    while (end > start && std::isspace(static_cast<unsigned char>(text[end - 1]))) {
        --end;
    }
    return text.substr(start, end - start);
}

// The lines of text, each cut at a NUL and trimmed; line n is lines[n - 1].
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        lines.push_back(trimmed(line.substr(0, line.find('\0'))));
        start = end + 1;
    }
    return lines;
}

// The number a line starts with; nullopt when it starts with none.
std::optional<long> number_of(const std::string& text) {
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '-')) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> small_number_of(const std::string& text) {
    const std::optional<long> value = number_of(text);
    if (!value || *value < -1000000 || *value > 1000000) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

// DOOR32.SYS -------------------------------------------------------------------

void door32_comm_type(const std::string& text, DropFile& drop) {
    // 0 local, 1 serial, 2 telnet. A serial line on Linux is the board's terminal
    // on standard input and output, as is any type this reader does not know.
    const std::optional<long> type = number_of(text);
    drop.link = !type || *type == 0 ? CallerLink::local
                : *type == 2        ? CallerLink::socket
                                    : CallerLink::remote;
    drop.port_digit = drop.link == CallerLink::local ? '0' : '1';
}

void door32_handle(const std::string& text, DropFile& drop) {
    const std::optional<long> handle = number_of(text);
    if (handle && *handle >= 0 && *handle <= 65535) {
        drop.socket = static_cast<int>(*handle);
    }
}

void door32_emulation(const std::string& text, DropFile& drop) {
    // 0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 the most the terminal has. The module
    // draws AVATAR callers in ANSI, which their terminals also read.
    const std::optional<long> emulation = number_of(text);
    if (emulation) {
        drop.graphics = *emulation == 0   ? Graphics::ascii
                        : *emulation == 3 ? Graphics::rip
                                          : Graphics::ansi;
    }
}

// DOOR.SYS ---------------------------------------------------------------------

void door_sys_port(const std::string& text, DropFile& drop) {
    // "COM0:" is the local console; boards write COM1:, COM1 or a bare digit.
    const char* at = text.c_str();
    if (strncasecmp(at, "COM", 3) == 0) {
        at += 3;
    }
    const bool digit = std::isdigit(static_cast<unsigned char>(*at)) != 0;
    const bool local = !digit || std::atoi(at) == 0;
    drop.link = local ? CallerLink::local : CallerLink::remote;
    drop.port_digit = local ? '0' : (std::atoi(at) <= 9 ? *at : '1');
}

void door_sys_locked_baud(const std::string& text, DropFile& drop) {
    // Some boards write the DTE rate here, others Y or N for a locked port.
    const std::optional<long> rate = number_of(text);
    if (rate && *rate > 0) {
        drop.locked_baud = *rate;
    }
}

void door_sys_seconds(const std::string& text, DropFile& drop) {
    const std::optional<int> seconds = small_number_of(text);
    if (seconds && !drop.minutes) {
        drop.minutes = *seconds / 60;
    }
}

void door_sys_graphics(const std::string& text, DropFile& drop) {
    // GR is ANSI; NG and 7E are plain text; a few boards write RIP.
    if (strcasecmp(text.c_str(), "GR") == 0) {
        drop.graphics = Graphics::ansi;
    } else if (strncasecmp(text.c_str(), "RIP", 3) == 0) {
        drop.graphics = Graphics::rip;
    } else if (strcasecmp(text.c_str(), "NG") == 0 || strcasecmp(text.c_str(), "7E") == 0) {
        drop.graphics = Graphics::ascii;
    }
}

// Lines shared by both kinds ---------------------------------------------------

void set_baud(const std::string& text, DropFile& drop) {
    const std::optional<long> baud = number_of(text);
    if (baud && *baud > 0) {
        drop.baud = *baud;
    }
}

void set_real_name(const std::string& text, DropFile& drop) {
    drop.real_name = text;
}

void set_alias(const std::string& text, DropFile& drop) {
    drop.alias = text;
}

void set_minutes(const std::string& text, DropFile& drop) {
    const std::optional<int> minutes = small_number_of(text);
    if (minutes) {
        drop.minutes = *minutes < 0 ? 0 : *minutes;
    }
}

void set_node(const std::string& text, DropFile& drop) {
    drop.node_line = text;
    drop.node = node_number_of(text);
}

struct LineRule {
    int line; // from 1
    void (*apply)(const std::string& text, DropFile& drop);
};

// DOOR32.SYS: 1 comm type, 2 handle, 3 baud, 4 board, 5 user number, 6 real name,
// 7 alias, 8 security, 9 minutes left, 10 emulation, 11 node.
const LineRule kDoor32Lines[] = {
    {1, door32_comm_type}, {2, door32_handle}, {3, set_baud},          {6, set_real_name},
    {7, set_alias},        {9, set_minutes},   {10, door32_emulation}, {11, set_node},
};

// DOOR.SYS (52 lines, fewer on older boards): 1 COM port, 2 baud, 4 node, 5 DTE
// rate, 10 user name, 19 minutes left (18, seconds left, when it is missing),
// 20 graphics, 36 alias. Line 19 comes before 18 so that the minutes win.
const LineRule kDoorSysLines[] = {
    {1, door_sys_port},        {2, set_baud},           {4, set_node},
    {5, door_sys_locked_baud}, {10, set_real_name},     {19, set_minutes},
    {18, door_sys_seconds},    {20, door_sys_graphics}, {36, set_alias},
};

std::string base_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int node_line_number(DropKind kind) {
    return kind == DropKind::door32 ? 11 : 4;
}

std::optional<int> node_number_of(const std::string& text) {
    if (text.empty() || text.size() > 8) {
        return std::nullopt;
    }
    int number = 0;
    for (const char ch : text) {
        if (ch < '0' || ch > '9') {
            return std::nullopt;
        }
        number = number * 10 + (ch - '0');
    }
    return number >= 1 && number <= 9999 ? std::optional<int>(number) : std::nullopt;
}

std::optional<std::string> find_drop_file(const std::string& path, std::string* error) {
    struct stat info = {};
    std::string named = path;
    if (stat(named.c_str(), &info) != 0) {
        const int missing = errno;
        const size_t slash = path.rfind('/');
        const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
        const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
        named = base.empty() ? path : find_host_file(dir, base);
        if (named == path || stat(named.c_str(), &info) != 0) {
            *error = std::strerror(missing);
            return std::nullopt;
        }
    }
    if (!S_ISDIR(info.st_mode)) {
        return named;
    }
    const std::string dir = with_trailing_separator(named);
    for (const char* name : {"DOOR32.SYS", "DOOR.SYS"}) {
        const std::string found = find_host_file(dir, name);
        if (stat(found.c_str(), &info) == 0) {
            return found;
        }
    }
    *error = "no DOOR32.SYS or DOOR.SYS in it";
    return std::nullopt;
}

bool read_drop_file(const std::string& path, DropFile* drop, std::string* error) {
    std::string text;
    bool whole = false;
    // The board writes it, and a sysop may link it: a link of theirs is followed.
    if (!read_file_start(path, kLongestDropFile, &text, &whole, error,
                         Links::owned_by_user_or_root)) {
        return false;
    }
    if (!whole) {
        *error = "too long for a drop file";
        return false;
    }
    const std::string name = base_name(path);
    DropKind kind = DropKind::door32;
    if (strcasecmp(name.c_str(), "DOOR.SYS") == 0) {
        kind = DropKind::door_sys;
    } else if (strcasecmp(name.c_str(), "DOOR32.SYS") != 0) {
        kind = strncasecmp(trimmed(text).c_str(), "COM", 3) == 0 ? DropKind::door_sys
                                                                 : DropKind::door32;
    }
    return parse_drop_file(text, kind, drop, error);
}

bool parse_drop_file(const std::string& text, DropKind kind, DropFile* drop, std::string* error) {
    *drop = DropFile{};
    drop->kind = kind;
    const std::vector<std::string> lines = lines_of(text);
    const LineRule* first =
        kind == DropKind::door32 ? std::begin(kDoor32Lines) : std::begin(kDoorSysLines);
    const LineRule* last =
        kind == DropKind::door32 ? std::end(kDoor32Lines) : std::end(kDoorSysLines);
    for (const LineRule* rule = first; rule != last; ++rule) {
        if (static_cast<size_t>(rule->line) <= lines.size()) {
            rule->apply(lines[static_cast<size_t>(rule->line) - 1], *drop);
        }
    }
    if (drop->real_name.empty() && drop->alias.empty()) {
        *error = lines.empty() ? "it is empty" : "it names no caller";
        return false;
    }
    if (drop->link == CallerLink::socket && drop->socket < 0) {
        *error = "it gives comm type 2 (telnet) without a socket handle";
        return false;
    }
    return true;
}

} // namespace kelvora::kelvdoor
