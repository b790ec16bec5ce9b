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

// The module's entry is its command line in either form, plain or followed by
// " MBBS" (the Major BBS setting may have changed since it was written). A line
// is taken as the host's C reader takes it: up to its first NUL, and without the
// CR of a DOS line end or trailing blanks and tabs; it is compared without regard
// to case.

// Makes command_line (in the form given) and title the module's only entry: the
// first entry found is replaced in place, any further one is left out, and with
// none the two lines go at the end, the list being created when it is missing. A
// list whose one entry is already command_line is left alone (unchanged). New
// lines take the list's own line ends (CR LF when it has any, else LF), and a
// last line without its line end gets one first.
ModuleListChange add_module_entry(const std::string& path, const std::string& command_line,
                                  const std::string& title);

// Leaves out every entry line, in either form, together with the title line
// after it; a line after an entry line that is an entry line too is no title but
// an entry of its own.
ModuleListChange remove_module_entry(const std::string& path, const std::string& command_line);

} // namespace kelvora
