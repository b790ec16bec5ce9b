// The sysop's configuration run: a menu on the local console that edits the
// settings of KELVORA.CFG and installs the module in, or removes it from, the
// host game's module list.
#pragma once

#include <string>

#include "igm_sdk/config/config_items.h"

namespace kelvora {

// The whole run: starts the toolkit on the local console (this process's own
// terminal: ANSI unless TERM is missing or "dumb", UTF-8 when the locale says
// so), then config_menu. Ends the process with od_exit(0) after the save
// question; returns only when config_menu does. However the run ends, the
// console gets its own colours back.
void Config();

// The menu on a running toolkit, reading configfile first. Ends the process with
// od_exit(0) after the save question; returns only when an uninstall finds the
// module list holding no line at all (or when the toolkit is already on its way
// out and no key can come).
void config_menu();

// The command line the host starts the module with: doorpath and program_file,
// " * ", the host directory, and " MBBS" on a Major BBS host.
std::string module_command_line(const ConfigItems& items, const std::string& program_file);

// The name of the running program's file ("kelvora"), which the host must start.
std::string program_file_name();

} // namespace kelvora
