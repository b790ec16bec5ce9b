// The module's entry in the host game's list of in-game modules, 3RDPARTY.DAT in
// the host directory: a text file of two-line entries, the command line the host
// starts a module with and the title it lists it under. Other modules' lines are
// kept byte for byte, and the file is only ever replaced whole.
#pragma once

#include <string>

namespace kelvora {

// What became of the module list.
enum class ModuleListChange {
    changed,            // the new list is in place
    unchanged,          // nothing to do: the entry was already there, or was not there
    cannot_read,        // the list exists but could not be read (or is missing, on removal)
    empty,              // removal: the list holds no line at all
    no_memory,          // the list did not fit in memory; it stands as it was
    no_memory_for_rest, // removal: memory ran out part of the way through the list
    cannot_write,       // the new list could not be written; the old one stands
};

// host_dir + "3RDPARTY.DAT", the name matched whatever its letter case on disk.
std::string module_list_path(const std::string& host_dir);

// Lines are compared with command_line without regard to case, and without the
// CR of a DOS line end or trailing blanks and tabs.

// Adds command_line and title as the last two lines, creating the list when it is
// missing. A list that already has a matching line is left alone. The entry takes
// the list's own line ends (CR LF when it has any, else LF), and a last line
// without its line end gets one first.
ModuleListChange add_module_entry(const std::string& path, const std::string& command_line,
                                  const std::string& title);

// Leaves out every matching line together with the title line after it; a line
// after a match that matches too is no title but an entry of its own.
ModuleListChange remove_module_entry(const std::string& path, const std::string& command_line);

} // namespace kelvora
