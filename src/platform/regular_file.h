// Opening only regular files, and never through a link another user put in a
// file's place. A FIFO, a device or a directory where a data file belongs must
// never block the open (a FIFO with no writer waits for ever), feed a reader
// without end (/dev/zero) or be mistaken for an empty file; a symbolic link in a
// directory other users may write would make the program read, write or create
// whatever file the link names, with the program's rights.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <string>

// Which symbolic links an open follows at the last component of its path. The
// directories on the way may always be links: only the file's own name is judged.
enum class Links {
    refused, // a link is never followed
    // Followed when the link belongs to the user the program runs as (its
    // effective uid) or to root, and so on for each link of a chain (at most
    // kTrustedLinkChain links): for the files a sysop may keep elsewhere on
    // purpose and the sessions only read (KELVORA.CFG, 3RDPARTY.DAT, the art and
    // the catalogues).
    owned_by_user_or_root,
};

constexpr int kTrustedLinkChain = 8;

// Why an open refused what stands at a path.
enum class Refusal {
    none,
    link,         // a symbolic link, and links are refused
    foreign_link, // a symbolic link of another user (or too long a chain)
    not_a_file,   // a FIFO, a device, a socket or a directory
};

// open(2) of path with flags (and mode when O_CREAT creates it), only when path
// names a regular file and, under links, may be reached. The open itself does not
// block (O_NONBLOCK, cleared once the file is known to be regular), never takes a
// terminal as the controlling one and never creates a file through a dangling
// link. -1 with errno ELOOP for a link not followed, EISDIR for a directory,
// EINVAL for anything else that is not a regular file (nothing of it is read or
// written, and refusal_of tells which), or the open's own errno. When opened is
// given, it receives the path of the file itself (path, or where the links led).
int open_regular_file(const char* path, int flags, mode_t mode = 0666, Links links = Links::refused,
                      std::string* opened = nullptr);

// A stream over open_regular_file: mode is "r", "rb", "a" or "ab" (the only
// ones the toolkit's own files need). nullptr with errno as above.
FILE* fopen_regular_file(const char* path, const char* mode, Links links = Links::refused);

// Where path leads under links, without opening anything: *target is the path
// of the file itself (path when it is no link) and *info its lstat. 0 when a
// regular file is there; -1 with errno ENOENT when nothing is (*target is then
// where it would be created), or with the errno and refusal of
// open_regular_file for what may not be used.
int look_up_regular_file(const char* path, Links links, std::string* target, struct stat* info);

// Why the most recent refusal of path was made, if the most recent open or look
// up of path was refused for what stands there; Refusal::none otherwise. Lets the
// callers, who report failed opens, say that a file was a link.
Refusal refusal_of(const std::string& path);

// The refusal in words for a log line: "a symbolic link, which is never
// followed" and so on; "" for Refusal::none.
const char* refusal_words(Refusal refusal);

// "<path> is <the refusal in words>", as the logs and consoles say it; "" for
// Refusal::none.
std::string refusal_sentence(const std::string& path, Refusal refusal);

// The size of the file open on fd as fstat gives it now; -1 when unknown. Readers
// take it at open as the most they will read.
long long open_file_size(int fd);
