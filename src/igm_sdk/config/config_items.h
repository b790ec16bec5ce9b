// The settings the configuration editor works on, as it reads them from
// KELVORA.CFG and writes them back: the file's eleven lines in their fixed order,
// then whatever other lines the sysop keeps in it.
#pragma once

#include <string>
#include <vector>

namespace kelvora {

struct ConfigItems {
    std::string sysop_name = "No Name";
    std::string board_name = "No Board";
    std::string host_dir;                 // LORD's directory, ending in '/'
    std::string nodes = "2";              // digits
    std::string npcs = "10";              // digits: non-player warriors alive at once
    char logging = 'Y';                   // 'Y' or 'N'
    std::string marker = ";FALSE";        // ";TRUE" after an installation
    char show_uninstalled = 'Y';          // 'Y' or 'N'
    char major_bbs = 'N';                 // 'Y' or 'N'
    std::string poll_time = "50";         // digits, milliseconds
    char multitasker = 'N';               // 'O' OS/2, 'D' DESQview, 'W' Windows, 'N' none
    std::vector<std::string> other_lines; // lines of the file the editor does not own

    bool operator==(const ConfigItems&) const = default;
};

// The host directory a new configuration starts from: the directory above
// doorpath, where LORD keeps its in-game modules in directories of their own
// ("./" when doorpath has no parent).
std::string default_host_dir();

// The defaults, with default_host_dir().
ConfigItems default_config_items();

// Reads path. Each line is taken apart as the toolkit does and recognised by its
// keyword, whatever its place; a ";TRUE" or ";FALSE" line is the installation
// marker; other non-blank lines are kept as they stand. An item whose line is
// missing keeps its default, and a file that does not open gives the defaults.
ConfigItems read_config_items(const char* path);

// The file's text: SysopName, SystemName, BBSDir, Nodes, Total_NPCs, the
// logging line, the marker, ShowUninstalled, MBBS, PollTime, Multitasker, then
// the other lines, each ending in "\n".
std::string config_text(const ConfigItems& items);

// Replaces path with config_text (a whole new file renamed into place). False,
// with the old file untouched, when it could not be written.
bool save_config_items(const char* path, const ConfigItems& items);

} // namespace kelvora
