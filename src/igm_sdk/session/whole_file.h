// Writing a host file whole: the host game reads it at any moment, so it must
// find either the old file or the new one, never a cut one.
#pragma once

#include <string>

namespace kelvora {

enum class WholeWrite {
    written,
    not_opened,  // path is not a file this process may write (errno says why; ELOOP
                 // for a symbolic link)
    not_written, // the new contents could not be written (errno says why); path
                 // is as it was
};

// Makes path hold exactly text. The text goes whole into a new file beside it,
// named for it (path + ".kelvora-XXXXXX", so no other node's file and none of the
// host's is touched), checked to the close and synced, then renamed over it with
// the old file's mode and, where it may be given, its owner. Another user's
// file, which could not be given back, and a file in a directory that takes no
// new one are rewritten in place instead (the text first, the old end cut once
// it is written), the only way left. A symbolic link, a directory or any other
// non-file at path is refused, never followed; a missing file is created.
WholeWrite write_host_file_whole(const std::string& path, const std::string& text);

} // namespace kelvora
