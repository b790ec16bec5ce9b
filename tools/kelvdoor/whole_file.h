// Reading a file the board or LORD wrote, safely: only a regular file (a FIFO or
// a device in its place never blocks or feeds the launcher without end), and no
// more than such a file can hold.
#pragma once

#include <cstddef>
#include <string>

#include "platform/regular_file.h"

namespace kelvora::kelvdoor {

// The first bytes of path, at most most of them, into text; *whole tells whether
// that was all of the file. A symbolic link at path is followed only as links
// allows. False, with error saying why, when path is no regular file (or a link
// not followed) or cannot be read.
bool read_file_start(const std::string& path, size_t most, std::string* text, bool* whole,
                     std::string* error, Links links = Links::refused);

} // namespace kelvora::kelvdoor
