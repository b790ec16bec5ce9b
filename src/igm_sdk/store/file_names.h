// Every path of the kit is built here: the host game's files in the host
// directory (found whatever their letter case), the program's data files in
// doorpath, and the per-node message files.
#pragma once

#include <string>

namespace kelvora {

// The host directory: the toolkit's drop-file directory ("" = current directory).
std::string host_directory();

std::string host_file(const char* name);                             // e.g. "PLAYER.DAT"
std::string host_node_file(const char* stem, const char* node_text); // INFO.<n>
std::string data_file(const char* name);                             // doorpath + name

// Per-node files in doorpath: stem "ACTION", "ACTTEMP", "CHAT", "INCHAT",
// "ZUL_IGMS", "INROOM", with this node's text or another node's number.
std::string node_file(const char* stem, const char* node_text);
std::string node_file(const char* stem, int node_number);
// A node file in another data directory dir (ending in '/'), for a launcher that
// looks at a realm before the program runs.
std::string node_file_in(const std::string& dir, const char* stem, int node_number);

} // namespace kelvora
