// Path rules: directories end in '/', files of the host game are found whatever
// the letter case of their names on disk, and a node text is a decimal number from
// 1 to 9999 (it goes into file names).
#pragma once

#include <string>

// dir with a trailing '/' added when it is not empty and lacks one.
std::string with_trailing_separator(const std::string& dir);

// dir + name, where name matches an existing entry of dir without regard to case;
// when none exists, dir + name as given (the name to create).
std::string find_host_file(const std::string& dir, const std::string& name);

// True when text is 1..9999 in plain decimal: digits only, no leading zero. Other
// nodes name this node's files with "%d", so "07" would never be reached.
bool is_valid_node_text(const char* text);

// The directory of the running program file, ending in '/' ("" when unknown).
std::string program_directory(const char* argv0);
