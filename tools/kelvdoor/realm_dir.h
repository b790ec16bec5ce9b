// Where the realm's node files lie, found as the program finds them: its own
// directory, or the DOORDIR of the KELVORA.CFG beside it.
#pragma once

#include <string>

namespace kelvora::kelvdoor {

// The data directory of the program in program_dir (ending in '/'): the last
// DOORDIR line of program_dir's KELVORA.CFG, with a trailing '/', else
// program_dir itself (also when the file cannot be read: the program then
// refuses to start on its own).
std::string realm_dir(const std::string& program_dir);

} // namespace kelvora::kelvdoor
