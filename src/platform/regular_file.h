// Opening only regular files. A FIFO, a device or a directory put where a data
// file belongs must never block the open (a FIFO with no writer waits for ever),
// feed a reader without end (/dev/zero) or be mistaken for an empty file.
#pragma once

#include <sys/types.h>

#include <cstdio>

// open(2) of path with flags (and mode when O_CREAT creates it), only when path
// names a regular file. The open itself does not block (O_NONBLOCK, cleared once
// the file is known to be regular) and never takes a terminal as the controlling
// one. -1 with errno EISDIR for a directory, EINVAL for anything else that is not
// a regular file (nothing of it is read or written), or the open's own errno.
int open_regular_file(const char* path, int flags, mode_t mode = 0666);

// A stream over open_regular_file: mode is "r", "rb", "a" or "ab" (the only
// ones the toolkit's own files need). nullptr with errno as above.
FILE* fopen_regular_file(const char* path, const char* mode);

// The size of the file open on fd as fstat gives it now; -1 when unknown. Readers
// take it at open as the most they will read.
long long open_file_size(int fd);
