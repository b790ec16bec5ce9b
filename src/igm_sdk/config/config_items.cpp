// KELVORA.CFG as the editor sees it: the eleven settings it owns, recognised by
// their keywords with the toolkit's own line rules, and the text it writes back
// in their fixed order with the sysop's other lines after them.
#include "igm_sdk/config/config_items.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "door/config_reader.h"
#include "igm_sdk/common/globals.h"
#include "igm_sdk/config/replace_file.h"
#include "platform/paths.h"
#include "platform/regular_file.h"

namespace kelvora {

namespace {

// How many characters of each text the editor holds.
constexpr size_t kNameMax = 80;
constexpr size_t kCountMax = 4;
constexpr size_t kPollTimeMax = 10;

struct Multitasker {
    char item;
    const char* value; // as written after "Multitasker "
};
constexpr Multitasker kMultitaskers[] = {
    {'D', "DV"},
    {'O', "OS2"},
    {'W', "WIN"},
    {'N', "NONE"},
};

char multitasker_item(const char* value) {
    for (const Multitasker& entry : kMultitaskers) {
        if (strcasecmp(value, entry.value) == 0) {
            return entry.item;
        }
    }
    return 'N';
}

const char* multitasker_value(char item) {
    for (const Multitasker& entry : kMultitaskers) {
        if (entry.item == item) {
            return entry.value;
        }
    }
    return "NONE";
}

std::string first(const char* value, size_t count) {
    return std::string(value, strnlen(value, count));
}

// An empty BBSDir would leave the module list in whatever directory the editor
// was started from. The directory is kept whole: a cut one names another place.
void set_host_dir(ConfigItems& items, const char* value) {
    if (*value != '\0') {
        items.host_dir = with_trailing_separator(value);
    }
}

struct KeywordItem {
    const char* keyword; // upper case, as the toolkit's parser leaves it
    void (*apply)(ConfigItems& items, const char* value);
};
constexpr KeywordItem kKeywordItems[] = {
    {"SYSOPNAME", [](ConfigItems& c, const char* v) { c.sysop_name = first(v, kNameMax); }},
    {"SYSTEMNAME", [](ConfigItems& c, const char* v) { c.board_name = first(v, kNameMax); }},
    {"BBSDIR", set_host_dir},
    {"NODES", [](ConfigItems& c, const char* v) { c.nodes = first(v, kCountMax); }},
    {"TOTAL_NPCS", [](ConfigItems& c, const char* v) { c.npcs = first(v, kCountMax); }},
    {"DISABLELOGGING", [](ConfigItems& c, const char*) { c.logging = 'N'; }},
    {"SHOWUNINSTALLED",
     [](ConfigItems& c, const char* v) {
         c.show_uninstalled = strcasecmp(v, "FALSE") ? 'Y' : 'N';
     }},
    {"MBBS",
     [](ConfigItems& c, const char* v) { c.major_bbs = strcasecmp(v, "TRUE") ? 'N' : 'Y'; }},
    {"POLLTIME", [](ConfigItems& c, const char* v) { c.poll_time = first(v, kPollTimeMax); }},
    {"MULTITASKER", [](ConfigItems& c, const char* v) { c.multitasker = multitasker_item(v); }},
};

// The line without the blanks and tabs around it.
std::string trimmed(const std::string& line) {
    const size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return "";
    }
    return line.substr(begin, line.find_last_not_of(" \t") + 1 - begin);
}

// The commented lines that are the editor's: the logging line with logging kept
// on, and the installation marker.
bool take_comment_line(ConfigItems& items, const std::string& text) {
    if (strcasecmp(text.c_str(), ";DisableLogging") == 0) {
        items.logging = 'Y';
        return true;
    }
    if (strcasecmp(text.c_str(), ";TRUE") == 0 || strcasecmp(text.c_str(), ";FALSE") == 0) {
        items.marker = text;
        return true;
    }
    return false;
}

bool take_setting_line(ConfigItems& items, const std::string& line) {
    ConfigLine parsed;
    if (!parse_config_line(line.c_str(), line.size(), &parsed)) {
        return false;
    }
    for (const KeywordItem& entry : kKeywordItems) {
        if (std::strcmp(entry.keyword, parsed.keyword) == 0) {
            entry.apply(items, parsed.value);
            return true;
        }
    }
    return false;
}

void take_line(ConfigItems& items, std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    const std::string text = trimmed(line);
    if (text.empty() || take_comment_line(items, text) || take_setting_line(items, line)) {
        return;
    }
    items.other_lines.push_back(line);
}

} // namespace

std::string default_host_dir() {
    std::string dir = doorpath;
    if (dir == "/") {
        return dir;
    }
    while (!dir.empty() && dir.back() == '/') {
        dir.pop_back();
    }
    const size_t slash = dir.rfind('/');
    return slash == std::string::npos ? "./" : dir.substr(0, slash + 1);
}

ConfigItems default_config_items() {
    ConfigItems items;
    items.host_dir = default_host_dir();
    return items;
}

ConfigItems read_config_items(const char* path) {
    ConfigItems items = default_config_items();
    // What is not a regular file reads as no file, and never blocks the editor;
    // a link is followed only when it is the sysop's own.
    FILE* file = fopen_regular_file(path, "r", Links::owned_by_user_or_root);
    if (file == nullptr) {
        return items;
    }
    std::string line;
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, file) != nullptr) {
        line += chunk;
        if (line.back() == '\n') {
            take_line(items, line);
            line.clear();
        }
    }
    if (!line.empty()) {
        take_line(items, line);
    }
    std::fclose(file);
    return items;
}

std::string config_text(const ConfigItems& items) {
    std::string text;
    text += "SysopName " + items.sysop_name + "\n";
    text += "SystemName " + items.board_name + "\n";
    text += "BBSDir " + items.host_dir + "\n";
    text += "Nodes " + items.nodes + "\n";
    text += "Total_NPCs " + items.npcs + "\n";
    text += items.logging == 'N' ? "DisableLogging\n" : ";DisableLogging\n";
    text += items.marker + "\n";
    text += items.show_uninstalled == 'N' ? "ShowUninstalled FALSE\n" : "ShowUninstalled TRUE\n";
    text += items.major_bbs == 'Y' ? "MBBS TRUE\n" : "MBBS FALSE\n";
    text += "PollTime " + items.poll_time + "\n";
    text += std::string("Multitasker ") + multitasker_value(items.multitasker) + "\n";
    for (const std::string& line : items.other_lines) {
        text += line + "\n";
    }
    return text;
}

bool save_config_items(const char* path, const ConfigItems& items) {
    const std::string text = config_text(items);
    return replace_file(path, text.data(), text.size());
}

} // namespace kelvora
