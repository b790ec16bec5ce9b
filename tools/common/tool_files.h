// Whole-file reads and writes for the build tools.
#pragma once

#include <string>

namespace kelvora::tools {

// The whole file into bytes; false when it cannot be read.
bool read_file(const std::string& path, std::string* bytes);

// Writes bytes beside path and renames the result into place, so a running door
// never reads half a file. False (and nothing left behind) on any failure.
bool write_file(const std::string& path, const std::string& bytes);

} // namespace kelvora::tools
