// The one place paths are built: the host game's files in its directory (the
// toolkit's drop-file directory), matched whatever their letter case on disk, and
// the program's own files and node files in doorpath under their upper-case names.
#include "igm_sdk/store/file_names.h"

#include <string>

#include "door/od.h"
#include "igm_sdk/common/globals.h"
#include "platform/paths.h"

namespace kelvora {

std::string host_directory() {
    return with_trailing_separator(od_control.info_path);
}

std::string host_file(const char* name) {
    return find_host_file(host_directory(), name);
}

std::string host_node_file(const char* stem, const char* node_text) {
    return host_file((std::string(stem) + "." + node_text).c_str());
}

std::string data_file(const char* name) {
    return std::string(doorpath) + name;
}

std::string node_file(const char* stem, const char* node_text) {
    return data_file((std::string(stem) + "." + node_text).c_str());
}

std::string node_file(const char* stem, int node_number) {
    return node_file(stem, std::to_string(node_number).c_str());
}

std::string node_file_in(const std::string& dir, const char* stem, int node_number) {
    return dir + stem + "." + std::to_string(node_number);
}

} // namespace kelvora
