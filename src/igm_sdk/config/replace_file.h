// Replacing a whole file that other processes read at any moment (the host's
// module list, KELVORA.CFG): the new contents go to a file beside it, which is
// then renamed over it, so a reader sees either the old file or the new one.
#pragma once

#include <cstddef>
#include <string>

namespace kelvora {

// Makes path hold exactly size bytes of data. A path that is a symbolic link of
// the user running the program or of root has the file it names replaced, the
// link kept; a link of anyone else is never followed (the editor may run as root,
// and the directory may be the board user's). An existing file keeps its
// permission bits (and its owner where that may be set); a new one gets the
// usual bits under the umask. False when the new file could not be written or
// renamed into place, when path is a link that may not be followed, or when
// path (or what it links to) is there but is no regular file (refusal_of then
// tells which); path is then as it was and no temporary file is left.
bool replace_file(const std::string& path, const char* data, size_t size);

} // namespace kelvora
